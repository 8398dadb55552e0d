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

# Relative relocations packed as DT_RELR (GNU ld; glibc 2.36 loads them): a
# few kilobytes for the loader to read and apply instead of megabytes of
# RELA entries. mold 1.10 writes DT_RELR without the GLIBC_ABI_DT_RELR
# version glibc asks for, so a packed module is linked with GNU ld. The
# check runs what it links, so a loader that refuses the section turns it off.
include(CheckCXXSourceRuns)
set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=bfd -Wl,-z,pack-relative-relocs)
check_cxx_source_runs("static int value = 1; static int* pointer = &value; int main() { return *pointer - 1; }"
                      RUNA_LINKER_PACKS_RELOCATIONS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)

# runa_link_plugin_module(<target> <exports>): the dynamic symbols of the
# module are the ones the version script <exports> names, so the loader
# binds nothing else against the host's libraries; the module stays loaded
# once opened, as it did while it exported template instances; outside
# debug builds its relative relocations are packed.
function(runa_link_plugin_module target exports)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${exports}" -Wl,-z,nodelete)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${exports}")
  if(RUNA_LINKER_PACKS_RELOCATIONS)
    target_link_options(${target} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-fuse-ld=bfd;-Wl,-z,pack-relative-relocs>")
  endif()
endfunction()
