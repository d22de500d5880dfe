#pragma once
// Shared set-up of the archive and loader tests: a fresh temporary folder, quiet logging, a clean
// StaticData with the test key string, an empty archive cache, and the settings and resource root put back
// afterwards.
#include <gtest/gtest.h>

#include <string>

#include "base/AppConfig.h"
#include "base/Files.h"
#include "base/Log.h"
#include "content/BookLoader.h"
#include "platform/ResourceStore.h"
#include "state/StaticData.h"

namespace lantai::test {

inline const std::string kBookKey = "LantaiTestKey2026";

class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDir = files::tempDirectory("lantai-content");
    Log::setEcho(false);
    mOldRoot = ResourceStore::root();
    StaticData::reset();
    StaticData::storeString = kBookKey;
    AppConfig::set("archiveSizeLimit", "");
    BookLoader::setCacheEnabled(true);
    BookLoader::clearCache();
  }
  void TearDown() override {
    BookLoader::clearCache();
    AppConfig::set("archiveSizeLimit", "");
    StaticData::reset();
    ResourceStore::setRoot(mOldRoot);
    Log::setEcho(true);
    files::removeAll(mDir);
  }

  std::string path(const std::string& rel) const { return mDir + "/" + rel; }
  void write(const std::string& rel, const std::string& text) {
    files::createDirectories(files::parentPath(path(rel)));
    files::writeText(path(rel), text);
  }

  std::string mDir;
  std::string mOldRoot;
};

inline std::string textOf(const Bytes& b) {
  return std::string(b.begin(), b.end());
}
inline Bytes bytesOf(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

}  // namespace lantai::test
