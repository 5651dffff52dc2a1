#pragma once

// The converter's sentences, tables and numbers, in UTF-8: what its
// messages, --help and the shells' completion are made of.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// pattern with %1 ... %9 each the argument of its number, all in one
// step: a "%2" in an argument (a user's file name) stays as it is.
std::string Filled(std::string_view pattern, std::initializer_list<std::string_view> arguments);

// "a, b or c" (conjunction "or"); the last alone for one.
std::string Listed(const std::vector<std::string> &items, std::string_view conjunction);

// How wide a text is in a terminal's columns as the tables count them:
// a character each, two for one beyond the Basic Multilingual Plane.
std::size_t TextWidth(std::string_view text);
// text padded with spaces to width, after it or before it.
std::string LeftJustified(std::string_view text, std::size_t width);
std::string RightJustified(std::string_view text, std::size_t width);

// A number as people write it: 0.1, 10, 1e-05 (six significant digits
// at most), whatever the locale.
std::string NumberText(double value);

// A whole number written in decimal, with a sign or without, spaces
// around it allowed; nothing for anything else or past int's range.
std::optional<int> IntOf(std::string_view text);
// A number with a decimal point and an exponent or without, the same way.
std::optional<double> DoubleOf(std::string_view text);
