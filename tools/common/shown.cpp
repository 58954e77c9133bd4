/*
 * Turns raw bytes into printable ASCII for messages, Shown cutting the text before Escaped
 * rewrites it.
 */
#include "shown.h"

#include <cstdio>

std::string Escaped(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\0')
            text += ' ';
        else if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (byte < 0x20 || byte > 0x7e || c == '\\') {
            // Room for the backslash, x, two digits and the closing NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            text += hex;
        } else {
            text += c;
        }
    }
    return text;
}

std::string Shown(std::string_view text, std::size_t most) {
    // The limit counts bytes before escaping, so the result may be longer.
    std::string shown = Escaped(text.substr(0, most));
    return text.size() > most ? shown + "..." : shown;
}
