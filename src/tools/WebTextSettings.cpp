/*
 * Turns keys and values given as text into the tool's settings and checks the numbers on the way
 * in. loadFile parses a JSON object and passes its entries to set, so values from a file meet the
 * same checks as those set directly, and the later call wins for a key. Site bases are stored as
 * given and checked only when site() is asked for one, so an unset site matters only to a task
 * that uses it.
 */
#include "tools/WebTextSettings.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "base/Files.h"
#include "base/Json.h"
#include "tools/TextEdit.h"

namespace lantai {

namespace {

// Zero is allowed and means no wait. Text that std::stod rejects, or whose value is out of range,
// ends in the same error as a negative number.
double parseDelay(const std::string& value) {
  size_t used = 0;
  double d = -1;
  try {
    d = std::stod(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // std::stod stops at the first character it cannot use, so "1.5s" leaves used at 3 against a
  // size of 4 and is refused. It also reads "inf" and "nan", which the isfinite test keeps out.
  if (used == 0 || used != value.size() || !std::isfinite(d) || d < 0)
    throw std::runtime_error("pageDelay must be a number of seconds, not \"" + value + "\"");
  return d;
}

// Only plain digits pass: "8388608" is accepted, while "8e6", "8 MB", "-1" and "0" are refused.
uint64_t parseSizeLimit(const std::string& value) {
  uint64_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n == 0)
    throw std::runtime_error("pageSizeLimit must be a number of bytes above 0, not \"" + value + "\"");
  return n;
}

}  // namespace

// set does not consult this list, so a new setting has to be added both here and in its chain of
// comparisons.
const std::vector<std::string>& WebTextSettings::keys() {
  static const std::vector<std::string> k = {
      "siteA",     "siteB",        "siteC", "siteD", "siteE", "resourcesRoot", "packagedResources",
      "pageDelay", "pageSizeLimit"};
  return k;
}

// The two number settings are parsed before they are assigned, so a refused value leaves the old
// one in place.
void WebTextSettings::set(const std::string& key, const std::string& value) {
  if (key == "siteA")
    siteA = value;
  else if (key == "siteB")
    siteB = value;
  else if (key == "siteC")
    siteC = value;
  else if (key == "siteD")
    siteD = value;
  else if (key == "siteE")
    siteE = value;
  else if (key == "resourcesRoot")
    resourcesRoot = value;
  else if (key == "packagedResources")
    packagedResources = value;
  else if (key == "pageDelay")
    pageDelay = parseDelay(value);
  else if (key == "pageSizeLimit")
    pageSizeLimit = parseSizeLimit(value);
  else
    throw std::runtime_error("Unknown setting \"" + key + "\"");
}

void WebTextSettings::loadFile(const std::string& path) {
  std::string text;
  try {
    text = textedit::readText(path);
  } catch (const FileError& e) {
    throw std::runtime_error("Cannot read settings file " + path + ": " + e.what());
  }
  const std::optional<Json> json = Json::parse(text);
  if (!json || !json->isObject()) throw std::runtime_error("Settings file " + path + " is not a JSON object");
  // Entries take effect one by one: when one is refused, those handled before it stay set. Numbers
  // are turned back into text so that set can parse them like strings.
  for (const auto& [key, value] : json->asObject()) {
    if (value.isString())
      set(key, value.asString());
    else if (value.isNumber())
      set(key, value.dump());
    else
      throw std::runtime_error("Settings file " + path + ": \"" + key + "\" must be a string or a number");
  }
}

// Only capital letters match; another letter ends in the same error as an unset site.
std::string WebTextSettings::site(char letter) const {
  const std::string* value = nullptr;
  switch (letter) {
    case 'A':
      value = &siteA;
      break;
    case 'B':
      value = &siteB;
      break;
    case 'C':
      value = &siteC;
      break;
    case 'D':
      value = &siteD;
      break;
    case 'E':
      value = &siteE;
      break;
    default:
      break;
  }
  if (!value || value->empty()) throw std::runtime_error(std::string("site") + letter + " is not set");
  // Works on a copy, so the stored setting keeps its slashes; "base//" is returned as "base" and
  // callers can append a path starting with "/".
  std::string base = *value;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace lantai
