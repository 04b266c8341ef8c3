# The harness's own test: a start that never reached the program is made
# again, and a program that ran never is (harness_test.sh), with the
# launcher the build's programs run under, and two broken programs.
add_executable(no_wait_program ${CMAKE_CURRENT_LIST_DIR}/broken_program.cpp)
add_executable(partial_title_program ${CMAKE_CURRENT_LIST_DIR}/broken_program.cpp)
target_compile_definitions(partial_title_program PRIVATE PARTIAL_TITLE)
distancia_strict_warnings(no_wait_program)
distancia_strict_warnings(partial_title_program)
add_test(NAME harness_starts_again_only_what_never_ran
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/harness_test.sh $<TARGET_FILE:distancia> $<TARGET_FILE:no_wait_program>
    $<TARGET_FILE:partial_title_program> ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(harness_starts_again_only_what_never_ran PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
