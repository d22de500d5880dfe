#pragma once
// Where a line of Chinese text may end: closing punctuation never starts a line, opening brackets and
// quotes never end one, the two halves of —— or …… stay together, and so do the letters and digits of a
// Latin word or number. The paginator mends a break that offends (Paginator.h); the same rules serve rows
// and columns.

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
  // True when a line may end between the two marks (the word rule aside).
  static bool mayBreak(char32_t before, char32_t after);
  // A Latin letter or digit: a line never ends between two of them.
  static bool inWord(char32_t cp);
  // An ideograph (the unified ideographs, their extensions and compatibility forms).
  static bool ideograph(char32_t cp);
};

}  // namespace lantai
