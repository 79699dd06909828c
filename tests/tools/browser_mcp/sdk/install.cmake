# Installs the pinned SDK into FOLDER with `npm ci`, retrying a flaky registry a few times.
foreach(attempt 1 2 3)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE result)
  if(result EQUAL 0)
    file(TOUCH ${FOLDER}/installed.stamp)
    return()
  endif()
  message(WARNING "npm ci failed (attempt ${attempt}); retrying")
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 5)
endforeach()
message(FATAL_ERROR "Could not install the MCP SDK from the npm registry into ${FOLDER}.")
