# Shared target helpers. Every library globs its own folder, so adding a
# source file never needs a CMakeLists change.

set(DMX_WARNINGS -Wall -Wextra -Werror)

function(dmx_apply_sanitizers)
  if(DMX_SANITIZE)
    set(flags -fsanitize=${DMX_SANITIZE} -fno-omit-frame-pointer)
    if(NOT DMX_SANITIZE STREQUAL "thread")
      list(APPEND flags -fno-sanitize-recover=all)
    endif()
    add_compile_options(${flags})
    add_link_options(-fsanitize=${DMX_SANITIZE})
  endif()
endfunction()

# dmx_add_library(NAME DIR [EXTRA_DIRS ...] [DEPS ...]): a static library of
# every .cpp below DIR (and below each EXTRA_DIRS folder, for folders that
# refer to each other and so build as one library).
function(dmx_add_library name dir)
  cmake_parse_arguments(ARG "" "" "EXTRA_DIRS;DEPS" ${ARGN})
  set(sources "")
  set(headers "")
  foreach(d ${dir} ${ARG_EXTRA_DIRS})
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS "${d}/*.cpp")
    file(GLOB_RECURSE dir_headers CONFIGURE_DEPENDS "${d}/*.h")
    list(APPEND sources ${dir_sources})
    list(APPEND headers ${dir_headers})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_compile_options(${name} PRIVATE ${DMX_WARNINGS})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# dmx_add_test(NAME DIR [DEPS ...]): one GoogleTest executable of every .cpp below DIR.
# Natively each test case is a ctest test; the Windows programs run under
# Wine, where starting a process costs far more than a test case, so each
# program is one ctest test that must end with its summary line.
function(dmx_add_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${DMX_WARNINGS})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_definitions(${name} PRIVATE DMX_TEST_DATA_DIR="${DMX_TEST_DATA_DIR}")
  if(WIN32)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} dmx_test_support GTest::gmock dmx_test_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT DMX_WINE_EXPECT_SUMMARY=1
      TIMEOUT 400
      FAIL_REGULAR_EXPRESSION "\\*\\*\\* (unhandled exception|std::terminate|abort)")
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} dmx_test_support GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# dmx_add_com_server(NAME DEF_FILE SOURCES ... [DEPS ...]): a COM in-process
# server, NAME.dll (Windows only), exporting exactly what DEF_FILE lists
# (DllGetClassObject, DllCanUnloadNow, DllRegisterServer, DllUnregisterServer).
function(dmx_add_com_server name def)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES} ${def})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_compile_options(${name} PRIVATE ${DMX_WARNINGS})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
