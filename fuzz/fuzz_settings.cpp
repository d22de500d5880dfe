// The settings reader on hostile bytes: a settings file that is damaged, or written by another program,
// must load (or be moved aside) without a crash, and what the reading state then saves must read back
// the same. The same bytes go through the JSON reader alone, whose output must read back as itself.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "platform/Runtime.h"
#include "platform/SettingsStore.h"
#include "state/StaticData.h"

namespace {

// A value no settings file can hold (JSON strings have no raw control characters).
const std::string kAbsent = "\x01 absent";

struct Workspace {
  std::string root;
  std::string file;
  Workspace() {
    lantai::Log::setEcho(false);
    root = lantai::files::tempDirectory("fuzz-settings");
    file = root + "/settings.json";
    lantai::Runtime::setDataPath(root);
  }
};

Workspace& ws() {
  static Workspace w;
  return w;
}

struct Snapshot {
  std::vector<std::string> readedBooks, filters;
  std::string lastBook, policy;
  int32_t pageIndex, chapterIndex, fontSize, brightness, scheme;
  float sideSpace, lineSpace;

  static Snapshot take() {
    using lantai::StaticData;
    return {StaticData::readedBooks, StaticData::filters,      StaticData::lastBook, StaticData::policy,
            StaticData::pageIndex,   StaticData::chapterIndex, StaticData::fontSize, StaticData::brightness,
            StaticData::scheme,      StaticData::sideSpace,    StaticData::lineSpace};
  }
  // JSON has no infinities: a float that overflowed on reading is stored as null and reads as 0.
  static bool sameFloat(float a, float b) {
    return a == b || (!std::isfinite(a) && b == 0) || (!std::isfinite(b) && a == 0);
  }
  bool operator==(const Snapshot& o) const {
    return readedBooks == o.readedBooks && filters == o.filters && lastBook == o.lastBook &&
           policy == o.policy && pageIndex == o.pageIndex && chapterIndex == o.chapterIndex &&
           fontSize == o.fontSize && brightness == o.brightness && scheme == o.scheme &&
           sameFloat(sideSpace, o.sideSpace) && sameFloat(lineSpace, o.lineSpace);
  }
};

void loadAll(const std::string& book) {
  using lantai::StaticData;
  StaticData::loadConfig();
  StaticData::loadPolicy();
  StaticData::bookName = book;
  StaticData::loadBookConfig();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lantai;
  Workspace& w = ws();
  const std::string text(reinterpret_cast<const char*>(data), size);

  // The JSON reader: what it writes of a value reads back as the same text.
  const std::optional<Json> value = Json::parse(text);
  if (value) {
    const std::string once = value->dump();
    const std::optional<Json> again = Json::parse(once);
    if (!again || again->dump() != once) std::abort();
  }

  // The settings file: the store, the global state and the record of the last book read.
  files::removeAll(w.root);
  files::createDirectories(w.root);
  files::writeText(w.file, text);
  SettingsStore::open(w.file);
  std::vector<std::pair<std::string, std::string>> stored;
  if (value && value->isObject())
    for (const auto& [key, member] : value->asObject())
      if (stored.size() < 64) stored.emplace_back(key, SettingsStore::getString(key, kAbsent));
  loadAll("jpmch");
  if (StaticData::readedBooks.empty() || StaticData::lastBook != StaticData::readedBooks.back()) std::abort();
  // The shelf opens a book of the history only under an id that is safe as a store key.
  const std::string book = StaticData::isSafeBookId(StaticData::lastBook) ? StaticData::lastBook : "jpmch";
  loadAll(book);

  // Saved and read again, everything is as it was saved, and every other key kept its value.
  StaticData::saveConfig();
  StaticData::saveBookConfig();
  const Snapshot saved = Snapshot::take();
  SettingsStore::open(w.file);
  loadAll(book);
  if (!(Snapshot::take() == saved)) std::abort();
  for (const auto& [key, before] : stored) {
    if (key == "readedBooks" || key == "filters" || key == "policy" || key == book) continue;
    if (SettingsStore::getString(key, kAbsent) != before) std::abort();
  }
  SettingsStore::reset();
  return 0;
}
