#pragma once
// The whole app on the in-process headless host, for the shelf's screen tests and the download tests: a
// fresh data folder (or a given one, to restart the app on it), clean static state, and helpers that step
// frames until the shelf is ready and that find its controllers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/AppConfig.h"
#include "base/Files.h"
#include "base/Log.h"
#include "lantai/Screens.h"
#include "library/BookFixtures.h"
#include "library/BookImports.h"
#include "library/BookList.h"
#include "library/FiltersPage.h"
#include "library/StoreBottomBar.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/SettingsStore.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "reader/AllPages.h"
#include "shell/BookStore.h"
#include "shell/PrivacyPolicy.h"
#include "state/StateFixture.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai::test {

// What the build ships as the cipher key of its books (resources/config/lantai.json).
inline std::string shippedKey() {
  AppConfig::load(std::string(LANTAI_RESOURCES_DIR) + "/config/lantai.json", "", {});
  std::string key = AppConfig::get("storeString");
  AppConfig::clear();
  return key;
}

// Everything static that a new process would start with.
inline void resetAppStatics() {
  StaticData::reset();
  BookStore::pageIndex = 0;
  BookStore::chapterIndex = 0;
  BookStore::defaultFont = Font();
  Rector::xscale = 1;
  Rector::yscale = 1;
  UIStyles::scheme = Scheme();
}

class App {
 public:
  App(int width, int height, std::string dataDir,
      std::vector<std::pair<std::string, std::string>> overrides = {})
      : mDataDir(std::move(dataDir)) {
    resetAppStatics();
    ScreenRegistry::clear();
    registerScreens();
    LaunchOptions o;
    o.headless = true;
    o.width = width;
    o.height = height;
    o.dataDir = mDataDir;
    o.language = "ChineseTraditional";
    o.overrides = std::move(overrides);
    Log::setEcho(false);
    mHost = std::make_unique<HeadlessHost>(o);
    mHost->start();
  }
  ~App() {
    mHost.reset();
    ScreenRegistry::clear();
    resetAppStatics();
    Log::setEcho(true);
  }

  HeadlessHost& host() { return *mHost; }
  const std::string& dataDir() const { return mDataDir; }

  static BookList* shelf() { return Runtime::find<BookList>(); }
  static BookStore* store() { return Runtime::find<BookStore>(); }

  // Steps frames until the condition holds, at most maxFrames; true when it holds.
  bool stepUntil(const std::function<bool()>& done, int maxFrames = 300) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      mHost->step();
    }
    return done();
  }

  // The shelf is up, its list built and the bar at rest.
  bool waitForShelf(int maxFrames = 300) {
    return stepUntil(
        [] {
          BookList* s = shelf();
          return s && s->bottomBar() && !s->externalBookDownloading() && !s->listBuilding() &&
                 s->bottomBar()->state() == StoreBottomBar::State::Normal && !s->loadingTask();
        },
        maxFrames);
  }

  // Every dropped file is imported (they are a slice of every frame) and the shelf is at rest again.
  bool waitForImports(int maxFrames = 900) {
    if (!stepUntil([] { return !BookImports::busy(); }, maxFrames)) return false;
    mHost->step();  // the switch that shows the book is carried out at the end of a frame
    return waitForShelf();
  }

  // The reading screen is up and shows its first page.
  bool waitForReader(int maxFrames = 900) {
    return stepUntil(
        [] {
          AllPages* reader = Runtime::find<AllPages>();
          return reader && !shelf() && reader->loadingProgress() >= 100;
        },
        maxFrames);
  }

  std::vector<std::string> shownIds() const {
    std::vector<std::string> ids;
    if (BookList* s = shelf())
      for (const auto& e : s->currentBookItems()) ids.push_back(e->id);
    return ids;
  }

  // Screen position of the middle of shown row k's cover.
  static Vec2 coverCentre(size_t k) {
    BookList* s = shelf();
    const auto& e = s->currentBookItems().at(k);
    const Rect& c = s->conentRect();
    const float coverWidth = e->rect.height * 80 / 128;
    return {c.x + e->rect.x + coverWidth / 2, c.y + e->rect.y + s->indexOffsetY() + e->rect.height / 2};
  }

  void tapCover(size_t k) {
    const Vec2 p = coverCentre(k);
    mHost->tap(p.x, p.y);
  }
  void tapBar(const Rect& icon) { mHost->tap(icon.x + icon.width / 2, icon.y + icon.height / 2); }
  void tapHome() { tapBar(shelf()->bottomBar()->homeRect()); }
  void tapCatalog() { tapBar(shelf()->bottomBar()->catalogRect()); }
  void tapResume() { tapBar(shelf()->bottomBar()->resumeRect()); }

 private:
  std::string mDataDir;
  std::unique_ptr<HeadlessHost> mHost;
};

// Settings written before the app starts, as an earlier run would have left them.
inline void writeSettings(const std::string& dataDir,
                          const std::vector<std::pair<std::string, std::string>>& kv) {
  files::createDirectories(dataDir);
  SettingsStore::reset();
  SettingsStore::open(dataDir + "/settings.json");
  for (const auto& [k, v] : kv) SettingsStore::setString(k, v);
  SettingsStore::flush();
  SettingsStore::reset();
}

// Downloaded books in the data folder, as finished downloads leave them.
inline void writeDownloadedBooks(const std::string& dataDir, const std::vector<BookSpec>& books) {
  const std::string key = shippedKey();
  const std::string temp = dataDir + "/books/temp";
  files::createDirectories(temp);
  for (const auto& b : books)
    files::writeBytes(temp + "/" + b.id + ".pw", bookArchive(dataDir + "/work", b, key));
  files::removeAll(dataDir + "/work");
}

class ShelfTest : public ::testing::Test {
 protected:
  void SetUp() override { mDir = files::tempDirectory("lantai-shelf"); }
  void TearDown() override {
    mApp.reset();
    BookList::buildFrameBudget = BookList::kDefaultBuildFrameBudget;
    files::removeAll(mDir);
  }
  App& start(int width = 800, int height = 1280,
             std::vector<std::pair<std::string, std::string>> overrides = {}) {
    mApp.reset();
    mApp = std::make_unique<App>(width, height, mDir + "/data", std::move(overrides));
    return *mApp;
  }
  std::string dataDir() const { return mDir + "/data"; }

  std::string mDir;
  std::unique_ptr<App> mApp;
};

}  // namespace lantai::test
