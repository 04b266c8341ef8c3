# The web build's module and page (included by the top CMakeLists.txt when
# the build is for WASI, the web preset):
#   distancia.wasm   the linked program passed through binaryen's wasm-opt:
#                    asyncify first, which lets the two imports that wait
#                    for the person at the page suspend the module
#                    (src/console/console_web.cpp), then -Oz
#   distancia.html   the page, one file that needs nothing else: the
#                    terminal (@xterm/xterm) and its CSS, the line
#                    discipline, the runner and the module in base64, put
#                    into web/page.html by web/make_page.mjs
# The packages come from the npm registry as web/package-lock.json pins
# them, installed with npm ci into web/ of the build tree, where the browser
# tests find their driver (puppeteer-core) too.
find_program(DISTANCIA_WASM_OPT wasm-opt REQUIRED)
find_program(DISTANCIA_NODE node REQUIRED)
find_program(DISTANCIA_NPM npm REQUIRED)

# asyncify takes its imports as module.name.  Indirect calls stay
# instrumented: the reader reaches standard input through a virtual call.
add_custom_command(TARGET distancia POST_BUILD
  COMMAND ${DISTANCIA_WASM_OPT} $<TARGET_FILE:distancia> -o $<TARGET_FILE:distancia>
    --asyncify --pass-arg=asyncify-imports@wasi_snapshot_preview1.fd_read,distancia.key_byte
    -Oz --strip-debug --strip-producers
  VERBATIM)

set(DISTANCIA_WEB_PACKAGES ${CMAKE_BINARY_DIR}/web)
set(packages_installed ${DISTANCIA_WEB_PACKAGES}/installed.stamp)
add_custom_command(OUTPUT ${packages_installed}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DISTANCIA_WEB_PACKAGES}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/package.json ${PROJECT_SOURCE_DIR}/web/package-lock.json
    ${DISTANCIA_WEB_PACKAGES}
  COMMAND ${DISTANCIA_NPM} ci --prefix ${DISTANCIA_WEB_PACKAGES} --ignore-scripts --no-audit --no-fund
  COMMAND ${CMAKE_COMMAND} -E touch ${packages_installed}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/package.json ${PROJECT_SOURCE_DIR}/web/package-lock.json
  COMMENT "Installing the page's packages with npm ci"
  VERBATIM)

set(page_sources page.html line_discipline.js runner.js make_page.mjs)
list(TRANSFORM page_sources PREPEND ${PROJECT_SOURCE_DIR}/web/)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/distancia.html
  COMMAND ${DISTANCIA_NODE} ${PROJECT_SOURCE_DIR}/web/make_page.mjs $<TARGET_FILE:distancia>
    ${DISTANCIA_WEB_PACKAGES}/node_modules ${CMAKE_BINARY_DIR}/distancia.html
  DEPENDS distancia $<TARGET_FILE:distancia> ${page_sources} ${packages_installed}
  COMMENT "Making the page distancia.html"
  VERBATIM)
add_custom_target(page ALL DEPENDS ${CMAKE_BINARY_DIR}/distancia.html)
