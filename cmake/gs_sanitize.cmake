# Sanitized and fuzzing builds (clang): GS_SANITIZE builds with AddressSanitizer and
# UndefinedBehaviorSanitizer; GS_FUZZ also instruments for coverage and adds the libFuzzer
# targets of fuzz/. scripts/test.sh builds both in build/asan.
option(GS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(GS_FUZZ "Build the libFuzzer targets (clang; implies GS_SANITIZE)" OFF)

if(GS_FUZZ)
    set(GS_SANITIZE ON)
endif()
if(GS_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "GS_SANITIZE and GS_FUZZ need clang (-DCMAKE_CXX_COMPILER=clang++-14)")
    endif()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(GS_FUZZ)
    # Coverage for libFuzzer in every library; only the fuzz targets link its driver.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
