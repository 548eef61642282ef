# orvane_library(NAME DIR [DEPS target...])
# A static library made of every .cpp file in src/DIR (not recursive). DEPS are the
# libraries of the layers below that it may use (see scripts/check-layers).
function(orvane_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  # Each library sees only its own folder and those of the libraries it uses:
  # its folder is linked into an include root of its own in the build tree, so
  # "visit/X.h" is found only by the layers that link the visit library, and an
  # upward include does not compile.
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  get_filename_component(parent ${root}/${dir} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# orvane_test(NAME DIR [SHARDS n] [LIBS target...])
# One GoogleTest executable made of every .cpp file in tests/DIR. Tests find their
# fixtures through ORVANE_TEST_DATA and the built programs through ORVANE_BIN_DIR.
#
# ctest runs its cases in SHARDS processes side by side (GoogleTest's own sharding),
# named NAME/1of<n> and so on. Starting a test process costs more than most cases
# take (about 30 ms, 100 ms under the sanitizers), so a process per case would
# spend a good part of the suite on starts. Give a program whose cases wait on a
# line or a child process more shards. With -DORVANE_TEST_PER_CASE=ON each case is
# a ctest test of its own instead (for ctest -R by case name).
function(orvane_test name dir)
  cmake_parse_arguments(ARG "" "SHARDS" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORVANE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  if(ORVANE_TEST_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    return()
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  foreach(shard RANGE 1 ${ARG_SHARDS})
    math(EXPR index "${shard} - 1")
    add_test(NAME ${name}/${shard}of${ARG_SHARDS} COMMAND ${name})
    set_tests_properties(${name}/${shard}of${ARG_SHARDS} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}"
      TIMEOUT 900)
  endforeach()
endfunction()

# orvane_fuzz(NAME SOURCE LIBS...)
# Every fuzz target is also listed in the global property ORVANE_FUZZ_TARGETS, which
# the fuzz_all target and scripts/test use.
function(orvane_fuzz name source)
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY ORVANE_FUZZ_TARGETS ${name})
endfunction()
