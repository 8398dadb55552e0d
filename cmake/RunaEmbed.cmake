# runa_embed_binary(<target> <symbol> <file>): compiles the bytes of <file> into
# <target> as `extern const unsigned char <symbol>[]` and `<symbol>Size`.
# Works from any directory: the generating rule hangs on a helper target of the
# calling directory, on which <target> depends.
function(runa_embed_binary target symbol file)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P "${PROJECT_SOURCE_DIR}/cmake/RunaEmbedFile.cmake"
    DEPENDS "${file}" "${PROJECT_SOURCE_DIR}/cmake/RunaEmbedFile.cmake"
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  add_custom_target(${symbol}_embed DEPENDS "${out}")
  add_dependencies(${target} ${symbol}_embed)
  target_sources(${target} PRIVATE "${out}")
  set_source_files_properties("${out}" TARGET_DIRECTORY ${target} PROPERTIES GENERATED ON SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
