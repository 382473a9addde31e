# Compiler, linker and cache settings shared by every target.

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Reproducible arithmetic: no fused multiply-add behind the author's back.
add_compile_options(-ffp-contract=off)
add_compile_options(-Wall -Wextra -Werror -Wno-unused-parameter)
# Paths in debug info and __FILE__ are relative, so that the cache hits across work trees.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

if(ORRIN_SANITIZE)
  add_compile_options(-fsanitize=${ORRIN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ORRIN_SANITIZE})
endif()
