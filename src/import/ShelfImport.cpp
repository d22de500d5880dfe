#include "import/ShelfImport.h"

#include <algorithm>

#include "base/AppConfig.h"
#include "base/Format.h"
#include "base/Log.h"
#include "import/ImportCommit.h"
#include "platform/Runtime.h"
#include "state/StaticData.h"

namespace lantai {

namespace {

// Before the loading screen has read the reading state (an import from the command line, an early drop),
// it is read here, so saving it keeps what is there.
void loadReadingState() {
  if (StaticData::booksPath.empty()) {
    StaticData::loadConfig();
    StaticData::loadPolicy();
  }
}

// The book goes first in the reading history, as if just read.
void putFirstOnShelf(const std::string& id) {
  auto& history = StaticData::readedBooks;
  history.erase(std::remove(history.begin(), history.end(), id), history.end());
  StaticData::lastBook = id;
  StaticData::saveConfig();  // puts the last book at the end of the history: the most recent
}

}  // namespace

std::string importSummary(const ImportResult& r) {
  return format("{0}, {1} chapters, {2}", r.title, r.chapters, r.encoding);
}

ImportRequest shelfImportRequest(const std::string& path, const std::string& id) {
  ImportRequest r;
  r.path = path;
  r.id = id;
  r.dataDir = Runtime::dataPath();
  r.key = AppConfig::get("storeString");
  r.fontName = AppConfig::get("font", "Noto Serif CJK TC");
  return r;
}

std::unique_ptr<NovelImport> startShelfImport(const std::string& path, const std::string& id) {
  loadReadingState();
  auto job = std::make_unique<NovelImport>(
      shelfImportRequest(path, id), [](const std::string& b) { return StaticData::isInternalBook(b); });
  job->afterPlaced = [path](const ImportResult& r) {
    putFirstOnShelf(r.id);
    Log::info("imported book {0} ({1}, {2} chapters, {3}) from {4}", r.id, r.title, r.chapters, r.encoding,
              files::shown(path));
  };
  return job;
}

ImportResult importToShelf(const std::string& path, const std::string& id) {
  const std::unique_ptr<NovelImport> job = startShelfImport(path, id);
  while (!job->step(std::chrono::hours(1))) {
  }
  return job->result();
}

void finishInterruptedShelfImports() {
  loadReadingState();
  finishInterruptedImports(StaticData::booksPath, [](const std::string& id) {
    // Off the shelf only if the reader never saw it there: a book read before keeps its place.
    auto& history = StaticData::readedBooks;
    if (std::find(history.begin(), history.end(), id) == history.end()) {
      history.push_back(id);
      StaticData::lastBook = id;
    }
    StaticData::saveConfig();
  });
}

}  // namespace lantai
