# BLAKE3, the checker's content digest: its authors' own C implementation,
# taken from Debian's librust-blake3-dev, which ships it beside the Rust
# sources (nothing of it is copied into this tree).  Builds the static
# library `blake3` with the SIMD code the processor family has; which of it
# runs is chosen at run time by the library itself.
#
# RAVEX_BLAKE3_DIR may name another directory holding blake3.c and its kin.

set(RAVEX_BLAKE3_DIR "" CACHE PATH "BLAKE3's C sources (default: the newest librust-blake3-dev)")
set(blake3_dir "${RAVEX_BLAKE3_DIR}")
if(NOT blake3_dir)
  file(GLOB blake3_candidates LIST_DIRECTORIES true /usr/share/cargo/registry/blake3-*/c)
  if(blake3_candidates)
    list(SORT blake3_candidates COMPARE NATURAL ORDER DESCENDING)
    list(GET blake3_candidates 0 blake3_dir)
  endif()
endif()
if(NOT blake3_dir OR NOT EXISTS "${blake3_dir}/blake3.c" OR NOT EXISTS "${blake3_dir}/blake3.h")
  message(FATAL_ERROR
    "BLAKE3's C sources were not found (looked for /usr/share/cargo/registry/blake3-*/c).\n"
    "Install the Debian package librust-blake3-dev (tools/ensure_packages.sh does it), "
    "or set RAVEX_BLAKE3_DIR to a directory holding blake3.c.")
endif()
message(STATUS "BLAKE3 sources: ${blake3_dir}")

enable_language(C)
set(blake3_sources ${blake3_dir}/blake3.c ${blake3_dir}/blake3_dispatch.c
                   ${blake3_dir}/blake3_portable.c)
set(blake3_definitions)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT WIN32)
  enable_language(ASM)
  foreach(isa sse2 sse41 avx2 avx512)
    list(APPEND blake3_sources ${blake3_dir}/blake3_${isa}_x86-64_unix.S)
  endforeach()
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  list(APPEND blake3_sources ${blake3_dir}/blake3_neon.c)
  list(APPEND blake3_definitions BLAKE3_USE_NEON=1)
else()
  # The portable code alone; on 32-bit x86 the dispatcher would otherwise
  # ask for SIMD code that is only built for x86-64 here.
  list(APPEND blake3_definitions BLAKE3_NO_SSE2 BLAKE3_NO_SSE41 BLAKE3_NO_AVX2
       BLAKE3_NO_AVX512 BLAKE3_USE_NEON=0)
endif()

add_library(blake3 STATIC ${blake3_sources})
target_include_directories(blake3 SYSTEM PUBLIC ${blake3_dir})
target_compile_definitions(blake3 PRIVATE ${blake3_definitions})
set_target_properties(blake3 PROPERTIES C_STANDARD 11)
# Its code is its authors' to keep: a warning a newer compiler finds in it
# must not stop our build.
target_compile_options(blake3 PRIVATE -Wno-error)
