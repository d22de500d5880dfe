#pragma once
// Typed member lookups on a parsed record: an absent member, or one of the wrong JSON type, gives the
// default. The reader returns numbers as doubles, so integers are truncated toward zero (3.9 gives 3,
// -0.5 gives 0) and saturated at the 32-bit range rather than overflowing.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "base/Json.h"

namespace lantai {

class JsonLookup {
 public:
  static int32_t getInt(const Json& object, std::string_view name, int32_t defaultValue) {
    const Json* v = object.find(name);
    if (!v || !v->isNumber()) return defaultValue;
    const double d = std::trunc(v->asNumber());
    if (std::isnan(d)) return defaultValue;
    if (d <= static_cast<double>(std::numeric_limits<int32_t>::min()))
      return std::numeric_limits<int32_t>::min();
    if (d >= static_cast<double>(std::numeric_limits<int32_t>::max()))
      return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(d);
  }

  static float getFloat(const Json& object, std::string_view name, float defaultValue) {
    const Json* v = object.find(name);
    if (!v || !v->isNumber()) return defaultValue;
    return static_cast<float>(v->asNumber());
  }

  static bool getBool(const Json& object, std::string_view name, bool defaultValue) {
    const Json* v = object.find(name);
    if (!v || !v->isBool()) return defaultValue;
    return v->asBool();
  }
};

}  // namespace lantai
