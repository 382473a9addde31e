# Compiler, linker and cache settings shared by every target.

# The cache settings travel with the launcher, so that a plain `ninja` in a build folder hits the same cache as
# the presets do, from any work tree: paths are made relative to the source tree, and the precompiled headers
# (whose defines and time stamps the cache would otherwise distrust) are hashed by content.
find_program(CCACHE ccache)
if(CCACHE)
  set(ORRIN_CCACHE_LAUNCHER
      ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${ORRIN_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORRIN_CCACHE_LAUNCHER})
  # The cache sees through a precompiled header only when the preprocessor names it.
  add_compile_options(-fpch-preprocess)
endif()

find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Reproducible arithmetic: no fused multiply-add behind the author's back.
add_compile_options(-ffp-contract=off)
add_compile_options(-Wall -Wextra -Werror -Wno-unused-parameter)
# g++ 12 reports these from inside the standard library's strings and variants once -O2 inlines them, for code that
# is sound; in an optimised build they stay warnings rather than stopping it. The debug and sanitizer builds keep
# them as errors.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-Wno-error=maybe-uninitialized -Wno-error=array-bounds -Wno-error=stringop-overflow
                      -Wno-error=restrict)
endif()
# Paths in debug info and __FILE__ are relative, so that the cache hits across work trees.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

if(ORRIN_SANITIZE)
  add_compile_options(-fsanitize=${ORRIN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ORRIN_SANITIZE})
endif()
# Two of the undefined-behaviour checks are left to the address sanitizer and the processor: a null dereference
# already stops the program with its stack under the address sanitizer (and a member call through a null `Ref` throws
# before it), and x86 reads a misaligned value as any other. Checking each pointer for them made the sanitizer build
# a quarter slower to compile and its programs half as large again.
if(ORRIN_SANITIZE MATCHES "undefined")
  add_compile_options(-fno-sanitize=null,alignment)
endif()

# Programs of the builds that are not shipped are linked at a fixed address: a position-independent test program of
# the sanitizer build carried millions of relocations, whose application was half of every test's start.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-fno-pie)
  add_link_options(-no-pie)
endif()
if(ORRIN_SANITIZE MATCHES "address")
  add_library(orrin_keep_libraries OBJECT ${CMAKE_SOURCE_DIR}/tools/checks/keep_libraries.cpp)
  link_libraries(orrin_keep_libraries)
endif()
