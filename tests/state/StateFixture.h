#pragma once
// A clean StaticData, a settings store bound to a file in a fresh temporary folder and a runtime with a
// data folder there, for every test of the reading state.
#include <gtest/gtest.h>

#include <string>

#include "base/Files.h"
#include "platform/ResourceStore.h"
#include "platform/Runtime.h"
#include "platform/SettingsStore.h"
#include "state/StaticData.h"
#include "ui/Rector.h"

namespace lantai::test {

inline void resetStaticData() {
  StaticData::store = nullptr;
  StaticData::storeSate = BookStoreState::Books;
  StaticData::pageIndex = 0;
  StaticData::chapterIndex = 0;
  StaticData::chapterCount = 100;
  StaticData::fontSize = 30;
  StaticData::brightness = 8;
  StaticData::brightnessStored = false;
  StaticData::scheme = 0;
  StaticData::sideSpace = 0;
  StaticData::lineSpace = 0;
  StaticData::darkMode = false;
  StaticData::charOffset = -1;
  StaticData::punctuationRules = false;
  StaticData::verticalText = false;
  StaticData::firstRead = false;
  StaticData::adDisplayed = false;
  StaticData::bookName = "jpmch";
  StaticData::lastBook = "jpmch";
  StaticData::bookItem.reset();
  StaticData::policy.clear();
  StaticData::chapters.clear();
  StaticData::cnCharTable.clear();
  StaticData::lanTable.clear();
  StaticData::filters.clear();
  StaticData::knownFilters.clear();
  StaticData::readedBooks.clear();
  StaticData::bannerGoogleReady = false;
  StaticData::interstitialGoogleReady = false;
  StaticData::interstitialGoogleShowing = false;
  StaticData::encryptMark = "@vexlorn";
  StaticData::storeString.clear();
  StaticData::internalBooks = "jpmch;jpm;fsyy;jhy;rlws;lzzy1;lzzy2;lzzy3;lzzy4;sgyy";
  StaticData::booksPath.clear();
  StaticData::booksTpPath.clear();
  StaticData::booksExPath.clear();
  StaticData::booksExListFile.reset();
}

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDir = files::tempDirectory("lantai-state");
    resetStaticData();
    Runtime::reset();
    Runtime::setDataPath(mDir + "/data");
    Runtime::setScreenSize(800, 1280);
    Rector::xscale = 1;
    Rector::yscale = 1;
    SettingsStore::reset();
    SettingsStore::open(settingsFile());
    // Resources of the test's own making unless a test points elsewhere.
    files::createDirectories(mDir + "/res");
    ResourceStore::setRoot(mDir + "/res");
  }
  void TearDown() override {
    SettingsStore::reset();
    ResourceStore::setRoot("");
    Runtime::reset();
    resetStaticData();
    Rector::xscale = 1;
    Rector::yscale = 1;
    files::removeAll(mDir);
  }

  std::string settingsFile() const { return mDir + "/data/settings.json"; }
  void writeResource(const std::string& path, const std::string& text) {
    files::createDirectories(files::parentPath(mDir + "/res/" + path));
    files::writeText(mDir + "/res/" + path, text);
  }
  // The store as a restarted app sees it: everything from the file.
  void reopenStore() {
    SettingsStore::reset();
    SettingsStore::open(settingsFile());
  }

  std::string mDir;
};

}  // namespace lantai::test
