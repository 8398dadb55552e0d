# Compiler launcher, linker and warning flags shared by every target.

find_program(RUNA_CCACHE ccache)
if(RUNA_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${RUNA_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${RUNA_CCACHE}")
endif()

find_program(RUNA_MOLD mold)
if(RUNA_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options("-fuse-ld=mold")
endif()

if(RUNA_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -g)
  # g++ warns that TSan cannot see atomic_thread_fence (used by moodycamel's queue).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
  add_link_options(-fsanitize=thread)
endif()

# Undefined-behaviour checks stay recoverable so that the anchored toolkit
# suppressions apply; halt_on_error=1 (set by the test programs and the fuzz
# replays) still ends the program on any other report, so a test fails on it.
# g++'s "undefined" leaves out float-to-integer overflow: it is named too.
if(RUNA_SANITIZE_ADDRESS)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# Fuzz builds instrument everything for coverage, with the same address and
# undefined-behaviour checks; the fuzz targets add the libFuzzer main
# themselves.
if(RUNA_BUILD_FUZZERS)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

function(runa_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
