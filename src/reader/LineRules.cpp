// Line-start and line-end rules for Chinese text at the basic level: which marks may not start or end a
// line, which pairs stay together, and what a word is.
#include "reader/LineRules.h"

namespace lantai {

// Tests one character without its neighbours. Half-width stops count even inside a number, so in
// 3.14 no line may start at the point.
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

// The counterpart of noStart for the last character of a line. Straight quotes are in neither
// table, since the character alone doesn't tell whether it opens or closes.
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

// Only two equal characters are held together; a dash followed by an ellipsis may be split.
// Testing each neighbouring pair keeps a longer run whole as well, while a single such mark may
// start or end a line.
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

// Narrower than noStart: each mark here is also in that table, but the half-width forms are left
// out. A mark with an advance of 30 pixels could take 15 at the end of a line.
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

// The first argument would end the line and the second would start the next. A following 。 or a
// preceding （ forbids the break, and so does — before —. Between a and b it returns true, so
// callers must also check inWord on both sides.
bool LineRules::mayBreak(char32_t before, char32_t after) {
  return !noStart(after) && !noEnd(before) && !inseparable(before, after);
}

// The accented letters form one range, with the multiplication and division signs cut out of it.
// Hyphens, apostrophes and full-width letters are not part of a word here.
bool LineRules::inWord(char32_t cp) {
  return (cp >= U'0' && cp <= U'9') || (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z') ||
         (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7);
}

// Both ends of each range are included. 0x3007 lies outside all four ranges and is tested by
// itself; kana and punctuation give false.
bool LineRules::ideograph(char32_t cp) {
  return (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0x20000 && cp <= 0x323AF) || cp == 0x3007;
}

}  // namespace lantai
