#include "import/ShelfImport.h"

#include <algorithm>

#include "base/AppConfig.h"
#include "base/Log.h"
#include "platform/Runtime.h"
#include "state/StaticData.h"

namespace lantai {

ImportResult importToShelf(const std::string& path, const std::string& id) {
  // Before the loading screen has read the reading state (an import from the command line, an early
  // drop), it is read here, so saving it keeps what is there.
  if (StaticData::booksPath.empty()) {
    StaticData::loadConfig();
    StaticData::loadPolicy();
  }
  ImportRequest r;
  r.path = path;
  r.id = id;
  r.dataDir = Runtime::dataPath();
  r.key = AppConfig::get("storeString");
  r.fontName = AppConfig::get("font", "Noto Serif CJK TC");
  const ImportResult result =
      importNovel(r, [](const std::string& b) { return StaticData::isInternalBook(b); });

  auto& history = StaticData::readedBooks;
  history.erase(std::remove(history.begin(), history.end(), result.id), history.end());
  StaticData::lastBook = result.id;
  StaticData::saveConfig();  // puts the last book at the end of the history: the most recent
  Log::info("imported book {0} ({1}, {2} chapters, {3}) from {4}", result.id, result.title, result.chapters,
            result.encoding, path);
  return result;
}

}  // namespace lantai
