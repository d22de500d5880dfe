// The JSON text forms the stored records rely on: escapes, number forms, what parses and what does not.
#include <gtest/gtest.h>

#include <string>

#include "base/Json.h"

namespace lantai {
namespace {

TEST(JsonText, StringEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain ~ text", R"("plain ~ text")"},
      {"書", R"("\u66f8")"},
      {"\"\\/", R"("\"\\/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\xC3\xA9", R"("\u00e9")"},
      {"\xE3\x80\x80", R"("\u3000")"},
      // Beyond the BMP: a surrogate pair, lowercase.
      {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},
      // Invalid UTF-8 is written as U+FFFD so the text always parses.
      {"a\xFF"
       "b",
       R"("a\ufffdb")"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(Json(value).dump(), text);
    const std::optional<Json> back = Json::parse(text);
    ASSERT_TRUE(back && back->isString()) << text;
    if (value.find('\xFF') == std::string::npos) {
      EXPECT_EQ(back->asString(), value) << text;
    }
  }
}

// The settings file's form: one member a line, UTF-8 kept, and a broken UTF-8 sequence (not every byte of
// it) written as one U+FFFD.
TEST(JsonText, IndentedAndKeepingUtf8) {
  const Json::Style style{.indent = 1, .keepUtf8 = true};
  const std::pair<std::string, std::string> strings[] = {
      {"書 \u3000 \xF0\x9F\x98\x80", "\"書 \u3000 \xF0\x9F\x98\x80\""},
      {"\"\\/\b\f\n\r\t", R"("\"\\/\b\f\n\r\t")"},
      {std::string("\x01\x1f\x7f\0", 4), "\"\\u0001\\u001f\x7f\\u0000\""},
      {"a\xFF"
       "b",
       "\"a\uFFFDb\""},
      {"\xE6\x9B"
       "b",
       "\"\uFFFDb\""},                             // cut off before its last byte
      {"\xF0\x9F\x98", "\"\uFFFD\""},              // cut off by the end
      {"\xE0\x80\x80", "\"\uFFFD\uFFFD\uFFFD\""},  // overlong: no two bytes of it begin a character
      {"\xED\xA0\x80", "\"\uFFFD\uFFFD\uFFFD\""},  // an encoded surrogate, likewise
      {"\xC3\xA9\x80", "\"\u00e9\uFFFD\""},        // a stray continuation byte after a character
  };
  for (const auto& [value, text] : strings) {
    EXPECT_EQ(Json(value).dump(style), text);
    EXPECT_TRUE(Json::parse(text)) << text;
  }

  Json doc = Json::object();
  EXPECT_EQ(doc.dump(style), "{}");
  doc.set("policy", "隱私\n");
  doc.set("readedBooks", "[\"jpmch\"]");
  EXPECT_EQ(doc.dump(style), "{\n \"policy\": \"隱私\\n\",\n \"readedBooks\": \"[\\\"jpmch\\\"]\"\n}");
  Json nested = Json::object();
  nested.set("a", Json(Json::Array{1, Json::array(), Json::object()}));
  EXPECT_EQ(nested.dump({.indent = 2}), "{\n  \"a\": [\n    1,\n    [],\n    {}\n  ]\n}");
  EXPECT_EQ(nested.dump(), R"({"a":[1,[],{}]})");
}

TEST(JsonText, NumberForms) {
  const std::pair<Json, std::string> cases[] = {
      {Json(30), "30"},
      {Json(-7), "-7"},
      {Json(int64_t{1} << 40), "1099511627776"},
      {Json(0.0f), "0.0"},
      {Json(0.1f), "0.1"},
      {Json(-2.5f), "-2.5"},
      {Json(3.0f), "3.0"},
      {Json(1e-10f), "1.0e-10"},
      {Json(0.1), "0.1"},
      {Json(2.0), "2.0"},
      {Json(1.0 / 3.0), "0.3333333333333333"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(value.dump(), text);
    const std::optional<Json> back = Json::parse(text);
    ASSERT_TRUE(back && back->isNumber()) << text;
    // Floats are written in their own shortest form, so they read back as the same float.
    EXPECT_EQ(static_cast<float>(back->asNumber()), static_cast<float>(value.asNumber())) << text;
  }
  EXPECT_EQ(Json::parse("0.3333333333333333")->asNumber(), 1.0 / 3.0);
  // A float written and read back narrows to the same float.
  for (float f : {0.1f, 1.2f, 33.333f, 1e-10f, 3.4e38f}) {
    const std::optional<Json> back = Json::parse(Json(f).dump());
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<float>(back->asNumber()), f);
  }
}

TEST(JsonText, ParseAcceptsOneValueOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"{}", true},        {" [1, 2] \n", true}, {"null", true},     {"\"x\"", true},   {"", false},
      {"{} {}", false},    {"[1,]", false},      {"{'a':1}", false}, {"[1", false},     {"tru", false},
      {"\"\xFF\"", false}, {"01", false},        {"[1e400]", false}, {"/*c*/1", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(Json::parse(text).has_value(), ok) << text;
}

TEST(JsonText, NestingLimit) {
  const std::string deep(100000, '[');
  EXPECT_FALSE(Json::parse(deep + std::string(100000, ']')).has_value());
  const std::string fine = std::string(100, '[') + std::string(100, ']');
  EXPECT_TRUE(Json::parse(fine).has_value());
}

TEST(JsonValue, ObjectsKeepOrderAndCopiesAreDeep) {
  Json o = Json::object();
  o.set("b", 1);
  o.set("a", Json::array());
  o.set("b", 2);  // replaces in place
  EXPECT_EQ(o.dump(), R"({"b":2,"a":[]})");

  Json copy = o;
  Json inner = Json::array();
  inner.push("x");
  copy.set("a", inner);
  EXPECT_EQ(o.dump(), R"({"b":2,"a":[]})");
  EXPECT_EQ(copy.dump(), R"({"b":2,"a":["x"]})");

  Json arr = Json::array();
  arr.push(Json::array());
  Json arrCopy = arr;
  arrCopy.asArray()[0].push(1);
  EXPECT_EQ(arr.dump(), "[[]]");
  EXPECT_EQ(arrCopy.dump(), "[[1]]");

  const std::optional<Json> dup = Json::parse(R"({"k":1,"k":2})");
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->find("k")->asNumber(), 2) << "the last of duplicate members wins";
  EXPECT_EQ(dup->find("missing"), nullptr);
  EXPECT_EQ(Json(3).find("k"), nullptr);
}

TEST(JsonValue, WrongTypeAccessRaises) {
  EXPECT_THROW(Json("s").asNumber(), std::runtime_error);
  EXPECT_THROW(Json(1).asString(), std::runtime_error);
  EXPECT_THROW(Json(1).asBool(), std::runtime_error);
  EXPECT_THROW(Json(true).asArray(), std::runtime_error);
  EXPECT_THROW(Json::array().asObject(), std::runtime_error);
  Json n;
  n.push(1);  // null becomes an array
  EXPECT_EQ(n.dump(), "[1]");
  Json s = "text";
  EXPECT_THROW(s.set("k", 1), std::runtime_error);
}

}  // namespace
}  // namespace lantai
