# Cross-compiling the Qt-free part for 32-bit Windows with Debian's mingw-w64
# (the posix thread model, for std::thread), every program linked statically
# so that it runs without the compiler's DLLs. The windows preset of
# CMakePresets.json uses it, and scripts/test-windows through that preset:
#   cmake --preset windows -DGTest_DIR=<GoogleTest built with this file>/lib/cmake/GTest
# Debian has no Qt or Google Benchmark for mingw, so the Qt program and the
# benchmarks are left out unless the command line asks for them.
# Programs built here run under Wine when it is installed: CMake then starts
# the tests (and GoogleTest's test discovery) through it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(mingw_triplet i686-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(KORVID_BUILD_QT OFF CACHE BOOL "Build the Qt program and tools")
set(KORVID_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks (bench/)")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(KORVID_WINE wine)
  if(KORVID_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVID_WINE})
  endif()
endif()
