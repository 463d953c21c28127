# Builds a file's bytes into the program: embed_file(<target> <input> <function>)
# adds a source to <target> that defines `Bytes <function>()` returning the bytes of <input>.
# The code that uses the function declares it.
set(EMBED_FILE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WriteEmbeddedFile.cmake)

function(embed_file target input function)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(source ${out_dir}/${function}.cpp)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${source} -DFUNCTION=${function}
            -P ${EMBED_FILE_SCRIPT}
    DEPENDS ${input} ${EMBED_FILE_SCRIPT}
    COMMENT "Embedding ${function}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()
