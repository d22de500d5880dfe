#pragma once
// Composite formatting with "{0}"-style placeholders (also "{0:D3}"-style zero padding for integers), the
// form every log line and caption pattern of the app uses.
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/Types.h"

namespace lantai {

std::string toText(const std::string& v);
std::string toText(std::string_view v);
std::string toText(const char* v);
std::string toText(bool v);
std::string toText(long long v);
std::string toText(unsigned long long v);
std::string toText(double v);  // shortest form that reads back the same; no exponent for ordinary values
std::string toText(float v);
std::string toText(const Rect& r);  // "(x:0.00, y:0.00, width:800.00, height:1280.00)"
std::string toText(const Vec2& v);

template <typename T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)std::string toText(T v) {
  if constexpr (std::is_signed_v<T>)
    return toText(static_cast<long long>(v));
  else
    return toText(static_cast<unsigned long long>(v));
}
template <typename T>
requires std::is_enum_v<T> std::string toText(T v) {
  return toText(static_cast<long long>(v));
}

// Replaces {N} and {N:Dk} by argument N; unknown or malformed placeholders stay as written.
std::string formatArgs(std::string_view pattern, const std::vector<std::string>& args);

template <typename... Args>
std::string format(std::string_view pattern, const Args&... args) {
  return formatArgs(pattern, std::vector<std::string>{toText(args)...});
}

}  // namespace lantai
