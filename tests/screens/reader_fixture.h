#pragma once
// The app's real screens on the headless host, with a book the test writes: the app starts, the shelf
// comes up, and the test opens its book as the shelf does (entry, record, chapter list, hand-over of the
// position) and switches to the reading screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Files.h"
#include "content/FileCompresser.h"
#include "lantai/Screens.h"
#include "platform/JavaBridge.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/SettingsStore.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "reader/AllPages.h"
#include "shell/BookStore.h"
#include "state/StateFixture.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai::test {

// n paragraphs of one ideograph each: exactly one line per paragraph, whatever the width.
inline std::string oneCharLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xE4\xB8\x80\n";  // 一
  return s;
}

struct TestBook {
  std::string id = "testbook";
  std::string title = "\xE6\xB8\xAC\xE8\xA9\xA6";  // 測試
  std::vector<std::string> chapters;               // chapter texts
  std::vector<std::string> titles;                 // chapter titles; 第n回 where none is given
  std::vector<int> missingChapters;                // chapters listed in chapters.txt without a file
};

class ReaderScreenTest : public ::testing::Test {
 protected:
  void TearDown() override {
    host.reset();
    BookStore::pageIndex = 0;
    BookStore::chapterIndex = 0;
    BookStore::charOffset = -1;
    if (!dir.empty()) files::removeAll(dir);
  }

  // Starts the app at the size and runs it until the shelf is up.
  void boot(int width, int height) {
    dir = files::tempDirectory("lantai-reader");
    restart(width, height);
  }

  // Quits the app and starts it again on the same data folder, as a restart of the program does.
  void restart(int width, int height) {
    host.reset();
    StaticData::reset();
    BookStore::pageIndex = 0;
    BookStore::chapterIndex = 0;
    host = std::make_unique<HeadlessHost>(width, height, dir + "/data");
    registerScreens();
    host->start();
    ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 60));
    w = static_cast<float>(width);
    h = static_cast<float>(height);
  }

  // Packs the book as a downloaded archive (enciphered with the configured key) and returns its entry.
  std::shared_ptr<BookEntry> writeBook(const TestBook& book) {
    const std::string src = dir + "/src/" + book.id;
    files::createDirectories(src + "/book");
    std::string list = book.title + "\n";
    for (size_t i = 0; i < book.chapters.size(); ++i) {
      list += (i < book.titles.size() ? book.titles[i]
                                      : "\xE7\xAC\xAC" + std::to_string(i + 1) + "\xE5\x9B\x9E") +
              "\n";  // 第n回
      const bool missing = std::find(book.missingChapters.begin(), book.missingChapters.end(),
                                     static_cast<int>(i)) != book.missingChapters.end();
      if (!missing) files::writeText(src + "/book/page_" + std::to_string(i + 1) + ".txt", book.chapters[i]);
    }
    files::writeText(src + "/chapters.txt", list);
    const std::string plain = dir + "/" + book.id + ".plain";
    FileCompresser::CompressAll(src, plain);
    const std::string pw = dir + "/" + book.id + ".pw";
    files::writeBytes(pw, StaticData::EncryptDES(files::readBytes(plain)));
    auto entry = std::make_shared<BookEntry>();
    entry->id = book.id;
    entry->existMode = BookExistMode::Downloaded;
    entry->pwPath = pw;
    return entry;
  }

  // Opens the book at the position as the shelf does and waits until the first page shows.
  void open(const TestBook& book, int chapter = 0, int page = 0, bool waitForPage = true) {
    auto entry = writeBook(book);
    StaticData::lastBook = entry->id;
    StaticData::bookItem = entry;
    StaticData::bookName = entry->id;
    StaticData::loadBookConfig();
    StaticData::loadBookChapterIndexs();
    BookStore::pageIndex = page;
    BookStore::chapterIndex = chapter;
    ScreenSwitch::load("Book");
    ASSERT_TRUE(runUntil([] { return Runtime::find<AllPages>() != nullptr; }, 5));
    if (waitForPage) {
      const int frames = static_cast<int>(book.chapters.size()) + 400;
      ASSERT_TRUE(runUntil([this] { return reader().loadingProgress() >= 100; }, frames));
    }
  }

  bool runUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      host->step();
    }
    return done();
  }

  AllPages& reader() { return *Runtime::find<AllPages>(); }
  BottomBar& bar() { return reader().bottomBar(); }
  IndexesPage& index() { return reader().indexesPage(); }

  // A tap at a platform pointer position (origin bottom-left, y up).
  void tapPointer(float px, float py) { host->tap(px, h - py); }
  // A tap at the centre of a screen rectangle.
  void tapRect(const Rect& r) { host->tap(r.x + r.width / 2, r.y + r.height / 2); }
  // Waits for the page-turn effect to end.
  void settle() {
    runUntil([this] { return reader().turnPageEfxState() == AllPages::TurnPageEfxState::None; }, 60);
  }
  // Shows the bar and lets it slide to rest.
  void showBar() {
    bar().setVisible(true);
    runUntil([this] { return bar().mState == BottomBar::State::Normal; }, 90);
  }
  std::vector<std::string> pluginCalls() {
    JavaBridge::waitUiThreadIdle();
    return JavaBridge::pluginCalls();
  }

  std::string dir;
  std::unique_ptr<HeadlessHost> host;
  float w = 0, h = 0;
};

inline TestBook bookOf(std::vector<int> lineCounts) {
  TestBook b;
  for (int n : lineCounts) b.chapters.push_back(oneCharLines(n));
  return b;
}

}  // namespace lantai::test
