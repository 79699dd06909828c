# Installs the build into an empty prefix and checks that the tool server lands next to the
# browser's executable, the one place the browser looks for it.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE result
                OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Installing into ${PREFIX} failed.")
endif()
file(GLOB browsers LIST_DIRECTORIES false ${PREFIX}/*/vesk)
list(LENGTH browsers found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "Expected one installed vesk, found: ${browsers}")
endif()
get_filename_component(folder ${browsers} DIRECTORY)
if(NOT EXISTS ${folder}/vesk-browser-mcp OR IS_DIRECTORY ${folder}/vesk-browser-mcp)
  message(FATAL_ERROR "vesk-browser-mcp is not installed beside ${browsers}.")
endif()
