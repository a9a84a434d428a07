# Builds the front end into OUT_DIR: installs its packages first when they are missing.
# Usage: cmake -DUI_DIR=… -DOUT_DIR=… -DSTAMP=… [-DSITE_URL=…] [-DHARVEL_NODE=…] -P build_ui.cmake
include(${CMAKE_CURRENT_LIST_DIR}/node_check.cmake)
harvel_require_node("${UI_DIR}/..")
# The chosen Node, and the npm beside it, come first for npm and the tools it starts.
get_filename_component(node_bin "${harvel_node}" DIRECTORY)
set(ENV{PATH} "${node_bin}:$ENV{PATH}")
if(NOT EXISTS "${UI_DIR}/node_modules")
  execute_process(COMMAND npm ci --no-audit --no-fund --loglevel=error WORKING_DIRECTORY "${UI_DIR}"
                  RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "npm ci failed in ${UI_DIR}")
  endif()
endif()
# The default site address is read by the front end at build time.
set(ENV{VITE_HARVEL_SITE} "${SITE_URL}")
execute_process(COMMAND npm run --silent build -- --outDir "${OUT_DIR}" --emptyOutDir --logLevel warn
                WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the front-end build failed")
endif()
file(TOUCH "${STAMP}")
