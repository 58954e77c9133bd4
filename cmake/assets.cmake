# The files of a page (its styles, script and markup) kept as what they are, in a folder of
# their own, and built into a library as constants: embed_assets(TARGET HEADER FILE...) adds to
# TARGET a header named HEADER that declares each file's bytes as a std::string_view, made again
# whenever a file changes.
function(embed_assets target header)
    set(files ${ARGN})
    list(TRANSFORM files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/assets)
    get_filename_component(stem ${header} NAME_WE)
    add_custom_command(
        OUTPUT ${folder}/${header} ${folder}/${stem}.cpp
        COMMAND ${CMAKE_COMMAND} -D "FILES=${files}" -D HEADER=${folder}/${header}
                -D SOURCE=${folder}/${stem}.cpp -P ${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake
        DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake
        COMMENT "Embedding ${header}"
        VERBATIM)
    target_sources(${target} PRIVATE ${folder}/${header} ${folder}/${stem}.cpp)
    target_include_directories(${target} PUBLIC ${folder})
endfunction()
