# What an install holds, and the package CPack makes of it.  The version is
# project()'s and the file list is the install() rules below; the package
# settings repeat neither.
#
#   cmake --install <build> --prefix <prefix>   the files under a prefix
#   cmake --workflow --preset package           build-package/distancia_<version>_<arch>.deb
#   cmake --workflow --preset windows && cpack --preset windows
#                                               build-windows/distancia-<version>-win64.zip
#   cmake --workflow --preset dos && cpack --preset dos
#                                               build-dos/distancia-<version>-dos.zip
#
# A package is reproducible: its bytes depend on the commit alone, not on the
# source or build directory, its file system, the umask or the time of the
# build (cmake/package_staging.cmake, cmake/package_repack.cmake).

include(GNUInstallDirs)

# Documents that carry the version must carry project()'s.
foreach(document doc/changelog doc/distancia.1 doc/es/distancia.1)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${document} first_lines LIMIT_COUNT 1 REGEX "[0-9]+\\.[0-9]+")
  string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" document_version "${first_lines}")
  if(NOT document_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${document} names version \"${document_version}\", the project is ${PROJECT_VERSION}")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/doc/changelog ${PROJECT_SOURCE_DIR}/doc/distancia.1
  ${PROJECT_SOURCE_DIR}/doc/es/distancia.1)

# What every package says about itself.
set(CPACK_PACKAGE_VENDOR "the distancia authors")
set(CPACK_PACKAGE_CONTACT "the distancia authors <distancia@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "distance between two points of the plane")
set(CPACK_PACKAGE_DESCRIPTION
  "distancia asks at the console, in Spanish, for the coordinates of two
points and writes the Euclidean distance between them with two decimals.
Every step of the arithmetic is fixed to the bit, so the same answers give
the same text on every processor and system.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The staging script strips the programs it is given, relative to the
# package's install prefix, opens the directories to all and sets the
# packages' time.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_staging.cmake)
set(CPACK_DISTANCIA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_DISTANCIA_STRIP ${CMAKE_STRIP})

# distancia_text_documents(system extension [code_page spanish_code_page]):
# the READMEs and the licence of a zip, as text files with CR LF line ends,
# README.<extension>, LEAME.<extension> and LICENSE.<extension> at the top
# of the install.  The README is the manual page's sections for that system
# (cmake/readme_text.cmake), LEAME the same sections of the Spanish page,
# the licence is LICENSE; README and the licence in the first code page
# given, LEAME in the second, otherwise all in UTF-8.  A README's first line
# names its encoding, in its own language and in characters that code page
# 437, DOS's default, shows the same, so that a reader whose console shows
# the rest garbled learns why from the top.
function(distancia_text_documents system extension)
  find_program(DISTANCIA_GROFF groff REQUIRED)
  find_program(DISTANCIA_ICONV iconv REQUIRED)
  set(readmes)
  foreach(language en es)
    if(language STREQUAL en)
      set(page ${PROJECT_SOURCE_DIR}/doc/distancia.1)
      set(readme ${PROJECT_BINARY_DIR}/README.${extension})
      set(code_page_index 2)
    else()
      set(page ${PROJECT_SOURCE_DIR}/doc/es/distancia.1)
      set(readme ${PROJECT_BINARY_DIR}/LEAME.${extension})
      set(code_page_index 3)
    endif()
    set(code_page)
    set(encoding UTF-8)
    if(ARGC GREATER code_page_index)
      set(code_page -DCODE_PAGE=${ARGV${code_page_index}})
      string(REGEX REPLACE "^CP" "" encoding ${ARGV${code_page_index}})
      if(language STREQUAL en)
        set(encoding "code page ${encoding}")
      else()
        set(encoding "la página de códigos ${encoding}")
      endif()
    endif()
    if(language STREQUAL en)
      set(encoding_line "Text in ${encoding}.")
    else()
      set(encoding_line "Texto en ${encoding}.")
    endif()
    add_custom_command(OUTPUT ${readme}
      COMMAND ${CMAKE_COMMAND} -DPAGE=${page} -DSYSTEM=${system}
        -DOUTPUT=${readme} ${code_page} -DFIRST_LINE=${encoding_line}
        -DGROFF=${DISTANCIA_GROFF} -DICONV=${DISTANCIA_ICONV}
        -P ${PROJECT_SOURCE_DIR}/cmake/readme_text.cmake
      DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/readme_text.cmake
      VERBATIM)
    list(APPEND readmes ${readme})
  endforeach()
  add_custom_target(readme ALL DEPENDS ${readmes})

  if(ARGC GREATER 2)
    execute_process(COMMAND ${DISTANCIA_ICONV} -f UTF-8 -t ${ARGV2} ${PROJECT_SOURCE_DIR}/LICENSE
      OUTPUT_VARIABLE license COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  endif()
  string(REPLACE "\n" "\r\n" license "${license}")
  file(WRITE ${PROJECT_BINARY_DIR}/LICENSE.${extension} "${license}")
  install(FILES ${readmes} ${PROJECT_BINARY_DIR}/LICENSE.${extension} DESTINATION .)
endfunction()

if(WIN32)
  # A Windows install, and the zip of it: the program, and the READMEs and
  # the licence as text files with the system's CR LF line ends, in UTF-8.
  install(TARGETS distancia RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(CPACK_DISTANCIA_PROGRAMS ${CMAKE_INSTALL_BINDIR}/distancia.exe)
  distancia_text_documents(windows txt)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/zip_repack.cmake)
elseif(DISTANCIA_DOS)
  # A DOS zip with no folder, every name 8.3: DISTANCI.COM, and the READMEs
  # and the licence as DOS text files: the English ones in code page 437,
  # DOS's first, the Spanish one in code page 850, DOS's for Western
  # Europe, since 437 has no capital accented vowel but É (DESCRIPCIÓN).
  install(PROGRAMS ${DISTANCIA_DOS_PROGRAM} DESTINATION .)
  distancia_text_documents(dos TXT CP437 CP850)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME dos)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/zip_repack.cmake)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  # A POSIX install, and the Debian package of it.
  install(TARGETS distancia RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(CPACK_DISTANCIA_PROGRAMS ${CMAKE_INSTALL_BINDIR}/distancia)

  # The manual pages (English, and Spanish in the folder of its language,
  # where man -L es finds it) and the changelog go compressed with gzip -9n,
  # as Debian ships them: -n keeps the file's name and time out of the
  # header.
  find_program(DISTANCIA_GZIP gzip REQUIRED)
  set(compressed)
  foreach(document distancia.1 es/distancia.1 changelog)
    set(copy ${PROJECT_BINARY_DIR}/${document})
    add_custom_command(OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/${document} ${copy}
      COMMAND ${DISTANCIA_GZIP} -9nf ${copy}
      DEPENDS ${PROJECT_SOURCE_DIR}/doc/${document}
      VERBATIM)
    list(APPEND compressed ${copy}.gz)
  endforeach()
  add_custom_target(compressed_documents ALL DEPENDS ${compressed})
  install(FILES ${PROJECT_BINARY_DIR}/distancia.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/es/distancia.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/es/man1)

  # The copyright file in Debian's machine-readable format, made from LICENSE
  # so that the licence is written once: the notice's holder, then the
  # permission text indented by one space with its empty lines as " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" notice_line "${license}")
  set(copyright_notice "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" license_text "${license}")
  string(STRIP "${license_text}" license_text)
  string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
  string(REPLACE "\n" "\n " license_text " ${license_text}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION math)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(CMAKE_CROSSCOMPILING)
    # For the target's architecture (its row of cmake/processors.txt names it),
    # with the C library and dynamic loader that dpkg-shlibdeps finds under
    # the cross root (lib64 holds the loader of a 64-bit MIPS), read with
    # the target's objdump (the staging script tells dpkg-shlibdeps the
    # architecture).  That library's shlibs file names it
    # libc6:<architecture>, the package this machine would need; on the
    # target it is libc6, and the repacking drops the qualifier.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DISTANCIA_DEBIAN_ARCHITECTURE})
    set(CPACK_DISTANCIA_HOST_ARCHITECTURE ${DISTANCIA_DEBIAN_ARCHITECTURE})
    foreach(directory lib lib64)
      if(IS_DIRECTORY ${DISTANCIA_CROSS_ROOT}/${directory})
        list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${DISTANCIA_CROSS_ROOT}/${directory})
      endif()
    endforeach()
  endif()
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  # dpkg-deb packs CPack's package once more, with the bytes of the files
  # alone.
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_repack.cmake)
endif()

include(CPack)
