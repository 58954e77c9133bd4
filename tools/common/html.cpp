/*
 * Builds pieces of HTML as strings by concatenation, and fills page patterns with values. The
 * builders escape captions, section headings and description texts themselves. Ids, column heads,
 * cells, terms, SVG and section bodies go in as given, so the caller must pass those as finished
 * markup.
 */
#include "html.h"

#include <algorithm>
#include <stdexcept>

// A single quote passes through unchanged, so an attribute that holds the result must stand in
// double quotes. Escaping twice would show the entities as text.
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

// The heading is escaped in body but kept raw in contents, so code that writes contents into
// markup must escape it there. The h2's id is derived from id, so both must be unique in the page.
void Sections::Add(const std::string& id, const std::string& heading, const std::string& inner) {
    contents.emplace_back(id, heading);
    body += "<section id=\"" + id + "\" aria-labelledby=\"" + id + "-heading\">\n<h2 id=\"" + id +
            "-heading\">" + MarkupEscaped(heading) + "</h2>\n" + inner + "</section>\n";
}

std::string Figure(const std::string& svg, const std::string& caption, const std::string& id,
                   bool image) {
    std::string figure = "<figure>\n<div class=\"chart\"";
    if (!id.empty()) figure += " id=\"" + id + "\"";
    if (image) figure += " role=\"img\" aria-label=\"" + MarkupEscaped(caption) + "\"";
    return figure + ">\n" + svg + "</div>\n<figcaption>" + MarkupEscaped(caption) +
           "</figcaption>\n</figure>\n";
}

std::string Table(const std::string& caption, const std::vector<std::string>& heads,
                  const std::string& rows) {
    std::string table = "<table>\n<caption>" + MarkupEscaped(caption) + "</caption>\n<thead><tr>";
    for (const std::string& head : heads) table += "<th scope=\"col\">" + head + "</th>";
    return table + "</tr></thead>\n<tbody>\n" + rows + "</tbody>\n</table>\n";
}

std::string Row(const std::vector<std::string>& cells) {
    std::string row = "<tr>";
    for (const std::string& cell : cells) row += "<td>" + cell + "</td>";
    return row + "</tr>\n";
}

std::string Item(const std::string& term, const std::string& text) {
    return "<dt>" + term + "</dt><dd>" + MarkupEscaped(text) + "</dd>\n";
}

std::string Filled(std::string_view pattern, std::initializer_list<Fill> values) {
    std::string filled;
    // With "a{{x}}b" and x given as "1", open is 1 and close is 4; "a1" is appended, at becomes 6,
    // and the next round copies "b" and ends.
    for (std::size_t at = 0; at < pattern.size();) {
        const std::size_t open = pattern.find("{{", at);
        if (open == std::string_view::npos) {
            filled += pattern.substr(at);
            break;
        }
        const std::size_t close = pattern.find("}}", open + 2);
        if (close == std::string_view::npos) throw std::logic_error("a page's {{ is not closed");
        const std::string_view name = pattern.substr(open + 2, close - open - 2);
        // Names match exactly, blanks included, and the first of two equal names wins.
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
