// The settings store's durable file, the packaged resources lookup and the app configuration layers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/AppConfig.h"
#include "base/Files.h"
#include "base/Log.h"
#include "platform/AsyncOperation.h"
#include "platform/ResourceStore.h"
#include "platform/SettingsStore.h"

namespace lantai {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the exact bytes for comparison. A missing file and an empty one both give an
// empty string, so existence needs its own check.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any earlier content. The stream closes on return, so the text can be read back at once.
void spit(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Sorted because directory iteration has no fixed order.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// SettingsStore is one store for the whole process. It is reset around each test, and before the
// directory is removed, so it does not stay open on a file that is gone.
class RuntimeSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    dir = files::tempDirectory("lantai-settings");
    path = dir + "/settings.json";
    SettingsStore::reset();
  }
  void TearDown() override {
    SettingsStore::reset();
    files::removeAll(dir);
    Log::setEcho(true);
  }
  // A saved file with one value.
  void saveOld() {
    // Leaves the store open with "old" both in memory and on disk, so a test can change the value
    // and watch what happens to the file.
    SettingsStore::open(path);
    SettingsStore::setString("readedBooks", "old");
    SettingsStore::flush();
  }
  std::string dir, path;
};

TEST_F(RuntimeSettings, ValuesSurviveReopeningWithAnyText) {
  SettingsStore::open(path);
  EXPECT_EQ(SettingsStore::getString("missing", "fallback"), "fallback");
  EXPECT_EQ(SettingsStore::getString("missing"), "");
  // A value that is JSON text itself, with an escape in it: it must come back character for
  // character and not be decoded on the way.
  const std::string record = "{\"pageIndex\":3,\"title\":\"\\u4e09\"}";
  SettingsStore::setString("sgyy", record);
  SettingsStore::setString("policy", "隱私權政策\nline two \"quoted\"");
  SettingsStore::setString("empty", "");
  SettingsStore::flush();
  // Drops what is in memory, so the values checked below can only have come from the file.
  SettingsStore::reset();
  SettingsStore::open(path);
  EXPECT_EQ(SettingsStore::getString("sgyy"), record);
  EXPECT_EQ(SettingsStore::getString("policy"), "隱私權政策\nline two \"quoted\"");
  // getString would return "" for a missing key as well, so only hasKey shows that an empty value
  // was stored.
  EXPECT_TRUE(SettingsStore::hasKey("empty"));
  SettingsStore::deleteAll();
  SettingsStore::flush();
  SettingsStore::reset();
  SettingsStore::open(path);
  EXPECT_FALSE(SettingsStore::hasKey("sgyy"));
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"settings.json"}));
}

// The file is a stored format: the bytes of one save, members in key order, one a line, text as UTF-8.
TEST_F(RuntimeSettings, FileTextOfASave) {
  SettingsStore::open(path);
  SettingsStore::flush();
  EXPECT_EQ(slurp(path), "{}\n");
  SettingsStore::setString("sgyy", "{\"pageIndex\":3}");
  SettingsStore::setString("policy", "隱私 \"一\"\n\t\x01");
  SettingsStore::setString("empty", "");
  // E6 9B begins a three-byte UTF-8 character that "b" cuts short, and FF occurs in no valid
  // UTF-8; each becomes one U+FFFD. The literal is split because \x9Bb would be read as one longer
  // hex escape.
  SettingsStore::setString("bad",
                           "a\xE6\x9B"
                           "b\xFF");
  SettingsStore::flush();
  // The values were set in the order sgyy, policy, empty, bad and are written sorted by key, so
  // the order of the calls does not reach the file.
  EXPECT_EQ(slurp(path),
            "{\n"
            " \"bad\": \"a\uFFFDb\uFFFD\",\n"
            " \"empty\": \"\",\n"
            " \"policy\": \"隱私 \\\"一\\\"\\n\\t\\u0001\",\n"
            " \"sgyy\": \"{\\\"pageIndex\\\":3}\"\n"
            "}\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask leaves only the permission bits: read and write for the owner, nothing for the group
  // or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the settings are the user's own";
}

TEST_F(RuntimeSettings, ProcessKilledBetweenTempWriteAndRenameLeavesThePreviousFile) {
  saveOld();
  const std::string before = slurp(path);
  // The child gets its own copy of the store, so its "new" never reaches the parent's memory, and
  // the two share only the files.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SettingsStore::setString("readedBooks", "new");
    SettingsStore::setFlushHook([](const std::string& stage) {
      // At this stage the temporary file is complete but has not replaced the real one. SIGKILL
      // cannot be caught, so no cleanup runs in the child.
      if (stage == "temp-written") ::raise(SIGKILL);
    });
    // An exception must not leave this block, or the child would go on running the parent's tests.
    try {
      SettingsStore::flush();
    } catch (...) {
    }
    ::_exit(0);  // not reached when the hook fires
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Proves that the hook fired: a child that got through the save would have exited normally.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(slurp(path), before);
  // The half-done save left its complete temporary file behind; opening the store cleans it up.
  EXPECT_EQ(namesIn(dir).size(), 2u);
  // The parent's memory holds "old" as well, so it is emptied to make the value come from the
  // file.
  SettingsStore::reset();
  SettingsStore::open(path);
  EXPECT_EQ(SettingsStore::getString("readedBooks"), "old");
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"settings.json"}));
}

TEST_F(RuntimeSettings, FailedSaveRaisesAndKeepsThePreviousFile) {
  saveOld();
  const std::string before = slurp(path);
  SettingsStore::setString("readedBooks", "new");
  // Throws whatever the stage, so the save fails the first time it calls the hook.
  SettingsStore::setFlushHook([](const std::string&) { throw FileError("disk full"); });
  EXPECT_THROW(SettingsStore::flush(), FileError);
  EXPECT_EQ(slurp(path), before);
  // Unlike after a kill, a save that fails with an exception leaves no temporary file behind.
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"settings.json"}));
  // The value is still in memory and a later save writes it.
  SettingsStore::setFlushHook(nullptr);
  SettingsStore::flush();
  SettingsStore::reset();
  SettingsStore::open(path);
  EXPECT_EQ(SettingsStore::getString("readedBooks"), "new");
}

TEST_F(RuntimeSettings, UnparsableFileIsMovedAsideWithAnErrorAndTheStoreStartsEmpty) {
  // A member nested 100 000 deep overflowed the stack on reading, on every start.
  const std::string deep = "{\"readedBooks\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  // A string cut off in the middle, an empty file, valid JSON that is not an object, bytes that
  // are not UTF-8, and the deep nesting. All must end the same way, without an exception from
  // open().
  for (const std::string& bad : {std::string("{\"readedBooks\": \"sgy"), std::string(""),
                                 std::string("[1, 2]"), std::string("\xff\xfe garbage"), deep}) {
    // Shortened because the nested case is over 200000 characters long.
    SCOPED_TRACE(bad.substr(0, 40));
    // An empty directory for each case, so that the single name found below is the file moved
    // aside.
    fs::remove_all(dir);
    fs::create_directories(dir);
    spit(path, bad);
    // Created anew in each round, so the expected count of one line covers this case alone.
    Log::Capture capture;
    SettingsStore::reset();
    SettingsStore::open(path);
    EXPECT_FALSE(SettingsStore::hasKey("readedBooks"));
    EXPECT_FALSE(fs::exists(path));
    auto names = namesIn(dir);
    ASSERT_EQ(names.size(), 1u);
    // rfind with position 0 is a test for a prefix; what follows it in the name is left open.
    EXPECT_EQ(names[0].rfind("settings.json.corrupt-", 0), 0u) << names[0];
    EXPECT_EQ(slurp(dir + "/" + names[0]), bad);  // kept as it was
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, Log::Level::Error);
    EXPECT_NE(capture.lines()[0].text.find("does not parse"), std::string::npos);
    // The message gives the new name, so the user can find the old settings.
    EXPECT_NE(capture.lines()[0].text.find(names[0]), std::string::npos);
    // The next save writes a fresh file next to the kept one.
    SettingsStore::setString("k", "v");
    SettingsStore::flush();
    EXPECT_EQ(namesIn(dir).size(), 2u);
  }
}

// Builds a small resource tree on disk. ResourceStore keeps its root and its images in static
// state, so TearDown resets it before the files go.
class RuntimeResources : public ::testing::Test {
 protected:
  void SetUp() override {
    root = files::tempDirectory("lantai-res");
    fs::create_directories(root + "/books");
    fs::create_directories(root + "/ui");
    // Starts with a UTF-8 byte order mark, which the loaded text is expected to be without.
    spit(root + "/books/list.txt",
         "\xEF\xBB\xBF"
         "sgyy;hlm");
    // Shares its name with the .txt file and differs only in the extension, so the lookup has to
    // choose.
    spit(root + "/books/list.png", "not the text");
    spit(root + "/books/sgyy.pw", "archive");
    // The length is given because the text begins with a zero byte and would otherwise count as
    // empty.
    spit(root + "/common.bytes", std::string("\0\1\2", 3));
    Image img = Image::create(2, 2);
    img.setPixel(0, 0, Color::red());
    img.savePng(root + "/ui/mask.png");
    // A real file, so a lookup that climbs out of the tree and comes back to it is refused for its
    // path and not because nothing is there.
    spit(root + "/secret.txt", "outside");
    fs::create_directories(root + "/inner");
    // The root is given with ".." in it, so it has to be resolved before paths can be compared
    // with it; the inner folder exists for that.
    ResourceStore::setRoot(root + "/inner/..");
  }
  void TearDown() override {
    ResourceStore::reset();
    files::removeAll(root);
  }
  std::string root;
};

TEST_F(RuntimeResources, PathsWithoutExtensionFindTheFirstExtensionInOrder) {
  EXPECT_EQ(ResourceStore::loadText("books/list"),
            std::optional<std::string>("sgyy;hlm"));  // .txt before .png
  EXPECT_EQ(ResourceStore::loadBytes("books/sgyy"),
            std::optional<Bytes>(Bytes{'a', 'r', 'c', 'h', 'i', 'v', 'e'}));
  EXPECT_EQ(ResourceStore::loadBytes("common"), std::optional<Bytes>(Bytes{0, 1, 2}));
  EXPECT_FALSE(ResourceStore::loadText("books/none"));
  EXPECT_FALSE(ResourceStore::locate("books"));  // a folder is no resource
  // Names are given without their extension, so the full file name finds nothing although the file
  // exists.
  EXPECT_FALSE(ResourceStore::locate("books/sgyy.pw"));
  // Nothing outside the resources tree is reachable.
  EXPECT_FALSE(ResourceStore::loadText("inner/../../" + fs::path(root).filename().string() + "/secret"));
  EXPECT_FALSE(ResourceStore::loadText("/etc/hostname"));
}

TEST_F(RuntimeResources, ImagesAreSharedAndUnloadUnusedDropsOnlyUnreferencedOnes) {
  Image a = ResourceStore::loadImage("ui/mask");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.width(), 2);
  EXPECT_EQ(a.pixel(0, 0), Color::red());
  // The second load returns the image already in the cache and does not decode the file again.
  EXPECT_TRUE(ResourceStore::loadImage("ui/mask").sameAs(a));
  // A missing image gives an empty one without an exception, so callers have to check empty().
  EXPECT_TRUE(ResourceStore::loadImage("ui/none").empty());
  EXPECT_TRUE(ResourceStore::loadImage("books/sgyy").empty());  // not an image
  // Only a request: the images are dropped in endOfFrame(), which also completes the operation.
  auto op = ResourceStore::unloadUnused();
  EXPECT_FALSE(op->isDone());
  ResourceStore::endOfFrame();
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(ResourceStore::cachedImageCount(), 1u);  // still held by `a`
  // Gives up the last handle outside the cache, so the next unload may drop the image.
  a = Image();
  ResourceStore::unloadUnused();
  ResourceStore::endOfFrame();
  EXPECT_EQ(ResourceStore::cachedImageCount(), 0u);
}

class RuntimeConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = files::tempDirectory("lantai-config");
    AppConfig::clear();
  }
  void TearDown() override {
    AppConfig::clear();
    files::removeAll(dir);
  }
  std::string dir;
};

TEST_F(RuntimeConfig, ShippedDefaultsHaveEveryKey) {
  // Reads the real configuration from the path the build passes in. With no user file and no
  // pairs, the values can come from nowhere else.
  AppConfig::load(std::string(LANTAI_RESOURCES_DIR) + "/config/lantai.json", "", {});
  for (const char* key : {"font", "storeString", "bookServerUrl", "policyServerUrl", "rewardAdsID",
                          "appOpenAdsID", "interstitialAdsID", "bannerAdsID", "language", "systemBrightness",
                          "archiveSizeLimit", "catalogueSizeLimit"})
    EXPECT_TRUE(AppConfig::find(key)) << key;
  EXPECT_EQ(AppConfig::get("font"), "Noto Serif CJK TC");
  EXPECT_EQ(AppConfig::get("storeString"), "LantaiBookKey2026");
  EXPECT_EQ(AppConfig::get("systemBrightness"), "128");
  EXPECT_EQ(AppConfig::get("bookServerUrl"), "");
  for (const char* key : {"rewardAdsID", "appOpenAdsID", "interstitialAdsID", "bannerAdsID"}) {
    std::string id = AppConfig::get(key);
    // The prefix has 11 characters, so with 16, the slash and 10 more an id is 38 long.
    EXPECT_EQ(id.size(), std::string("ca-app-pub-").size() + 16 + 1 + 10) << id;
    EXPECT_EQ(id.rfind("ca-app-pub-0000000000000000/", 0), 0u) << id;
  }
}

TEST_F(RuntimeConfig, UserFileOverDefaultsAndSetPairsOverBoth) {
  spit(dir + "/defaults.json", R"({"font": "A", "language": "", "systemBrightness": "128", "n": 5})");
  spit(dir + "/user.json", R"({"font": "B", "systemBrightness": 200, "extra": {"x": true}})");
  // Later layers win key by key: font goes from A to B to C, language is set by the pair alone,
  // and systemBrightness stops at the user file's 200 because no pair names it.
  AppConfig::load(dir + "/defaults.json", dir + "/user.json",
                  {{"font", "C"}, {"language", "ChineseSimplified"}});
  EXPECT_EQ(AppConfig::get("font"), "C");
  EXPECT_EQ(AppConfig::get("language"), "ChineseSimplified");
  EXPECT_EQ(AppConfig::get("systemBrightness"), "200");  // a number is taken in its JSON text form
  EXPECT_EQ(AppConfig::get("n"), "5");
  // An object is kept as compact JSON text, so the space after the colon in the file is gone.
  EXPECT_EQ(AppConfig::get("extra"), R"({"x":true})");
  EXPECT_EQ(AppConfig::get("absent", "d"), "d");
  // A user file that does not exist is skipped.
  AppConfig::load(dir + "/defaults.json", dir + "/nope.json", {});
  // Neither B from the user file nor C from the pairs is left: each load starts afresh and does
  // not build on the one before.
  EXPECT_EQ(AppConfig::get("font"), "A");
}

TEST_F(RuntimeConfig, BadFilesAndBadKeysAreErrorsThatNameTheProblem) {
  spit(dir + "/bad.json", "{\"font\": ");
  spit(dir + "/array.json", "[]");
  spit(dir + "/ok.json", "{}");
  // The message only has to contain the given part: the path of a file that cannot be read or
  // parsed, or the key whose value is refused.
  struct Case {
    std::string defaults;
    std::vector<std::pair<std::string, std::string>> overrides;
    std::string message;
  } cases[] = {
      {dir + "/bad.json", {}, dir + "/bad.json"},
      {dir + "/array.json", {}, "not a JSON object"},
      {dir + "/missing.json", {}, dir + "/missing.json"},
      {dir + "/ok.json", {{"storeString", "short"}}, "storeString"},
      {dir + "/ok.json", {{"storeString", "密鑰密鑰密鑰密鑰"}}, "storeString"},
  };
  for (const auto& c : cases) {
    try {
      AppConfig::load(c.defaults, "", c.overrides);
      // Reached only when load() did not throw. It records the failure and lets the other cases
      // run.
      ADD_FAILURE() << "no error for " << c.defaults;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(RuntimeConfig, ParseAssignmentSplitsAtTheFirstEquals) {
  using P = std::optional<std::pair<std::string, std::string>>;
  EXPECT_EQ(AppConfig::parseAssignment("font=Noto"), P({"font", "Noto"}));
  // Only the first equals sign separates; the one in the query stays part of the value.
  EXPECT_EQ(AppConfig::parseAssignment("url=http://x/?a=b"), P({"url", "http://x/?a=b"}));
  EXPECT_EQ(AppConfig::parseAssignment("empty="), P({"empty", ""}));
  // An empty value is accepted but an empty key is not, and a text without an equals sign is no
  // assignment either.
  EXPECT_EQ(AppConfig::parseAssignment("=v"), std::nullopt);
  EXPECT_EQ(AppConfig::parseAssignment("novalue"), std::nullopt);
}

}  // namespace
}  // namespace lantai
