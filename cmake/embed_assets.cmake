# Run as a script (cmake -P) by embed_assets() in cmake/assets.cmake: writes HEADER, declaring a
# std::string_view for each file of FILES named for the file (player.css: kPlayerCss), and
# SOURCE, defining each as the file's bytes.
set(declarations "")
set(definitions "")
foreach(file IN LISTS FILES)
    get_filename_component(name "${file}" NAME)
    string(REGEX REPLACE "[^A-Za-z0-9]+" ";" words "${name}")
    set(constant "k")
    foreach(word IN LISTS words)
        string(SUBSTRING "${word}" 0 1 first)
        string(SUBSTRING "${word}" 1 -1 rest)
        string(TOUPPER "${first}" first)
        string(APPEND constant "${first}${rest}")
    endforeach()
    file(READ "${file}" bytes HEX)
    string(LENGTH "${bytes}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
    string(APPEND declarations "extern const std::string_view ${constant};  // ${name}\n")
    string(APPEND definitions "namespace {\nconst char ${constant}Bytes[${size}] = {${bytes}};\n}\n"
           "const std::string_view ${constant}(${constant}Bytes, ${size});\n\n")
endforeach()
file(WRITE "${HEADER}" "// Made by cmake/embed_assets.cmake from the files it names; not to be edited.\n"
     "#pragma once\n\n#include <string_view>\n\n${declarations}")
get_filename_component(header_name "${HEADER}" NAME)
file(WRITE "${SOURCE}" "// Made by cmake/embed_assets.cmake; not to be edited.\n"
     "#include \"${header_name}\"\n\n${definitions}")
