# Helpers shared by the subsystem CMake files.

# Warning flags for our own code only; JUCE's headers may warn under GCC 12,
# so warnings are never errors.
add_library(tv_warnings INTERFACE)
target_link_libraries(tv_warnings INTERFACE juce::juce_recommended_warning_flags)
# Unity builds include sources into one another, so GCC would take a test
# fixture in an unnamed namespace for one declared in a header.
target_compile_options(tv_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU>:-Wno-redundant-decls>
  $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)

option(TV_UNITY_BUILD "Compile our sources several to a translation unit" ON)

# One precompiled header of every JUCE module header, compiled once and reused
# by each of our targets that sees JUCE: parsing JUCE's headers is most of
# the cost of compiling one of our sources. GCC takes a precompiled header
# only where the options that shape it match, so it is built with our
# warning flags, position-independent and hidden like our libraries, and
# executables compile the same way (tv_use_juce_pch). A source whose options
# differ falls back to parsing the headers, with a -Winvalid-pch warning.
list(TRANSFORM TV_JUCE_MODULES REPLACE "^(.+)$" "<\\1/\\1.h>" OUTPUT_VARIABLE tv_juce_module_headers)
add_library(tv_juce_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/JucePch.cpp)
target_link_libraries(tv_juce_pch PRIVATE juce_plugin_modules tv_warnings)
target_precompile_headers(tv_juce_pch PRIVATE ${tv_juce_module_headers})
set_target_properties(tv_juce_pch PROPERTIES
  POSITION_INDEPENDENT_CODE TRUE
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN TRUE)

# tv_use_juce_pch(target): compiles the target's sources with the shared JUCE
# precompiled header. The target must see JUCE with the shared definitions
# (it links juce_plugin_modules, directly or through one of our libraries).
function(tv_use_juce_pch target)
  target_precompile_headers(${target} REUSE_FROM tv_juce_pch)
  # Even with the precompiled header, loading it is most of a small source's
  # cost, so sources are compiled eight to a translation unit (off with
  # -DTV_UNITY_BUILD=OFF, e.g. to check that each source includes what it uses).
  if(TV_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    # Position-independent (not PIE) and hidden, as the header was built
    # (Windows code has no such distinction).
    if(NOT WIN32)
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-fPIC>)
    endif()
    set_target_properties(${target} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN TRUE)
  endif()
endfunction()

# tv_add_executable(name SOURCES ... LIBS ...): a tool or benchmark program
# over our libraries.
function(tv_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tv_warnings)
  tv_use_juce_pch(${name})
endfunction()

# tv_add_library(name SOURCES ... LIBS ...): a product static library that
# ends up inside shared libraries, so position-independent with hidden symbols.
function(tv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  # A library may start without sources; subsystem folders add theirs.
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC juce_plugin_modules ${ARG_LIBS} PRIVATE tv_warnings)
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
  tv_use_juce_pch(${name})
endfunction()

# tv_add_test(name SOURCES ... LIBS ... [ENVIRONMENT NAME=value]): a GoogleTest
# executable registered with CTest. A JUCE assertion or leak report only
# prints, so CTest turns those lines into failures. The discovered tests'
# properties are written out as a flat list, so each property holds one
# value: the two texts are one expression, not a list (a list would make
# the second text a property name and lose every property after it).
function(tv_add_test name)
  cmake_parse_arguments(ARG "" "ENVIRONMENT" "SOURCES;LIBS" ${ARGN})
  # No test program uses the caller's display: JUCE would fall back to :0,
  # which may be another test's private Xvfb, gone in the middle of a test.
  # Tests that need a display start their own.
  if(NOT ARG_ENVIRONMENT)
    set(ARG_ENVIRONMENT "DISPLAY=none")
  endif()
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/common/TestMain.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock tv_warnings)
  target_compile_definitions(${name} PRIVATE
    TV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    TV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  tv_use_juce_pch(${name})
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      FAIL_REGULAR_EXPRESSION "JUCE Assertion failure|Leaked objects detected"
      ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

# tv_test_tool_missing(tool test): a test needs a tool that is not installed.
# In CI (CI=true) that is an error, so no test is ever dropped silently there;
# elsewhere the test is left out with a warning.
function(tv_test_tool_missing tool test)
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "${tool} is missing, which the test ${test} needs (./scripts/setup installs it)")
  endif()
  message(WARNING "${tool} is missing: the test ${test} is left out (./scripts/setup installs it)")
endfunction()

# tv_embed_bytes(out_var symbol input): a rule that compiles the input file's
# bytes in unchanged as `<symbol>Data` and `<symbol>Size` (cmake/EmbedBytes.cmake);
# the generated source's path goes into out_var.
function(tv_embed_bytes out_var symbol input)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${symbol}Data.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} "-DINPUT=${input}" -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
    DEPENDS "${input}" ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
    VERBATIM)
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()
