# Target helpers. A feature folder src/<layer>/<feature>/ holds a CMakeLists.txt
# with one call:   vesk_library(DEPENDS vesk_core_base ...)
# which builds the static library vesk_<layer>_<feature> from the folder's sources.
# A test folder tests/<layer>/<feature>/ holds:   vesk_test(DEPENDS vesk_core_x ...)
# which builds test_<layer>_<feature>; DISPLAY marks tests that need a display
# (each suite runs on an Xvfb server of its own).

set(VESK_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-missing-field-initializers)

# The layers, lowest first. A folder's files may include, and its DEPENDS name, only its own
# layer and the layers before it.
set(VESK_LAYERS core web ui app)

# Each layer sees the source through an include root of its own in the build tree, a folder of
# links to the layers it may use (build/layers/web: core -> src/core, web -> src/web), so an
# include of a later layer names no file. Tests see tests/<layer> and the layers before it, and
# tests/support, the same way (build/layers/tests/web); the tool's tests see tests/support only.
set(VESK_LAYER_ROOTS ${PROJECT_BINARY_DIR}/layers)

function(vesk_link_folders root source folders)
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS folders)
    file(CREATE_LINK ${source}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
endfunction()

function(vesk_layer_roots)
  set(seen "")
  foreach(layer IN LISTS VESK_LAYERS)
    list(APPEND seen ${layer})
    vesk_link_folders(${VESK_LAYER_ROOTS}/${layer} ${PROJECT_SOURCE_DIR}/src "${seen}")
    vesk_link_folders(${VESK_LAYER_ROOTS}/tests/${layer} ${PROJECT_SOURCE_DIR}/tests "${seen};support")
  endforeach()
  vesk_link_folders(${VESK_LAYER_ROOTS}/tests/tools ${PROJECT_SOURCE_DIR}/tests support)
endfunction()

function(vesk_apply_common target)
  # __FILE__ (GoogleTest's messages) relative to the source folder, the same in every clone.
  target_compile_options(${target} PRIVATE ${VESK_WARNINGS} -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
  vesk_unity_batches(${target})
  if(VESK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # On sanitizer-instrumented code GCC reports reads of uninitialized values inside libstdc++
  # (std::regex, std::optional assignments) that the plain build shows are not there.
  if(VESK_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
  if(VESK_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${VESK_SANITIZE} -fno-omit-frame-pointer)
    # Programs not position-independent: the sanitizers' data for every check and global would
    # otherwise each need a relocation at load time, a third of each sanitized test program.
    target_link_options(${target} PRIVATE -fsanitize=${VESK_SANITIZE} -no-pie)
  endif()
endfunction()

# Groups the target's C++ sources into unity batches that share no file-local name
# (cmake/unity_batches.awk). Every source is a configure dependency: a name added to a file can
# move it to another batch.
function(vesk_unity_batches target)
  if(NOT VESK_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
      list(APPEND files ${source})
    endif()
  endforeach()
  list(LENGTH files count)
  if(count LESS 2)
    return()
  endif()
  execute_process(
    COMMAND awk -v size=${VESK_UNITY_BATCH_SIZE} -f ${PROJECT_SOURCE_DIR}/cmake/unity_batches.awk ${files}
    OUTPUT_VARIABLE batches COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" batches "${batches}")
  foreach(entry IN LISTS batches)
    if(entry MATCHES "^([0-9]+) (.+)$")
      set_source_files_properties(${CMAKE_MATCH_2} PROPERTIES UNITY_GROUP ${target}_${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/unity_batches.awk)
  # GCC warns of a class using an anonymous-namespace type in any file but the compiled one, which
  # in a batch is every source.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# The layer a folder belongs to, and its feature name, from its path.
function(vesk_folder_names dir out_layer out_feature)
  get_filename_component(feature ${dir} NAME)
  get_filename_component(parent ${dir} DIRECTORY)
  get_filename_component(layer ${parent} NAME)
  set(${out_layer} ${layer} PARENT_SCOPE)
  set(${out_feature} ${feature} PARENT_SCOPE)
endfunction()

function(vesk_layer_dependencies layer out)
  set(base PkgConfig::GIOMM nlohmann_json::nlohmann_json Threads::Threads)
  if(layer STREQUAL "core")
    set(${out} ${base} PARENT_SCOPE)
  else()
    set(${out} ${base} PkgConfig::GTKMM PkgConfig::WEBKIT PARENT_SCOPE)
  endif()
endfunction()

function(vesk_library)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  vesk_folder_names(${CMAKE_CURRENT_SOURCE_DIR} layer feature)
  set(target vesk_${layer}_${feature})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources})
  set_property(GLOBAL APPEND PROPERTY VESK_LIBRARIES ${target})
  target_include_directories(${target} PUBLIC ${VESK_LAYER_ROOTS}/${layer})
  vesk_layer_dependencies(${layer} layer_deps)
  target_link_libraries(${target} PUBLIC ${layer_deps} ${ARG_DEPENDS})
  target_compile_definitions(${target} PUBLIC VESK_VERSION="${PROJECT_VERSION}")
  vesk_apply_common(${target})
  if(NOT layer STREQUAL "core")
    target_precompile_headers(${target} REUSE_FROM vesk_toolkit_headers)
  endif()
endfunction()

# A precompiled header for targets of the layer's dependencies to reuse, built as its own
# object library NAME (each toolkit .gch is ~250 MB).
function(vesk_precompiled_headers name layer)
  set(source ${PROJECT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "")
  add_library(${name} OBJECT ${source})
  vesk_layer_dependencies(${layer} deps)
  target_link_libraries(${name} PRIVATE ${deps})
  if(name MATCHES "^vesk_test")
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  endif()
  target_compile_definitions(${name} PRIVATE VESK_VERSION="${PROJECT_VERSION}")
  vesk_apply_common(${name})
  target_precompile_headers(${name} PRIVATE ${ARGN})
  # Not through ccache: a header precompiled in another folder and handed back does not load here.
  # The launcher writes the checksum that the header's users are cached by.
  set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER
    "${PROJECT_SOURCE_DIR}/cmake/pch_checksum.sh;${PROJECT_SOURCE_DIR};${PROJECT_BINARY_DIR}")
endfunction()

# One precompiled gtkmm + WebKit header shared by every toolkit library.
function(vesk_toolkit_headers)
  vesk_precompiled_headers(vesk_toolkit_headers ui <gtkmm.h> <webkit/webkit.h>)
endfunction()

# The test programs' precompiled headers: GoogleTest with the core libraries' headers, and with
# the toolkit's for the other layers.
function(vesk_test_headers)
  vesk_precompiled_headers(vesk_test_headers core <giomm.h> <nlohmann/json.hpp> <gtest/gtest.h> <gmock/gmock.h>)
  vesk_precompiled_headers(vesk_test_toolkit_headers ui <gtkmm.h> <webkit/webkit.h> <nlohmann/json.hpp>
    <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

function(vesk_test)
  cmake_parse_arguments(ARG "DISPLAY" "TIMEOUT" "DEPENDS" ${ARGN})
  vesk_folder_names(${CMAKE_CURRENT_SOURCE_DIR} layer feature)
  set(target test_${layer}_${feature})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${sources})
  set_property(GLOBAL APPEND PROPERTY VESK_TESTS ${target})
  if(layer IN_LIST VESK_LAYERS)
    target_include_directories(${target} PRIVATE ${VESK_LAYER_ROOTS}/${layer})
  endif()
  target_include_directories(${target} PRIVATE ${VESK_LAYER_ROOTS}/tests/${layer})
  if(ARG_DISPLAY)
    target_link_libraries(${target} PRIVATE vesk_testing_display ${ARG_DEPENDS})
  else()
    target_link_libraries(${target} PRIVATE vesk_testing ${ARG_DEPENDS})
  endif()
  vesk_apply_common(${target})
  if(layer STREQUAL "core")
    target_precompile_headers(${target} REUSE_FROM vesk_test_headers)
  elseif(layer IN_LIST VESK_LAYERS)
    target_precompile_headers(${target} REUSE_FROM vesk_test_toolkit_headers)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(ARG_DISPLAY)
    # One process for the whole suite, so its tests share one web process, on an X server of its own.
    add_test(NAME ${target} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/own_display $<TARGET_FILE:${target}>)
    set_tests_properties(${target} PROPERTIES LABELS display TIMEOUT ${ARG_TIMEOUT} RUN_SERIAL OFF)
  else()
    include(GoogleTest)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS headless TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "DISPLAY=;WAYLAND_DISPLAY=")
  endif()
endfunction()

function(vesk_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark vesk_test_folders ${ARG_DEPENDS})
  target_include_directories(${name} PRIVATE ${VESK_LAYER_ROOTS}/tests/core)
  vesk_apply_common(${name})
  set_property(GLOBAL APPEND PROPERTY VESK_BENCHMARKS ${name})
endfunction()

# Installs the npm packages pinned by SOURCE's package.json and package-lock.json into
# DESTINATION at build time, as target NAME; what uses them needs no network afterwards.
function(vesk_npm_packages name source destination)
  find_program(NPM_EXECUTABLE npm REQUIRED)
  file(MAKE_DIRECTORY ${destination})
  configure_file(${source}/package.json ${destination}/package.json COPYONLY)
  configure_file(${source}/package-lock.json ${destination}/package-lock.json COPYONLY)
  add_custom_command(
    OUTPUT ${destination}/installed.stamp
    COMMAND ${CMAKE_COMMAND} -DNPM=${NPM_EXECUTABLE} -DFOLDER=${destination} -P ${PROJECT_SOURCE_DIR}/cmake/NpmInstall.cmake
    DEPENDS ${source}/package.json ${source}/package-lock.json
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${destination}/installed.stamp)
endfunction()
