# The Windows build's own tests, run from the host: the program under Wine
# with redirected streams and beside the POSIX build of the same sources,
# the DLLs it needs, and at Wine's console in a terminal emulator (tmux).

# Wine's first start in a fresh prefix takes seconds: once per build tree,
# here, rather than in whichever test comes first.
set(wineboot_log ${CMAKE_CURRENT_BINARY_DIR}/wineboot.log)
if(DISTANCIA_WINEPREFIX AND NOT EXISTS ${wineboot_log})
  message(STATUS "Creating the Wine prefix ${DISTANCIA_WINEPREFIX}")
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init
    OUTPUT_FILE ${wineboot_log} ERROR_FILE ${wineboot_log})
endif()

include(native_program.cmake)

# One Wine session for the whole run (wine_session.sh says why), which every
# test here needs: set on each of them at the end of tests/CMakeLists.txt.
add_test(NAME wine_session_start
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_session.sh start ${DISTANCIA_WINEPREFIX})
add_test(NAME wine_session_stop
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_session.sh stop ${DISTANCIA_WINEPREFIX})
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 120)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session TIMEOUT 120)

add_test(NAME redirected_under_wine
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/redirected_windows_test.sh
    $<TARGET_FILE:distancia> ${native_program} ${PROJECT_SOURCE_DIR}/fuzz/corpus
    ${CMAKE_CROSSCOMPILING_EMULATOR})
add_test(NAME needs_only_system_dlls
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_dlls_test.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:distancia>)
set_tests_properties(redirected_under_wine needs_only_system_dlls PROPERTIES TIMEOUT 120)

# At Wine's console in a terminal emulator: the screen, the key rules, and
# the console services on the console's own events.
add_test(NAME screen_at_a_console
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/screen_test.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:distancia>
    ${CMAKE_CROSSCOMPILING_EMULATOR})
include(harness_test.cmake)
add_executable(console_windows_test console_windows_test.cpp)
target_link_libraries(console_windows_test PRIVATE distancia_console GTest::gtest_main)
distancia_strict_warnings(console_windows_test)
# It also starts the program itself on its console.
target_compile_definitions(console_windows_test PRIVATE DISTANCIA_PROGRAM="$<TARGET_FILE:distancia>")
add_dependencies(console_windows_test distancia)
add_test(NAME console_services_at_a_console
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/at_a_console.sh ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:console_windows_test>)
set_tests_properties(screen_at_a_console console_services_at_a_console PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
add_test(NAME keys_at_a_console
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/console_keys_test.sh typed $<TARGET_FILE:distancia> ${CMAKE_CROSSCOMPILING_EMULATOR})
# The terminal's signal keys at the final wait, at a terminal that keeps
# them: skipped where the terminal makes them signals before the console
# sees them, as under Wine, where Ctrl-C and Ctrl-\ then end the program
# with status 0 and Ctrl-Z stops Wine (a shell reports 148), as the Windows
# README says; any other status fails.
set(signal_keys_at_a_console)
foreach(key ctrl-c ctrl-z ctrl-backslash)
  string(REPLACE - _ name ${key}_key_at_a_console)
  add_test(NAME ${name}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/console_keys_test.sh ${key} $<TARGET_FILE:distancia>
      ${CMAKE_CROSSCOMPILING_EMULATOR})
  list(APPEND signal_keys_at_a_console ${name})
endforeach()
# A terminal sends nothing for a Shift pressed alone; console_windows_test
# puts one in the console's queue instead.
add_test(NAME lone_shift_typed_at_a_console
  COMMAND sh -c "echo 'a terminal cannot send a lone Shift press to the console'; exit 77")
set_tests_properties(keys_at_a_console ${signal_keys_at_a_console} lone_shift_typed_at_a_console
  PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
