# One set of options for every target of ours: warnings, the include root, and no floating-point
# contraction anywhere (summary statistics and world mapping live outside stats/ too).
if(TAMBRIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAMBRIX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ (or the fuzz preset)")
  endif()
  # Coverage for the fuzzer in every library; the fuzz targets add the fuzzer's own main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer
                      -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/coverage_ignore.txt)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(TAMBRIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

set(TAMBRIX_WARNINGS -Wall -Wextra -Wshadow -Wpedantic -Wmissing-declarations -Wformat=2)
if(TAMBRIX_WERROR)
  list(APPEND TAMBRIX_WARNINGS -Werror)
endif()

function(tambrix_set_options target)
  target_compile_options(${target} PRIVATE ${TAMBRIX_WARNINGS} -ffp-contract=off -fno-fast-math)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# tambrix_add_tests(NAME SOURCES... LIBS ...): one GoogleTest executable per subsystem.
function(tambrix_add_tests name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  tambrix_set_options(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# tambrix_add_fuzzer(NAME SOURCES... LIBS ... [SEEDS dir]): one libFuzzer executable, built only
# with TAMBRIX_FUZZ. SEEDS names the folder of its seed corpus (from the tests' own cases).
function(tambrix_add_fuzzer name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  tambrix_set_options(${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  if(F_SEEDS)
    set_property(TARGET ${name} PROPERTY TAMBRIX_SEEDS ${F_SEEDS})
  endif()
endfunction()
