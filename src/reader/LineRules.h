#pragma once
// Where a line of Chinese text may end: closing punctuation never starts a line, opening brackets and
// quotes never end one, and the two halves of —— or …… stay together. A break that offends is mended by
// holding the mark on the line when it fits once set at half width, else by moving one character, at most
// two, to the next line; a line never becomes empty. When neither mends it (a short title in book-title
// marks before a comma, say: 《X》， needs three characters moved), the mark is held with the mark before it
// set at half width as well. The same rules serve rows and columns: only the advances differ.
#include <cstddef>
#include <functional>
#include <string_view>

namespace lantai {

class LineRules {
 public:
  // Closing marks: 、，。：；！？ and their half-width forms, closing brackets and quotes, interpuncts and
  // connectors. Such a character never starts a line.
  static bool noStart(char32_t cp);
  // Opening brackets and quotes. Such a character never ends a line.
  static bool noEnd(char32_t cp);
  // Two characters that make one mark (—— and ……) and are never split.
  static bool inseparable(char32_t before, char32_t after);
  // A full-width mark that may be set at half its advance at the end of a line.
  static bool compressible(char32_t cp);
  // True when a line may end between the two characters.
  static bool mayBreak(char32_t before, char32_t after);

  struct Break {
    size_t byteEnd = 0;       // bytes of the text that stay on the line
    bool lastHalf = false;    // the line's last character is set at half its advance
    bool beforeHalf = false;  // and so is the one before it
  };
  // The line's end in str, given that the line's first `byteAt` bytes fit (their advances add up to
  // `used`) and the character at `byteAt` does not. advance() gives a character's advance; `limit` is the
  // line's length. The result keeps at least one character on the line.
  static Break lineBreak(std::string_view str, size_t byteAt, float used, float limit,
                         const std::function<int(char32_t)>& advance);
};

}  // namespace lantai
