# Build helpers shared by every deliverable: libraries, tests, fuzz targets
# and benchmarks all get the same flags and layout from here.

set(DM_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(DM_WERROR)
  list(APPEND DM_WARNINGS -Werror)
  # At -O2 and -O3 GCC's flow warnings also fire inside the standard
  # library's own string and copy code; in an optimised build they stay
  # warnings. The test tree (-O1) keeps them errors.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    list(APPEND DM_WARNINGS -Wno-error=restrict -Wno-error=array-bounds -Wno-error=stringop-overflow
         -Wno-error=stringop-truncation)
  endif()
endif()

if(DM_SANITIZE)
  set(DM_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${DM_SAN_FLAGS})
  add_link_options(${DM_SAN_FLAGS})
endif()
# Debug info goes compressed, and the test preset keeps only functions and
# lines (all a sanitizer's report needs): with full debug info the sanitizer
# tree is near 10 GB, more than a build machine's disk may have to spare.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-gz)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
if(DM_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(DM_FUZZ)
  # Every object carries coverage; only the fuzz binaries link the driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Our own warning flags, applied per target so third-party code is untouched.
function(dm_own_target target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE ${DM_WARNINGS})
endfunction()

# dm_library(<name> [SHARED|INTERFACE] SOURCES ... DEPS ... PRIVATE_DEPS ...)
# A package library. Headers are included from the deliverable's root
# (DM_INCLUDE_ROOT), e.g. "internal/a2s/a2s.h" inside the browser.
function(dm_library name)
  cmake_parse_arguments(A "SHARED;INTERFACE" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_INTERFACE OR NOT A_SOURCES)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${DM_INCLUDE_ROOT})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${DM_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  dm_own_target(${name})
endfunction()

# dm_test(<name> SOURCES ... DEPS ... [LABELS ...] [TIMEOUT s] [WHOLE_TIMEOUT s] [NO_MAIN])
# One GoogleTest binary; CTest runs each case in its own process (TIMEOUT
# each), tools/run-whole.sh the whole binary in one (WHOLE_TIMEOUT).
function(dm_test name)
  if(NOT DM_TESTS OR DM_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "NO_MAIN" "TIMEOUT;WHOLE_TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  if(NOT A_WHOLE_TIMEOUT)
    set(A_WHOLE_TIMEOUT 600)
  endif()
  add_executable(${name} ${A_SOURCES})
  if(A_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock_main Threads::Threads)
  endif()
  # The test helpers every deliverable shares (tools/testing).
  target_include_directories(${name} PRIVATE ${DM_INCLUDE_ROOT} ${PROJECT_SOURCE_DIR}/tools/testing)
  # A deliverable's own test environment, set in its folder (DM_TEST_ENV).
  if(DM_TEST_ENV)
    target_link_libraries(${name} PRIVATE ${DM_TEST_ENV})
  endif()
  dm_own_target(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${A_LABELS}")
  # name|folder it runs in (as under CTest)|binary|limit, for tools/run-whole.sh
  set_property(GLOBAL APPEND PROPERTY DM_TEST_BINARIES
    "${name}|${CMAKE_CURRENT_BINARY_DIR}|$<TARGET_FILE:${name}>|${A_WHOLE_TIMEOUT}")
endfunction()

# dm_fuzz(<name> SOURCES ... DEPS ... CORPUS <dir>)
# A libFuzzer entry point (LLVMFuzzerTestOneInput). In the fuzz build it is a
# real fuzzer; in the test build a replay binary runs the corpus as a test.
function(dm_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(DM_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  elseif(DM_TESTS)
    add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tools/fuzz/replay_main.cpp)
    add_test(NAME fuzz_replay.${name} COMMAND ${name} ${A_CORPUS})
    set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
  else()
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_include_directories(${name} PRIVATE ${DM_INCLUDE_ROOT})
  dm_own_target(${name})
  set_property(GLOBAL APPEND PROPERTY DM_FUZZ_TARGETS "${name}=${A_CORPUS}")
endfunction()

# dm_bench(<name> SOURCES ... DEPS ...): built only in the benchmark build.
function(dm_bench name)
  if(NOT DM_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${DM_INCLUDE_ROOT})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  dm_own_target(${name})
endfunction()

# dm_deliverable(<target> [SUBDIR <folder below dist>]): place a shipped
# binary in the folder tree that ships.
function(dm_deliverable target)
  cmake_parse_arguments(A "" "SUBDIR" "" ${ARGN})
  set(dir "${DM_DIST_DIR}")
  if(A_SUBDIR)
    set(dir "${DM_DIST_DIR}/${A_SUBDIR}")
  endif()
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${dir}"
    LIBRARY_OUTPUT_DIRECTORY "${dir}")
endfunction()

# dm_add_packages(<root>): add every package folder below <root> that has a
# CMakeLists.txt. Package files never add their children themselves, so new
# packages join without touching a shared file.
function(dm_add_packages root)
  file(GLOB_RECURSE lists RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${root}/*/CMakeLists.txt")
  list(SORT lists)
  foreach(f ${lists})
    get_filename_component(d "${f}" DIRECTORY)
    add_subdirectory("${d}")
  endforeach()
endfunction()
