# The program as this machine's own compiler builds it from the same sources:
# the reference whose redirected output a cross build's must equal byte for
# byte.  DISTANCIA_NATIVE_PROGRAM names one built already (.ci/run gives the
# default build's, through the environment variable of that name, so that
# every cross build shares it); left empty, the program is built here, in
# native/: a build tree has one compiler, the target's, so this machine's
# program comes from a build of its own, of these sources (ExternalProject).
# Sets native_program to its path.
set(DISTANCIA_NATIVE_PROGRAM "" CACHE FILEPATH "A distancia built natively from these sources, or empty to build one")
if(DISTANCIA_NATIVE_PROGRAM)
  set(native_program ${DISTANCIA_NATIVE_PROGRAM})
else()
  include(ExternalProject)
  ExternalProject_Add(native_distancia
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/native
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DDISTANCIA_TESTS=OFF
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  set(native_program ${CMAKE_CURRENT_BINARY_DIR}/native/distancia)
endif()
