# Shared compile settings for every Brevix target.

if(BREVIX_TSAN AND (BREVIX_SANITIZE OR BREVIX_FUZZ))
  message(FATAL_ERROR "BREVIX_TSAN does not combine with AddressSanitizer (BREVIX_SANITIZE, BREVIX_FUZZ)")
endif()

# Narrow literals are GBK bytes at run time; sources stay UTF-8.
function(brevix_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=GBK)
  endif()
  if(BREVIX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined
                           -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(BREVIX_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer -g)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  if(BREVIX_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -g)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# brevix_library(name DEPS ...): a static library of every .cpp in this
# folder except main.cpp, public include root is the project root.
function(brevix_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.S)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)  # a folder still being started
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  brevix_options(${name})
endfunction()

# brevix_test(name SOURCES ... DEPS ... [LOCK resource]): one gtest executable
# registered with ctest. Tests that share a LOCK never run at the same time.
function(brevix_test name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  brevix_options(${name})
  # One variable per property: the test discovery splits a list value.
  set(props ENVIRONMENT SDL_VIDEODRIVER=dummy ENVIRONMENT_MODIFICATION SDL_AUDIODRIVER=set:dummy)
  if(ARG_LOCK)
    list(APPEND props RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# brevix_fuzz(name SOURCES ... DEPS ... CORPUS dir): a libFuzzer target run
# for a bounded time by ctest.
function(brevix_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT BREVIX_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  brevix_options(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # libFuzzer adds what it finds to its first corpus folder: give it a fresh
  # one in the build tree and read the committed seeds from the second.
  set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus-${name})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=30 -rss_limit_mb=4096 ${work} ${ARG_CORPUS})
endfunction()
