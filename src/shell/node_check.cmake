# Finds the Node that builds the front end and stops with one sentence when it is missing or
# too old, rather than letting its tools fail late and obscurely. HARVEL_NODE names one on
# purpose (a packager's); otherwise the one scripts/setup installs into .tools/node, which every
# machine of the team uses; otherwise the first on PATH. Sets harvel_node in the caller's scope.
function(harvel_require_node source_dir)
  set(project_node "${source_dir}/.tools/node/bin/node")
  if(HARVEL_NODE)
    set(node "${HARVEL_NODE}")
  elseif(EXISTS "${project_node}")
    set(node "${project_node}")
  else()
    # The node the build runs: the first on PATH, not one from the system folders behind it.
    find_program(node node NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
  endif()
  if(NOT node)
    message(FATAL_ERROR "The front end's build tools need Node 20.19+ or 22.12+ and there is no node on PATH: "
                        "run scripts/setup, which installs one into .tools/node for this project.")
  endif()
  execute_process(COMMAND "${node}" "${source_dir}/scripts/node-recent.cjs"
                  RESULT_VARIABLE rc ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE)
  if(rc)
    message(FATAL_ERROR "${why}")
  endif()
  set(harvel_node "${node}" PARENT_SCOPE)
endfunction()
