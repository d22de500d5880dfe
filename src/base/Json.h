#pragma once
// A JSON value (copies are deep) and its text form: the one JSON reader and writer of the tree. Numbers
// read as doubles. The writer uses the short escapes for quote, backslash, \b \f \n \r \t, writes integers
// as integers and other numbers with "."; by default it is compact and escapes every other character
// outside printable ASCII as \uXXXX (lowercase hex, surrogate pairs beyond the BMP).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lantai {

class Json {
 public:
  using Array = std::vector<Json>;
  // Members keep their insertion order.
  using Object = std::vector<std::pair<std::string, Json>>;

  Json() = default;  // null
  Json(std::nullptr_t) {}
  Json(bool v) : mValue(v) {}
  Json(int v) : mValue(Integer{v}) {}
  Json(int64_t v) : mValue(Integer{v}) {}
  Json(double v) : mValue(v) {}
  Json(float v) : mValue(Float{v}) {}
  Json(const char* v) : mValue(std::string(v)) {}
  Json(std::string v) : mValue(std::move(v)) {}
  Json(Array v);
  Json(Object v);
  Json(const Json& other);
  Json& operator=(const Json& other);
  Json(Json&&) noexcept = default;
  Json& operator=(Json&&) noexcept = default;
  static Json array() { return Json(Array{}); }
  static Json object() { return Json(Object{}); }

  bool isNull() const { return std::holds_alternative<std::monostate>(mValue); }
  bool isBool() const { return std::holds_alternative<bool>(mValue); }
  bool isNumber() const {
    return std::holds_alternative<double>(mValue) || std::holds_alternative<Integer>(mValue) ||
           std::holds_alternative<Float>(mValue);
  }
  bool isString() const { return std::holds_alternative<std::string>(mValue); }
  bool isArray() const;
  bool isObject() const;

  bool asBool() const;
  double asNumber() const;  // integers convert
  const std::string& asString() const;
  const Array& asArray() const;
  Array& asArray();
  const Object& asObject() const;
  // Object access: find returns nullptr when absent; set replaces or appends.
  const Json* find(std::string_view key) const;
  void set(const std::string& key, Json value);
  void push(Json value);

  struct Style {
    // Spaces per level, members and elements one a line with ": " after a name; -1: all on one line.
    int indent = -1;
    // Text outside ASCII as UTF-8 as it is, only control characters escaped (and 7F left as it is).
    bool keepUtf8 = false;
  };
  // Invalid UTF-8 is written as U+FFFD, so the text always parses: one for every bad byte when escaping,
  // one for every broken sequence with keepUtf8 (the form the settings file has always had).
  std::string dump(const Style& style) const;
  std::string dump() const { return dump(Style()); }
  // nullopt for text that is not exactly one JSON value (trailing text other than white space fails).
  static std::optional<Json> parse(std::string_view text);

 private:
  struct Integer {
    int64_t v;
  };
  // Kept apart from doubles so that a float is written in its own shortest form (0.1f as 0.1).
  struct Float {
    float v;
  };
  static void write(const Json& value, const Style& style, int depth, std::string& out);
  std::variant<std::monostate, bool, Integer, double, Float, std::string, std::shared_ptr<Array>,
               std::shared_ptr<Object>>
      mValue;
};

}  // namespace lantai
