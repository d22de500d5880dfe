#include "base/FloatChars.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifndef LANTAI_WEB
#include <charconv>
#endif

namespace lantai {

namespace {

template <typename F>
F readBack(const char* text) {
  if constexpr (sizeof(F) == sizeof(float))
    return std::strtof(text, nullptr);
  else
    return std::strtod(text, nullptr);
}

// Adds one to the last digit of a digit string (carrying); false when it overflows into a new digit.
bool bumpUp(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return true;
    }
    digits[i] = '0';
  }
  return false;
}

bool bumpDown(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '0') {
      --digits[i];
      return digits[0] != '0';
    }
    digits[i] = '9';
  }
  return false;
}

bool roundTrips(const std::string& digits, int exp10, double v, bool isFloat) {
  char text[64];
  std::snprintf(text, sizeof text, "%c.%se%d", digits[0], digits.c_str() + 1, exp10);
  return isFloat ? readBack<float>(text) == static_cast<float>(v) : readBack<double>(text) == v;
}

// The shortest digits d1 d2 ... dn and the exponent e with |v| = d1.d2...dn * 10^e, nearest to v among the
// shortest ones (the correctly rounded string, or a neighbour of it where the rounding interval is
// lopsided at a power of two).
void shortestDigits(double a, bool isFloat, std::string& digits, int& exp10) {
  const int maxDigits = isFloat ? 9 : 17;
  for (int n = 1; n <= maxDigits; ++n) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", n - 1, a);
    std::string_view t(text);
    const size_t e = t.find('e');
    std::string d;
    for (char c : t.substr(0, e))
      if (c != '.') d += c;
    const int x = std::atoi(text + e + 1);
    if (roundTrips(d, x, a, isFloat)) {
      digits = d;
      exp10 = x;
    } else if (n > 1) {
      std::string up = d, down = d;
      if (bumpUp(up) && roundTrips(up, x, a, isFloat)) {
        digits = up;
        exp10 = x;
      } else if (bumpDown(down) && roundTrips(down, x, a, isFloat)) {
        digits = down;
        exp10 = x;
      } else {
        continue;
      }
    } else {
      continue;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return;
  }
}

std::string scientific(const std::string& digits, int exp10) {
  std::string s(1, digits[0]);
  if (digits.size() > 1) s += "." + digits.substr(1);
  char e[16];
  std::snprintf(e, sizeof e, "e%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
  return s + e;
}

std::string fixed(double a, const std::string& digits, int exp10) {
  const int n = static_cast<int>(digits.size());
  if (exp10 < 0) return "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + digits;
  if (n <= exp10 + 1) {
    // A whole number is written with all of its digits, as std::to_chars does (not the shortest ones
    // padded with zeros); printf's %.0f is exact.
    std::string whole(static_cast<size_t>(exp10 + 8), '\0');
    whole.resize(static_cast<size_t>(std::snprintf(whole.data(), whole.size(), "%.0f", a)));
    return whole;
  }
  return digits.substr(0, static_cast<size_t>(exp10 + 1)) + "." +
         digits.substr(static_cast<size_t>(exp10 + 1));
}

std::string portable(double v, bool isFloat, FloatForm form) {
  const std::string sign = std::signbit(v) ? "-" : "";
  if (v == 0) return sign + "0";
  std::string digits;
  int exp10 = 0;
  shortestDigits(std::fabs(v), isFloat, digits, exp10);
  std::string f = fixed(std::fabs(v), digits, exp10);
  if (form == FloatForm::Fixed) return sign + f;
  std::string s = scientific(digits, exp10);
  return sign + (s.size() < f.size() ? s : f);
}

#ifndef LANTAI_WEB
template <typename F>
std::string standard(F v, FloatForm form) {
  char buf[512];
  auto res = form == FloatForm::Fixed ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                                      : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}
#endif

}  // namespace

std::string shortestTextPortable(double v, FloatForm form) {
  return portable(v, false, form);
}
std::string shortestTextPortable(float v, FloatForm form) {
  return portable(static_cast<double>(v), true, form);
}

std::string shortestText(double v, FloatForm form) {
#ifdef LANTAI_WEB
  return shortestTextPortable(v, form);
#else
  return standard(v, form);
#endif
}
std::string shortestText(float v, FloatForm form) {
#ifdef LANTAI_WEB
  return shortestTextPortable(v, form);
#else
  return standard(v, form);
#endif
}

}  // namespace lantai
