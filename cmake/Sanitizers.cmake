# Sanitized builds.
#
# KORVID_SANITIZE: everything compiled and linked with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report ends the program with an error, so
# a test that triggers one fails. scripts/test --all makes such a build of
# the Qt-free test programs (the sanitized preset, build-san).
#
# KORVID_FUZZ (clang only): the same, plus the coverage instrumentation of
# libFuzzer, and the fuzz harnesses of tests/fuzz as libFuzzer programs.
# scripts/fuzz makes such a build (the fuzz preset, build-fuzz).
option(KORVID_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KORVID_FUZZ "Build the libFuzzer harnesses (clang; implies KORVID_SANITIZE)" OFF)

if(KORVID_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KORVID_FUZZ needs clang (libFuzzer): configure with CXX=clang++")
endif()

if(KORVID_SANITIZE OR KORVID_FUZZ)
  if(MSVC)
    message(FATAL_ERROR "KORVID_SANITIZE is for gcc and clang")
  endif()
  set(korvid_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Integer overflow of unsigned types is defined, but worth knowing of
    # in the fuzz runs only; these stay off so that hashing stays quiet.
    list(APPEND korvid_sanitizers -fsanitize=float-divide-by-zero)
  endif()
  add_compile_options(${korvid_sanitizers})
  add_link_options(-fsanitize=address,undefined)
endif()

if(KORVID_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# KORVID_COVERAGE (clang only): source-based line coverage, for measuring
# what the fuzz corpora reach (scripts/fuzz-coverage).
option(KORVID_COVERAGE "Build with clang's source-based coverage" OFF)
if(KORVID_COVERAGE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORVID_COVERAGE needs clang: configure with CXX=clang++")
  endif()
  add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
  add_link_options(-fprofile-instr-generate)
endif()
