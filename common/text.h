#pragma once

// Text as the core holds it: UTF-8 in std::string. A TI file holds one
// byte a character (Latin-1), so names and comments pass through these on
// their way in and out; and the few questions asked of a file's name.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The Latin-1 characters of bytes, in UTF-8.
std::string Latin1ToUtf8(std::string_view latin1);
// One byte a character; a character beyond U+00FF becomes "?".
std::string Utf8ToLatin1(std::string_view text);

// The character that starts at `at`, and `at` moved past it; a byte that
// starts no valid UTF-8 sequence is U+FFFD and moves `at` by one.
char32_t NextCharacter(std::string_view text, std::size_t &at);
// The characters of text, each counted once.
std::size_t CharacterCount(std::string_view text);
std::string Utf8Of(char32_t character);

// "text", in double quotes, as a detail names what it refuses.
std::string Quoted(std::string_view text);

// The parts one after the other, separator between each two.
std::string Joined(const std::vector<std::string> &parts, std::string_view separator);

// Equal but for the case of the letters A to Z.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string AsciiLowerCase(std::string_view text);
// The letters Latin-1 holds in lower case (A to Z, U+00C0 to U+00DE but
// U+00D7), as the calculators' names are told apart; every other byte as
// it stands.
std::string LowerCase(std::string_view text);

// The part of a path after its last "/"; empty when it ends in one.
std::string_view FileNameOf(std::string_view path);
// A file name's suffix: what follows the last "." of its name ("92i" of
// "a/b.pic.92i", "bashrc" of ".bashrc"); empty without one.
std::string_view SuffixOf(std::string_view path);
