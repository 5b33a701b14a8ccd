# The page: `npm run build` in web/ (static export to web/out) whenever its
# sources change, then every exported file brotli-compressed and embedded
# (tools/embed-web.py) as the library fennick_web_assets.
set(FENNICK_WEB_DIR ${PROJECT_SOURCE_DIR}/web)
set(FENNICK_WEB_OUT ${FENNICK_WEB_DIR}/out)
file(GLOB_RECURSE FENNICK_WEB_SOURCES CONFIGURE_DEPENDS
  ${FENNICK_WEB_DIR}/app/* ${FENNICK_WEB_DIR}/src/* ${FENNICK_WEB_DIR}/public/* ${FENNICK_WEB_DIR}/scripts/*)
list(FILTER FENNICK_WEB_SOURCES EXCLUDE REGEX "\\.(test|spec)\\.[jt]sx?$")
list(APPEND FENNICK_WEB_SOURCES
  ${FENNICK_WEB_DIR}/package.json ${FENNICK_WEB_DIR}/package-lock.json ${FENNICK_WEB_DIR}/next.config.mjs
  ${FENNICK_WEB_DIR}/tsconfig.json ${FENNICK_WEB_DIR}/tailwind.config.ts ${FENNICK_WEB_DIR}/postcss.config.mjs)

set(FENNICK_WEB_STAMP ${CMAKE_BINARY_DIR}/web-embed/export.stamp)
add_custom_command(
  OUTPUT ${FENNICK_WEB_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${FENNICK_WEB_OUT}
  COMMAND ${CMAKE_COMMAND} -E env NEXT_TELEMETRY_DISABLED=1 npm run --silent build
  COMMAND ${CMAKE_COMMAND} -E touch ${FENNICK_WEB_STAMP}
  WORKING_DIRECTORY ${FENNICK_WEB_DIR}
  DEPENDS ${FENNICK_WEB_SOURCES}
  COMMENT "Building the page (static export)"
  USES_TERMINAL
  VERBATIM)

# The shell's injected scripts: their hashes go into every page's policy.
set(FENNICK_SHELL_SCRIPTS
  ${PROJECT_SOURCE_DIR}/src/platform/webview/scripts/bridge.js
  ${PROJECT_SOURCE_DIR}/src/platform/webview/scripts/open-links.js)

set(FENNICK_EMBED_DIR ${CMAKE_BINARY_DIR}/web-embed)
add_custom_command(
  OUTPUT ${FENNICK_EMBED_DIR}/web_assets.S ${FENNICK_EMBED_DIR}/web_assets.cpp
  COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tools/embed-web.py ${FENNICK_WEB_OUT} ${FENNICK_EMBED_DIR}
          ${FENNICK_SHELL_SCRIPTS}
  DEPENDS ${FENNICK_WEB_STAMP} ${PROJECT_SOURCE_DIR}/tools/embed-web.py ${FENNICK_SHELL_SCRIPTS}
  COMMENT "Embedding the page's files"
  VERBATIM)

enable_language(ASM)
add_library(fennick_web_assets STATIC ${FENNICK_EMBED_DIR}/web_assets.S ${FENNICK_EMBED_DIR}/web_assets.cpp)
target_include_directories(fennick_web_assets PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fennick_web_assets PUBLIC PkgConfig::BROTLI)
