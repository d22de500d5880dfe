// Line-start and line-end rules for Chinese text at the basic level: forbidden marks at line starts and
// ends, mended by one half-width mark held on the line or by up to two characters moved to the next.
#include "reader/LineRules.h"

#include <array>

#include "base/Utf.h"

namespace lantai {

namespace {

// The code point that ends just before byte `end` and its start; false at the start of the text.
bool previous(std::string_view s, size_t end, size_t& start, char32_t& cp) {
  if (end == 0) return false;
  size_t b = end - 1;
  while (b > 0 && end - b < 4 && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
  size_t i = b;
  cp = utf::next(s, i);
  if (i != end) {  // not a well-formed sequence ending here: take the last byte alone
    b = end - 1;
    i = b;
    cp = utf::next(s, i);
  }
  start = b;
  return true;
}

}  // namespace

bool LineRules::noStart(char32_t cp) {
  switch (cp) {
    // Stops, commas and the like, full and half width.
    case U'、':
    case U'，':
    case U'。':
    case U'．':
    case U'：':
    case U'；':
    case U'！':
    case U'？':
    case U',':
    case U'.':
    case U':':
    case U';':
    case U'!':
    case U'?':
    case 0xFF61:
    case 0xFF64:
    case 0x203C:
    case 0x2047:
    case 0x2048:
    case 0x2049:
    // Closing brackets and quotes.
    case U'」':
    case U'』':
    case U'”':
    case U'’':
    case U'）':
    case U'》':
    case U'〉':
    case U'】':
    case U'〕':
    case U'〗':
    case U'〙':
    case U'〛':
    case U'〞':
    case U'〟':
    case U'］':
    case U'｝':
    case 0xFF63:
    case 0xFF60:
    case U')':
    case U']':
    case U'}':
    // Interpuncts and connectors.
    case 0x00B7:
    case 0x2027:
    case 0x30FB:
    case 0xFF65:
    case 0x2013:
    case 0x301C:
    case 0xFF5E:
    case 0x30A0:
    case 0x2010:
    case 0x2011:
    // Vertical presentation forms of the closing marks.
    case 0xFE10:
    case 0xFE11:
    case 0xFE12:
    case 0xFE13:
    case 0xFE14:
    case 0xFE15:
    case 0xFE16:
    case 0xFE18:
    case 0xFE36:
    case 0xFE38:
    case 0xFE3A:
    case 0xFE3C:
    case 0xFE3E:
    case 0xFE40:
    case 0xFE42:
    case 0xFE44:
    case 0xFE48:
      return true;
    default:
      return false;
  }
}

bool LineRules::noEnd(char32_t cp) {
  switch (cp) {
    case U'「':
    case U'『':
    case U'“':
    case U'‘':
    case U'（':
    case U'《':
    case U'〈':
    case U'【':
    case U'〔':
    case U'〖':
    case U'〘':
    case U'〚':
    case U'〝':
    case U'［':
    case U'｛':
    case 0xFF62:
    case 0xFF5F:
    case U'(':
    case U'[':
    case U'{':
    case 0xFE17:
    case 0xFE35:
    case 0xFE37:
    case 0xFE39:
    case 0xFE3B:
    case 0xFE3D:
    case 0xFE3F:
    case 0xFE41:
    case 0xFE43:
    case 0xFE47:
      return true;
    default:
      return false;
  }
}

bool LineRules::inseparable(char32_t before, char32_t after) {
  if (before != after) return false;
  switch (before) {
    case 0x2014:
    case 0x2015:
    case 0x2500:
    case 0x2026:
    case 0x22EF:
    case 0xFE30:
    case 0xFE31:
    case 0xFE19:
      return true;
    default:
      return false;
  }
}

bool LineRules::compressible(char32_t cp) {
  switch (cp) {
    case U'、':
    case U'，':
    case U'。':
    case U'．':
    case U'：':
    case U'；':
    case U'！':
    case U'？':
    case U'」':
    case U'』':
    case U'”':
    case U'’':
    case U'）':
    case U'》':
    case U'〉':
    case U'】':
    case U'〕':
    case U'〗':
    case U'〙':
    case U'〛':
    case U'］':
    case U'｝':
      return true;
    default:
      return false;
  }
}

bool LineRules::mayBreak(char32_t before, char32_t after) {
  return !noStart(after) && !noEnd(before) && !inseparable(before, after);
}

LineRules::Break LineRules::lineBreak(std::string_view str, size_t byteAt, float used, float limit,
                                      const std::function<int(char32_t)>& advance) {
  const Break natural{byteAt, false, false};
  if (byteAt == 0 || byteAt >= str.size()) return natural;
  size_t i = byteAt;
  const char32_t next = utf::next(str, i);  // the character that did not fit
  const size_t afterNext = i;
  // The line's last three characters, nearest first.
  std::array<char32_t, 3> last{};
  std::array<size_t, 3> start{};
  int have = 0;
  for (size_t end = byteAt; have < 3 && previous(str, end, start[have], last[have]);
       end = start[have], ++have) {
  }
  if (mayBreak(last[0], next)) return natural;

  // Hold the mark: it fits at half its advance, and the line may end after it.
  bool holdable = noStart(next) || inseparable(last[0], next);
  if (holdable && afterNext < str.size()) {
    size_t j = afterNext;
    holdable = mayBreak(next, utf::next(str, j));
  }
  const bool half = compressible(next);
  const float nextAdvance = static_cast<float>(advance(next)) * (half ? 0.5f : 1.0f);
  if (holdable && half && used + nextAdvance <= limit) return {afterNext, true, false};
  // Move one character, then two, to the next line, keeping at least one on this one.
  for (int moved = 1; moved <= 2 && moved < have; ++moved)
    if (mayBreak(last[moved], last[moved - 1])) return {start[moved - 1], false, false};
  // Hold it with the mark before it at half width too.
  if (holdable && compressible(last[0]) &&
      used - static_cast<float>(advance(last[0])) / 2 + nextAdvance <= limit)
    return {afterNext, half, true};
  return natural;
}

}  // namespace lantai
