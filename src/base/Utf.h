#pragma once
// UTF-8 is the string type everywhere. The one decoder of the tree is here (decode, next), with its
// two ways with damaged text: replace or keep the bad bytes. The helpers also count and walk UTF-16 code
// units where behaviour is defined in them (heading length, character table, surrogate test); a code
// point outside the BMP is one step of two code units.
#include <cstdint>
#include <string>
#include <string_view>

namespace lantai::utf {

// The one UTF-8 decoder: the valid sequence at s[i] (which must exist), its length 1 to 4 with cp set,
// or 0 when s[i] begins none (a stray continuation byte, a byte no sequence begins with, a cut-off,
// overlong or surrogate form, a value past U+10FFFF).
inline uint8_t decode(std::string_view s, size_t i, char32_t& cp) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  const size_t left = s.size() - i;
  const auto continues = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left < 2 || !continues(p[1])) return 0;
    cp = char32_t{b0 & 0x1Fu} << 6 | (p[1] & 0x3Fu);
    return 2;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3 || !continues(p[1]) || !continues(p[2])) return 0;
    cp = char32_t{b0 & 0x0Fu} << 12 | char32_t{p[1] & 0x3Fu} << 6 | (p[2] & 0x3Fu);
    // Overlong, or a surrogate. Tested on the value: a test of the second byte mispredicts on Chinese text.
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 4 || !continues(p[1]) || !continues(p[2]) || !continues(p[3])) return 0;
    cp = char32_t{b0 & 0x07u} << 18 | char32_t{p[1] & 0x3Fu} << 12 | char32_t{p[2] & 0x3Fu} << 6 |
         (p[3] & 0x3Fu);
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;  // overlong, or past U+10FFFF
    return 4;
  }
  return 0;
}
// Where decode finds no sequence: the length of the longest start of one there that breaks off (at least
// 1), what one U+FFFD stands for in a decoder that replaces whole broken sequences.
uint8_t brokenLength(std::string_view s, size_t i);

// What decoding makes of a byte that begins no valid sequence; the byte is one step either way.
enum class BadBytes {
  Replace,  // U+FFFD
  // U+DC80 + the byte: a lone surrogate, which no valid text decodes to, and which append with Keep
  // writes back as that byte (text converted character by character keeps its damage as it was).
  Keep,
};

// Decodes the code point at s[i] and advances i.
inline char32_t next(std::string_view s, size_t& i, BadBytes bad = BadBytes::Replace) {
  char32_t cp = 0;
  if (const uint8_t length = decode(s, i, cp)) {
    i += length;
    return cp;
  }
  const auto b = static_cast<unsigned char>(s[i++]);
  return bad == BadBytes::Keep ? char32_t{0xDC00} + b : char32_t{0xFFFD};
}
// A bad byte that next kept.
inline bool isKeptByte(char32_t cp) {
  return cp >= 0xDC80 && cp <= 0xDCFF;
}
inline uint8_t encodedLength(char32_t cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}
// Writes the UTF-8 form of a code point that has one (no surrogate, at most U+10FFFF) to out; its length.
inline uint8_t encode(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}
// Appends the UTF-8 form of cp; what has none (a surrogate, a value past U+10FFFF) is U+FFFD, except a
// kept byte with Keep, which goes back as it was.
void append(std::string& out, char32_t cp, BadBytes bad = BadBytes::Replace);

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
