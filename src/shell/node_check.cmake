# Stops with one sentence when the Node that would build the front end is missing or too
# old, rather than letting its tools fail late and obscurely. The Node that scripts/setup
# installs into .tools/ when the system's is too old comes first, as in build_ui.cmake.
function(harvel_require_node source_dir)
  set(project_node "${source_dir}/.tools/node/bin/node")
  if(EXISTS "${project_node}")
    set(harvel_node "${project_node}")
  else()
    # The node the build runs: the first on PATH, not one from the system folders behind it.
    find_program(harvel_node node NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
  endif()
  if(NOT harvel_node)
    message(FATAL_ERROR "The front end's build tools need Node 20.19+ or 22.12+ and there is no node on PATH: "
                        "run scripts/setup, which installs one into .tools/node for this project.")
  endif()
  execute_process(COMMAND "${harvel_node}" "${source_dir}/scripts/node-recent.cjs"
                  RESULT_VARIABLE rc ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE)
  if(rc)
    message(FATAL_ERROR "${why}")
  endif()
endfunction()
