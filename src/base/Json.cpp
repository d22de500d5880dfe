// JSON values. Parsing goes through nlohmann-json's SAX interface straight into our own values (no second
// tree, no recursion, a nesting limit); the writer is our own so that the escapes and number forms are
// exactly the stored ones.
#include "base/Json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/FloatChars.h"
#include "base/Utf.h"

namespace lantai {

namespace {

// Deeper documents are refused: destruction and writing recurse.
constexpr size_t kMaxDepth = 512;

// [[noreturn]] lets the typed accessors end in this call with no return after it. `wanted` carries
// its own article: "a boolean" gives "JSON value is not a boolean".
[[noreturn]] void typeError(const char* wanted) {
  throw std::runtime_error(std::string("JSON value is not ") + wanted);
}

void appendUnit(std::string& out, uint32_t u) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  out += kHex[(u >> 12) & 15];
  out += kHex[(u >> 8) & 15];
  out += kHex[(u >> 4) & 15];
  out += kHex[u & 15];
}

// Quote, backslash and the short escapes; false for any other character.
bool appendShortEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return true;
    case '\\':
      out += "\\\\";
      return true;
    case '\b':
      out += "\\b";
      return true;
    case '\f':
      out += "\\f";
      return true;
    case '\n':
      out += "\\n";
      return true;
    case '\r':
      out += "\\r";
      return true;
    case '\t':
      out += "\\t";
      return true;
    default:
      return false;
  }
}

// Non-ASCII text as it is; a broken sequence becomes one U+FFFD.
void appendKeepingUtf8(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    // Without the cast, a signed char would make bytes from 0x80 up negative, and they would pass
    // the ASCII test below.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!appendShortEscape(out, c)) {
        if (c < 0x20)
          appendUnit(out, c);
        else
          out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    // The length is both the test and the step: 0 means no valid sequence starts here. The source
    // bytes are copied, so cp itself is not needed.
    if (const uint8_t length = utf::decode(s, i, cp)) {
      out.append(s, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      // At least 1, so the loop moves on. For E4 B8 followed by a quote it is 2, and the quote is
      // then escaped in its own turn.
      i += utf::brokenLength(s, i);
    }
  }
  out += '"';
}

void appendEscaped(std::string& out, std::string_view s) {
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (appendShortEscape(out, c)) {
      ++i;
      continue;
    }
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // Invalid UTF-8 comes out as U+FFFD, so the text written always parses.
    const char32_t cp = utf::next(s, i);
    if (cp >= 0x10000) {
      // Splits into a surrogate pair. U+1F600 gives v = 0xf600, whose upper bits 0x3d make d83d
      // and whose low ten bits 0x200 make de00.
      const uint32_t v = static_cast<uint32_t>(cp) - 0x10000;
      appendUnit(out, 0xd800 + (v >> 10));
      appendUnit(out, 0xdc00 + (v & 0x3ff));
    } else {
      appendUnit(out, static_cast<uint32_t>(cp));
    }
  }
  out += '"';
}

// Shortest text that reads back the same value, always with a "." so that it reads as a fraction.
template <typename F>
void appendFloat(std::string& out, F v) {
  if (!std::isfinite(v)) {
    out += "null";  // JSON has no infinities or NaN
    return;
  }
  std::string text = shortestText(v);
  if (text.find('.') == std::string::npos) {
    // The fraction has to go before an exponent: "1e+20" becomes "1.0e+20", while "5" becomes
    // "5.0".
    const size_t e = text.find('e');
    text.insert(e == std::string::npos ? text.size() : e, ".0");
  }
  out += text;
}

// Builds our values from nlohmann's parse events, keeping an explicit stack of open containers.
struct Builder {
  using NJson = nlohmann::json;
  // An open container. isArray decides which of array and object is filled; key matters for
  // objects only.
  struct Frame {
    bool isArray = false;
    Json::Array array;
    Json::Object object;
    std::string key;  // pending member name
  };
  std::vector<Frame> stack;
  std::optional<Json> result;
  bool tooDeep = false;

  // Takes every finished value, scalar or closed container. With no open container it is the root,
  // otherwise it joins the innermost one. Repeated member names are all kept, and Json::find sorts
  // them out when reading.
  bool add(Json v) {
    if (stack.empty()) {
      result = std::move(v);
    } else if (Frame& top = stack.back(); top.isArray) {
      top.array.push_back(std::move(v));
    } else {
      top.object.emplace_back(std::move(top.key), std::move(v));
    }
    return true;
  }
  bool open(bool isArray) {
    // Tested before the push, so 512 nested containers pass and the 513th stops the parse.
    if (stack.size() >= kMaxDepth) {
      tooDeep = true;
      return false;
    }
    stack.emplace_back();
    stack.back().isArray = isArray;
    return true;
  }
  bool close() {
    // The frame has to leave the stack before add runs, so that add sees the parent on top, or an
    // empty stack for the root. In [1,[2]] the inner array is thus appended to the outer one.
    Frame f = std::move(stack.back());
    stack.pop_back();
    return add(f.isArray ? Json(std::move(f.array)) : Json(std::move(f.object)));
  }

  // From here on the names and signatures are those sax_parse calls; returning false stops the
  // parse.
  bool null() { return add(Json()); }
  bool boolean(bool v) { return add(Json(v)); }
  bool number_integer(NJson::number_integer_t v) { return add(Json(static_cast<int64_t>(v))); }
  bool number_unsigned(NJson::number_unsigned_t v) {
    // The parser reports integers without a minus sign as unsigned. Up to 9223372036854775807 they
    // stay integers; 9223372036854775808 and above become doubles, which may round.
    if (v <= static_cast<NJson::number_unsigned_t>(std::numeric_limits<int64_t>::max()))
      return add(Json(static_cast<int64_t>(v)));
    return add(Json(static_cast<double>(v)));
  }
  bool number_float(NJson::number_float_t v, const std::string&) { return add(Json(static_cast<double>(v))); }
  bool string(std::string& v) { return add(Json(std::move(v))); }
  // JSON text has no binary values, so this event is refused.
  bool binary(NJson::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(false); }
  bool key(std::string& k) {
    // Held here until add moves it out with the value that follows. Members of a nested object
    // don't disturb it, as they use their own frame.
    stack.back().key = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(true); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

}  // namespace

// Each container gets a fresh allocation. Together with the copying constructor below this means
// that no two values share one, despite the shared_ptr.
Json::Json(Array v) : mValue(std::make_shared<Array>(std::move(v))) {}
Json::Json(Object v) : mValue(std::make_shared<Object>(std::move(v))) {}

// Copying the pointer would share the container, so the vector behind it is copied instead. That
// runs this constructor again for each element, which makes the copy deep at every level.
Json::Json(const Json& other) {
  if (auto* a = std::get_if<std::shared_ptr<Array>>(&other.mValue))
    mValue = std::make_shared<Array>(**a);
  else if (auto* o = std::get_if<std::shared_ptr<Object>>(&other.mValue))
    mValue = std::make_shared<Object>(**o);
  else
    mValue = other.mValue;
}

Json& Json::operator=(const Json& other) {
  if (this != &other) {
    // The copy is complete before the old content goes. This matters when `other` lies inside this
    // value, as in assigning an array's own element to it, and it leaves the value unchanged if
    // copying throws.
    Json copy(other);
    *this = std::move(copy);
  }
  return *this;
}

bool Json::isArray() const {
  return std::holds_alternative<std::shared_ptr<Array>>(mValue);
}
bool Json::isObject() const {
  return std::holds_alternative<std::shared_ptr<Object>>(mValue);
}

bool Json::asBool() const {
  if (auto* b = std::get_if<bool>(&mValue)) return *b;
  typeError("a boolean");
}

// Accepts all three number forms. Integers beyond 2^53 may round on the way to double.
double Json::asNumber() const {
  if (auto* d = std::get_if<double>(&mValue)) return *d;
  if (auto* i = std::get_if<Integer>(&mValue)) return static_cast<double>(i->v);
  if (auto* f = std::get_if<Float>(&mValue)) return static_cast<double>(f->v);
  typeError("a number");
}

const std::string& Json::asString() const {
  if (auto* s = std::get_if<std::string>(&mValue)) return *s;
  typeError("a string");
}

const Json::Array& Json::asArray() const {
  if (auto* a = std::get_if<std::shared_ptr<Array>>(&mValue)) return **a;
  typeError("an array");
}

Json::Array& Json::asArray() {
  if (auto* a = std::get_if<std::shared_ptr<Array>>(&mValue)) return **a;
  typeError("an array");
}

const Json::Object& Json::asObject() const {
  if (auto* o = std::get_if<std::shared_ptr<Object>>(&mValue)) return **o;
  typeError("an object");
}

// A value that is not an object gives nullptr too, not an exception. The pointer leads into the
// member vector, so a later set that appends may invalidate it.
const Json* Json::find(std::string_view key) const {
  auto* o = std::get_if<std::shared_ptr<Object>>(&mValue);
  if (!o) return nullptr;
  // The last of duplicate members wins, as with most readers.
  const Object& members = **o;
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

void Json::set(const std::string& key, Json value) {
  // A null value turns into an object on the first set, so a default Json can be filled directly.
  // Other types throw.
  if (isNull()) mValue = std::make_shared<Object>();
  auto* o = std::get_if<std::shared_ptr<Object>>(&mValue);
  if (!o) typeError("an object");
  for (auto& member : **o) {
    if (member.first == key) {
      member.second = std::move(value);
      return;
    }
  }
  (*o)->emplace_back(key, std::move(value));
}

void Json::push(Json value) {
  // As in set, null becomes the container; asArray throws for other types.
  if (isNull()) mValue = std::make_shared<Array>();
  asArray().push_back(std::move(value));
}

// Appends the value to out and recurses into containers, so one buffer serves the whole tree.
// depth is the level of this value and affects indentation only.
void Json::write(const Json& value, const Style& style, int depth, std::string& out) {
  const auto& v = value.mValue;
  const auto string = [&style, &out](std::string_view s) {
    if (style.keepUtf8)
      appendKeepingUtf8(out, s);
    else
      appendEscaped(out, s);
  };
  // A new line `level` levels in, when indenting.
  const auto lineStart = [&style, &out](int level) {
    // An indent of 0 still breaks lines, only without spaces; a negative one writes nothing here.
    if (style.indent < 0) return;
    out += '\n';
    out.append(static_cast<size_t>(style.indent) * static_cast<size_t>(level), ' ');
  };
  if (std::holds_alternative<std::monostate>(v)) {
    out += "null";
  } else if (auto* b = std::get_if<bool>(&v)) {
    out += *b ? "true" : "false";
  } else if (auto* i = std::get_if<Integer>(&v)) {
    char buf[32];
    // to_chars ignores the locale and adds no terminator, hence the append up to res.ptr. The
    // longest int64_t takes 20 characters, so the buffer is large enough.
    const auto res = std::to_chars(buf, buf + sizeof buf, i->v);
    out.append(buf, res.ptr);
  } else if (auto* d = std::get_if<double>(&v)) {
    appendFloat(out, *d);
  } else if (auto* f = std::get_if<Float>(&v)) {
    appendFloat(out, f->v);
  } else if (auto* s = std::get_if<std::string>(&v)) {
    string(*s);
  } else if (auto* a = std::get_if<std::shared_ptr<Array>>(&v)) {
    out += '[';
    bool first = true;
    for (const Json& e : **a) {
      if (!first) out += ',';
      first = false;
      lineStart(depth + 1);
      write(e, style, depth + 1, out);
    }
    // Only a container with content puts its closing bracket on a new line; an empty one stays []
    // at any indent.
    if (!first) lineStart(depth);
    out += ']';
  } else if (auto* o = std::get_if<std::shared_ptr<Object>>(&v)) {
    out += '{';
    bool first = true;
    for (const auto& [key, e] : **o) {
      if (!first) out += ',';
      first = false;
      lineStart(depth + 1);
      string(key);
      out += style.indent < 0 ? ":" : ": ";
      write(e, style, depth + 1, out);
    }
    if (!first) lineStart(depth);
    out += '}';
  }
}

std::string Json::dump(const Style& style) const {
  std::string out;
  write(*this, style, 0, out);
  return out;
}

// Runs the SAX parser over the text with a Builder as its handler. Every failure, a syntax error,
// too much nesting or an exception on the way, ends as nullopt.
std::optional<Json> Json::parse(std::string_view text) {
  Builder builder;
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok || builder.tooDeep || !builder.result) return std::nullopt;
  // result is a member of a local, which a plain return would copy, and copies are deep.
  return std::move(builder.result);
}

}  // namespace lantai
