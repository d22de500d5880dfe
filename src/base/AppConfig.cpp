/*
 * Keeps the settings as text in one process-wide map, which load fills in layers: a later layer
 * overwrites the keys it shares with an earlier one and leaves the rest. Lookups and single
 * changes work on that same map, so a set counts from the next lookup until a load or clear.
 * Nothing is written back to disk.
 */
#include "base/AppConfig.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/Json.h"

namespace lantai {

namespace {

// Built on first use, so static initialisers elsewhere can call in at any time.
std::map<std::string, std::string>& values() {
  static std::map<std::string, std::string> v;
  return v;
}

void layFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read configuration file " + file);
  std::stringstream buf;
  buf << in.rdbuf();
  const std::optional<Json> doc = Json::parse(buf.str());
  if (!doc) throw std::runtime_error("Configuration file " + file + " is not valid JSON");
  if (!doc->isObject()) throw std::runtime_error("Configuration file " + file + " is not a JSON object");
  // Only the top level becomes keys; a nested object is one value holding its JSON text.
  for (const auto& [key, value] : doc->asObject())
    values()[key] = value.isString() ? value.asString() : value.dump();
}

bool isPrintableAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

}  // namespace

void AppConfig::load(const std::string& defaultsFile, const std::string& userFile,
                     const std::vector<std::pair<std::string, std::string>>& overrides) {
  // A second load starts from nothing, so keys gone from the files do not linger.
  values().clear();
  if (!defaultsFile.empty()) layFile(defaultsFile);
  // With the error code, a failed existence check counts as no user file instead of raising.
  std::error_code ec;
  if (!userFile.empty() && std::filesystem::exists(userFile, ec)) layFile(userFile);
  for (const auto& [k, v] : overrides) values()[k] = v;
  // The book cipher takes its key and initial vector from the first 12 characters.
  if (auto key = find("storeString"); key && !key->empty() && (key->size() < 12 || !isPrintableAscii(*key)))
    throw std::runtime_error("Configuration: storeString must be at least 12 ASCII characters");
}

std::string AppConfig::get(const std::string& key, const std::string& defaultValue) {
  auto it = values().find(key);
  return it == values().end() ? defaultValue : it->second;
}

// Unlike get, this tells a missing key from one set to empty text.
std::optional<std::string> AppConfig::find(const std::string& key) {
  auto it = values().find(key);
  if (it == values().end()) return std::nullopt;
  return it->second;
}

void AppConfig::set(const std::string& key, const std::string& value) {
  values()[key] = value;
}

void AppConfig::clear() {
  values().clear();
}

// "a=b=c" gives key "a" and value "b=c"; "a=" gives an empty value.
std::optional<std::pair<std::string, std::string>> AppConfig::parseAssignment(const std::string& text) {
  auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return std::nullopt;
  return std::make_pair(text.substr(0, eq), text.substr(eq + 1));
}

}  // namespace lantai
