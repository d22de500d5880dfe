/*
 * Converts text between UTF-8, UTF-16 and UTF-32, and measures, checks, repairs and trims it.
 * Loops over UTF-8 go through the header's decode or next, and code that builds it from code
 * points goes through append. Damaged input therefore turns into U+FFFD by default instead of
 * raising an error.
 */
#include "base/Utf.h"

namespace lantai::utf {

// Checks byte by byte how far a sequence holds; i must be inside s. For E4 B8 41 the lead promises
// three bytes, B8 fits and 41 does not, so the result is 2. For ED A0 80 the second byte is
// already out of range, which gives 1.
uint8_t brokenLength(std::string_view s, size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  const size_t left = s.size() - i;
  const unsigned char b0 = p[0];
  uint8_t length = 0;
  // The second byte's range depends on the lead; the others are 80..BF.
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  for (uint8_t k = 1; k < length; ++k) {
    if (k >= left || p[k] < low || p[k] > high) return k;
    low = 0x80;
    high = 0xBF;
  }
  return length;  // a whole valid sequence: decode's, not broken
}

void append(std::string& out, char32_t cp, BadBytes bad) {
  // Has to come before the surrogate test, which would replace kept bytes as well. 0xDCE4 goes
  // back as the byte E4.
  if (bad == BadBytes::Keep && isKeptByte(cp)) {
    out.push_back(static_cast<char>(cp - 0xDC00));
    return;
  }
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  char buf[4];
  out.append(buf, encode(cp, buf));
}

std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  // Enough for any input, as no byte yields more than one unit: four bytes make two units, a bad
  // byte one.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = next(s, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 3);
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra ++i skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate half has no UTF-8 form
    }
    append(out, c);
  }
  return out;
}

std::u32string toUtf32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(next(s, i));
  return out;
}

std::string fromUtf32(std::u32string_view s) {
  std::string out;
  // An estimate: code points beyond the BMP take four bytes, and the string then grows.
  out.reserve(s.size() * 3);
  for (char32_t c : s) append(out, c);
  return out;
}

size_t utf16Length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      ++n;
      continue;
    }
    // A bad byte counts as one unit, which matches toUtf16.
    n += next(s, i) >= 0x10000 ? 2 : 1;
  }
  return n;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  // substr stops at the end of s, so a text shorter than the prefix simply compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

bool isSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

bool isValid(std::string_view s) {
  char32_t cp = 0;
  for (size_t i = 0; i < s.size();) {
    const uint8_t length = decode(s, i, cp);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string sanitize(std::string_view s) {
  if (isValid(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  // next steps over one bad byte at a time, so each gets its own U+FFFD.
  for (size_t i = 0; i < s.size();) append(out, next(s, i));
  return out;
}

bool isWhiteSpace(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string trim(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    // next advances its index, so a copy is used and begin moves only past white space.
    size_t i = begin;
    if (!isWhiteSpace(next(s, i))) break;
    begin = i;
  }
  // Walk forward remembering where the last non-space code point ended.
  size_t end = begin;
  for (size_t i = begin; i < s.size();) {
    const char32_t cp = next(s, i);
    if (!isWhiteSpace(cp)) end = i;
  }
  return std::string(s.substr(begin, end - begin));
}

void stripBom(std::string& text) {
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
}

}  // namespace lantai::utf
