# Installs the pinned packages of FOLDER's package-lock.json with `npm ci`, retrying a flaky
# registry a few times. Run with cmake -P; touches FOLDER/installed.stamp when done.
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
message(FATAL_ERROR "Could not install the npm packages of ${FOLDER} from the npm registry.")
