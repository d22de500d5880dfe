#include "platform/SettingsStore.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"

namespace lantai {

namespace fs = std::filesystem;

namespace {

struct State {
  std::string path;
  std::map<std::string, std::string> values;
  bool dirty = false;
  std::function<void(const std::string&)> hook;
};

State& st() {
  static State s;
  return s;
}

std::string timestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Moves an unreadable settings file out of the way, keeping it for inspection.
void moveAside(const std::string& path) {
  std::string aside = path + ".corrupt-" + timestamp();
  for (int n = 1; fs::exists(aside); ++n) aside = path + ".corrupt-" + timestamp() + "-" + std::to_string(n);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    Log::error("Settings file {0} does not parse and cannot be moved aside ({1}); starting empty", path,
               ec.message());
    return;
  }
  Log::error("Settings file {0} does not parse; moved to {1}, starting empty", path, aside);
}

// Temporary files of a save that never finished; the real file is intact, so they can go.
void removeStaleTemps(const std::string& path) {
  fs::path p(path);
  std::error_code ec;
  fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::string prefix = p.filename().string() + ".tmp-";
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0) fs::remove(it->path(), ec);
  }
}

}  // namespace

void SettingsStore::open(const std::string& path) {
  State& s = st();
  s.path = path;
  s.values.clear();
  s.dirty = false;
  removeStaleTemps(path);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  if (!in.good() && !in.eof()) {
    Log::error("Settings file {0} cannot be read; starting empty", path);
    return;
  }
  // Our reader refuses nesting deeper than it can write back; a deeply nested member (written by some
  // other program) used to overflow the stack on every start.
  const std::optional<Json> doc = Json::parse(buf.str());
  if (!doc || !doc->isObject()) {
    moveAside(path);
    return;
  }
  for (const auto& [key, value] : doc->asObject())
    s.values[key] = value.isString() ? value.asString() : value.dump();
}

const std::string& SettingsStore::path() {
  return st().path;
}

std::string SettingsStore::getString(const std::string& key, const std::string& defaultValue) {
  auto it = st().values.find(key);
  return it == st().values.end() ? defaultValue : it->second;
}

bool SettingsStore::hasKey(const std::string& key) {
  return st().values.count(key) > 0;
}

void SettingsStore::setString(const std::string& key, const std::string& value) {
  st().values[key] = value;
  st().dirty = true;
}

void SettingsStore::deleteAll() {
  st().values.clear();
  st().dirty = true;
}

void SettingsStore::flush() {
  State& s = st();
  if (s.path.empty()) return;
  std::error_code ec;
  if (!s.dirty && fs::exists(s.path, ec)) return;

  Json::Object doc;
  for (const auto& [k, v] : s.values) doc.emplace_back(k, v);
  // One member a line, text as UTF-8; invalid UTF-8 is replaced rather than failing the whole save.
  std::string text = Json(std::move(doc)).dump({.indent = 1, .keepUtf8 = true});
  text += '\n';

  fs::path target(s.path);
  fs::create_directories(target.has_parent_path() ? target.parent_path() : fs::path("."), ec);
  files::WriteOptions options{.durable = true, .mode = 0600};
  if (s.hook) options.beforeReplace = [&s] { s.hook("temp-written"); };
  files::writeText(s.path, text, options);
  s.dirty = false;
}

void SettingsStore::reset() {
  State& s = st();
  s.path.clear();
  s.values.clear();
  s.dirty = false;
  s.hook = nullptr;
}

void SettingsStore::setFlushHook(std::function<void(const std::string& stage)> hook) {
  st().hook = std::move(hook);
}

}  // namespace lantai
