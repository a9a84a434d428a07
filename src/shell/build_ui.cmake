# Builds the front end into OUT_DIR: installs its packages first when they are missing.
# Usage: cmake -DUI_DIR=… -DOUT_DIR=… -DSTAMP=… [-DSITE_URL=…] -P build_ui.cmake
# The Node that scripts/setup installs into .tools/ when the system's is too old comes first.
if(EXISTS "${UI_DIR}/../.tools/node/bin/node")
  get_filename_component(project_node_bin "${UI_DIR}/../.tools/node/bin" ABSOLUTE)
  set(ENV{PATH} "${project_node_bin}:$ENV{PATH}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/node_check.cmake)
harvel_require_node("${UI_DIR}/..")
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
