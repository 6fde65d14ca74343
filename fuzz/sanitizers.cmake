# Compiles the whole tree under AddressSanitizer and UndefinedBehaviorSanitizer,
# with libFuzzer's coverage hooks, for the fuzz targets' build tree.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KESTRIN_BUILD_FUZZ needs clang for C and C++ (-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)")
endif()
# Undefined behaviour stops the run like a crash, so the fuzzer reports it.
add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
