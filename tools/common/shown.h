// Bytes of an input or an argument as a message shows them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Printable ASCII as it is, NUL as a blank (the program pads suit names with it), CR and LF as
// \r and \n, and every other byte as \xNN, so that no byte of the input reaches a terminal as
// such.
std::string Escaped(std::string_view bytes);

// At most `most` bytes of text, escaped, and "..." when there was more.
std::string Shown(std::string_view text, std::size_t most = 40);
