// What the tools' pages are made of: text as markup holds it, sections, figures, tables and
// lists, and the pages' own files (their markup, styles and scripts, kept as files and built in)
// filled in where they name a value.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Text as markup holds it, in an SVG image or in a page.
std::string MarkupEscaped(const std::string& text);

// A page's sections in order, and its table of contents: each a section element with its
// heading, named by its id.
struct Sections {
    std::string body;
    std::vector<std::pair<std::string, std::string>> contents;  // id, heading

    void Add(const std::string& id, const std::string& heading, const std::string& inner);
};

// A chart with its caption; a chart that only shows is an image named by its caption, so that a
// screen reader names it.
std::string Figure(const std::string& svg, const std::string& caption, const std::string& id = "",
                   bool image = true);

// A table with its caption and its columns' heads, and a row of its cells, which are markup.
std::string Table(const std::string& caption, const std::vector<std::string>& heads,
                  const std::string& rows);
std::string Row(const std::vector<std::string>& cells);

// A term of a description list, and its text.
std::string Item(const std::string& term, const std::string& text);

// The pattern with each {{name}} in it replaced by the value of that name, in one pass: what a
// value holds is never read as a name. A name the pattern uses and the values do not give is a
// fault of the tool's own (std::logic_error).
using Fill = std::pair<std::string_view, std::string_view>;
std::string Filled(std::string_view pattern, std::initializer_list<Fill> values);
