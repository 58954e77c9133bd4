// What the tools' pages are made of: text as markup holds it, and the pages' own files (their
// markup, styles and scripts, kept as files and built in) filled in where they name a value.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// Text as markup holds it, in an SVG image or in a page.
std::string MarkupEscaped(const std::string& text);

// The pattern with each {{name}} in it replaced by the value of that name, in one pass: what a
// value holds is never read as a name. A name the pattern uses and the values do not give is a
// fault of the tool's own (std::logic_error).
using Fill = std::pair<std::string_view, std::string_view>;
std::string Filled(std::string_view pattern, std::initializer_list<Fill> values);
