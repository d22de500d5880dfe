/*
 * Turns values into text and sets them into "{N}" patterns. The format template calls toText for
 * each argument and hands the strings to formatArgs, which scans the pattern once from left to
 * right. Numbers take the shortest text that reads back the same, while rectangles and vectors
 * have two fixed decimals. Nothing is kept between calls.
 */
#include "base/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/FloatChars.h"

namespace lantai {

std::string toText(const std::string& v) {
  return v;
}
std::string toText(std::string_view v) {
  return std::string(v);
}
// Null gives empty text, since building a std::string from a null pointer is undefined.
std::string toText(const char* v) {
  return v ? std::string(v) : std::string();
}
std::string toText(bool v) {
  return v ? "True" : "False";
}
std::string toText(long long v) {
  return std::to_string(v);
}
std::string toText(unsigned long long v) {
  return std::to_string(v);
}

namespace {

// Shortest round-trip form; plain notation for ordinary magnitudes.
template <typename F>
std::string floatText(F v) {
  // NaN and the infinities are settled first, as the portable digit search takes finite values
  // only.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  const F a = std::fabs(v);
  // The lower bound is included and the upper is not: 0.00002 stays "0.00002", while 1e15 becomes
  // "1e+15". Zero lies below the range and is let in separately.
  const bool plain = (a >= F(1e-5) && a < F(1e15)) || v == 0;
  std::string s = shortestText(v, plain ? FloatForm::Fixed : FloatForm::General);
  // Negative zero keeps its sign in the shortest form; it is dropped here.
  if (s == "-0") s = "0";
  return s;
}

}  // namespace

std::string toText(double v) {
  return floatText(v);
}
std::string toText(float v) {
  return floatText(v);
}

static std::string twoDecimals(float v) {
  // The largest float has 39 digits before the point, so 64 bytes hold it with sign, decimals and
  // terminator.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

std::string toText(const Rect& r) {
  return "(x:" + twoDecimals(r.x) + ", y:" + twoDecimals(r.y) + ", width:" + twoDecimals(r.width) +
         ", height:" + twoDecimals(r.height) + ")";
}

std::string toText(const Vec2& v) {
  return "(" + twoDecimals(v.x) + ", " + twoDecimals(v.y) + ")";
}

std::string formatArgs(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size() + 16 * args.size());
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    // Doubled braces are tested before placeholders, so "{{0}}" comes out as "{0}" and not as an
    // argument.
    if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
      out.push_back('{');
      i += 2;
      continue;
    }
    if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      out.push_back('}');
      i += 2;
      continue;
    }
    if (c == '{') {
      const size_t close = pattern.find('}', i + 1);
      if (close != std::string_view::npos) {
        std::string_view inner = pattern.substr(i + 1, close - i - 1);
        std::string_view indexText = inner;
        std::string_view fmt;
        if (const size_t colon = inner.find(':'); colon != std::string_view::npos) {
          indexText = inner.substr(0, colon);
          fmt = inner.substr(colon + 1);
        }
        size_t index = 0;
        auto [p, ec] = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        // The number must fill the whole index text and name an existing argument, so "{}", "{-1}"
        // and "{1x}" are not replaced.
        if (ec == std::errc() && p == indexText.data() + indexText.size() && !indexText.empty() &&
            index < args.size()) {
          std::string value = args[index];
          // "Dk": integer padded with zeros to k digits.
          if (!fmt.empty() && (fmt[0] == 'D' || fmt[0] == 'd')) {
            // Stays 0 when no number follows the D, which means no padding.
            size_t width = 0;
            std::from_chars(fmt.data() + 1, fmt.data() + fmt.size(), width);
            // The sign is set aside so zeros go behind it: "-7" with D3 becomes "-007". Longer
            // values are never cut.
            const bool negative = !value.empty() && value[0] == '-';
            std::string digits = negative ? value.substr(1) : value;
            if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
            value = negative ? "-" + digits : digits;
          }
          // Scanning resumes after the closing brace, so braces inside an argument are not
          // expanded.
          out += value;
          i = close + 1;
          continue;
        }
      }
    }
    // Only this one character is copied for a rejected placeholder, and the scan goes on inside
    // it: "{a{0}" still has its "{0}" replaced.
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace lantai
