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

# orvane_test(NAME DIR [LIBS target...])
# One GoogleTest executable made of every .cpp file in tests/DIR. Tests find their
# fixtures through ORVANE_TEST_DATA and the built programs through ORVANE_BIN_DIR.
function(orvane_test name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORVANE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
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
