#pragma once
// UTF-8 is the string type everywhere; these helpers count and walk UTF-16 code units where behaviour is
// defined in them (heading length, character table, surrogate test). A code point outside the BMP is one
// step of two code units.
#include <cstdint>
#include <string>
#include <string_view>

namespace lantai::utf {

// Decodes the code point at s[i] and advances i. Invalid bytes decode as U+FFFD, one byte each.
char32_t next(std::string_view s, size_t& i);
void append(std::string& out, char32_t cp);

std::u16string toUtf16(std::string_view s);
std::string toUtf8(std::u16string_view s);
std::u32string toUtf32(std::string_view s);
std::string fromUtf32(std::u32string_view s);

// Number of UTF-16 code units of the text.
size_t utf16Length(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
bool isSurrogate(char16_t c);
bool isValid(std::string_view s);
// Replaces invalid sequences by U+FFFD, so text from files can always be shown.
std::string sanitize(std::string_view s);
// Unicode white space (includes U+3000): what a trim of book text must remove.
bool isWhiteSpace(char32_t cp);
std::string trim(std::string_view s);
// Removes a UTF-8 byte-order mark that text editors may leave at the start of a file.
void stripBom(std::string& text);

}  // namespace lantai::utf
