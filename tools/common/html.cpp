#include "html.h"

#include <algorithm>
#include <stdexcept>

std::string MarkupEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '"')
            escaped += "&quot;";
        else
            escaped += c;
    }
    return escaped;
}

std::string Filled(std::string_view pattern, std::initializer_list<Fill> values) {
    std::string filled;
    for (std::size_t at = 0; at < pattern.size();) {
        const std::size_t open = pattern.find("{{", at);
        if (open == std::string_view::npos) {
            filled += pattern.substr(at);
            break;
        }
        const std::size_t close = pattern.find("}}", open + 2);
        if (close == std::string_view::npos) throw std::logic_error("a page's {{ is not closed");
        const std::string_view name = pattern.substr(open + 2, close - open - 2);
        const auto value = std::find_if(values.begin(), values.end(),
                                        [&](const Fill& fill) { return fill.first == name; });
        if (value == values.end())
            throw std::logic_error("a page names {{" + std::string(name) +
                                   "}}, which is not given");
        filled.append(pattern.substr(at, open - at)).append(value->second);
        at = close + 2;
    }
    return filled;
}
