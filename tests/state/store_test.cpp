// The reading state in the real settings store: first-run defaults, the history order, the stored JSON
// texts, the book record's typed members and what survives a restart of the app.
#include <gtest/gtest.h>

#include "StateFixture.h"
#include "base/AppConfig.h"
#include "base/Json.h"
#include "base/Log.h"

namespace lantai::test {
namespace {

// Runs the reading state against a real settings file in a temporary folder. StaticData's static
// fields are saved by saveConfig for the global keys and by saveBookConfig for the record stored
// under the current book's id; loadConfig, loadPolicy and loadBookConfig read them back. Tests of
// persistence save, reopen the store so that values come from the file, overwrite the fields in
// memory and then load. The rest cover damaged values, defaults and removal.
class StoreTest : public StateTest {};

TEST_F(StoreTest, FieldDefaultsBeforeAnythingRuns) {
  // Nothing is loaded here: these are the values that the fixture's reset leaves behind.
  EXPECT_EQ(StaticData::store, nullptr);
  EXPECT_EQ(StaticData::storeSate, BookStoreState::Books);
  EXPECT_EQ(StaticData::chapterCount, 100);
  EXPECT_EQ(StaticData::fontSize, 30);
  EXPECT_EQ(StaticData::brightness, 8);
  EXPECT_EQ(StaticData::bookName, "jpmch");
  EXPECT_EQ(StaticData::encryptMark, "@vexlorn");
  EXPECT_FALSE(StaticData::booksExListFile.has_value());
  StaticData::interstitialGoogleShowing = true;
  EXPECT_TRUE(StaticData::fullscreenAdsShowing());
  Runtime::setDevelopmentBuild(false);
  EXPECT_FALSE(StaticData::isDebug());
  Runtime::setDevelopmentBuild(true);
  EXPECT_TRUE(StaticData::isDebug());
}

TEST_F(StoreTest, FirstRunWithAnEmptyStore) {
  writeResource("books/list.txt", "jpmch;sgyy\n");
  StaticData::loadConfig();
  // The three folders are derived from the data path that the fixture sets; the list text comes
  // from the resources and loses its final line break.
  EXPECT_EQ(StaticData::booksPath, mDir + "/data/books");
  EXPECT_EQ(StaticData::booksTpPath, mDir + "/data/books/temp");
  EXPECT_EQ(StaticData::booksExPath, mDir + "/data/books/external");
  EXPECT_FALSE(files::exists(StaticData::booksPath)) << "loading creates no folder";
  EXPECT_EQ(StaticData::internalBooks, "jpmch;sgyy");
  // An empty history is filled with the default book, so lastBook always has an entry to come
  // from.
  EXPECT_EQ(StaticData::readedBooks, std::vector<std::string>{"jpmch"});
  EXPECT_EQ(StaticData::lastBook, "jpmch");
  EXPECT_TRUE(StaticData::filters.empty());
  // The policy has its own loader. With none stored, firstRead becomes true.
  StaticData::loadPolicy();
  EXPECT_EQ(StaticData::policy, "");
  EXPECT_TRUE(StaticData::firstRead);

  StaticData::saveConfig();
  reopenStore();
  // The fallback "absent" tells a missing key from a stored empty value. The policy is written
  // even when it is empty, hence the hasKey check below.
  EXPECT_EQ(SettingsStore::getString("readedBooks", "absent"), R"(["jpmch"])");
  EXPECT_EQ(SettingsStore::getString("filters", "absent"), "[]");
  EXPECT_TRUE(SettingsStore::hasKey("policy"));
  EXPECT_EQ(SettingsStore::getString("policy", "absent"), "");
}

TEST_F(StoreTest, MissingBookListFallsBackToThePackagedDefault) {
  // The fixture's resource folder is empty, so no list can be read. The value left in memory must
  // give way to the default and not survive the load.
  StaticData::internalBooks = "something;else";
  StaticData::loadConfig();
  EXPECT_EQ(StaticData::internalBooks, "jpmch;jpm;fsyy;jhy;rlws;lzzy1;lzzy2;lzzy3;lzzy4;sgyy");
}

// Saving removes the first occurrence of lastBook and appends it, so the most recent book stands
// last. For {"jpmch", "jpm"} with lastBook "jpmch" this leaves {"jpm"} and then gives {"jpm",
// "jpmch"}.
TEST_F(StoreTest, HistoryOrderAfterSaves) {
  struct Case {
    std::vector<std::string> history;
    std::string lastBook;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"jpmch", "jpm"}, "jpmch", {"jpm", "jpmch"}},
      {{"jpmch", "jpm"}, "fsyy", {"jpmch", "jpm", "fsyy"}},
      {{"jpmch", "jpm"}, "jpm", {"jpmch", "jpm"}},
      // Only the first occurrence is removed.
      {{"sgyy", "jpm", "sgyy"}, "sgyy", {"jpm", "sgyy", "sgyy"}},
  };
  for (const Case& c : cases) {
    StaticData::readedBooks = c.history;
    StaticData::lastBook = c.lastBook;
    StaticData::saveConfig();
    // saveConfig reorders the list in memory too, not just the stored text.
    EXPECT_EQ(StaticData::readedBooks, c.expected) << c.lastBook;
    // What a restart reads back.
    reopenStore();
    // A value that is in no case, so a load that kept the old list would be noticed.
    StaticData::readedBooks = {"stale"};
    StaticData::loadConfig();
    EXPECT_EQ(StaticData::readedBooks, c.expected) << c.lastBook;
    // lastBook has no key of its own in these checks: after a load it is the last entry of the
    // history.
    EXPECT_EQ(StaticData::lastBook, c.expected.back());
  }
}

TEST_F(StoreTest, StoredTextsOfFiltersPolicyAndHistory) {
  StaticData::filters = {"歷史演義", "神魔", "a\"b\\c"};
  StaticData::policy = "隱私政策\n第一條";
  StaticData::readedBooks = {"jpmch"};
  StaticData::lastBook = "sgyy";
  StaticData::saveConfig();
  reopenStore();
  EXPECT_EQ(SettingsStore::getString("filters"), R"(["\u6b77\u53f2\u6f14\u7fa9","\u795e\u9b54","a\"b\\c"])");
  // "sgyy" was not in the history and is added by the save.
  EXPECT_EQ(SettingsStore::getString("readedBooks"), R"(["jpmch","sgyy"])");
  // The policy is stored as the text itself, not as JSON.
  EXPECT_EQ(SettingsStore::getString("policy"), "隱私政策\n第一條");

  StaticData::filters.clear();
  StaticData::loadConfig();
  EXPECT_EQ(StaticData::filters, (std::vector<std::string>{"歷史演義", "神魔", "a\"b\\c"}));
  StaticData::loadPolicy();
  EXPECT_EQ(StaticData::policy, "隱私政策\n第一條");
  // A stored policy that is not empty turns firstRead off.
  EXPECT_FALSE(StaticData::firstRead);
}

TEST_F(StoreTest, DamagedGlobalKeysCountAsEmptyArrays) {
  // Some of these do not parse, and others are valid JSON of the wrong kind, such as an object or
  // a bare string. "[] []" fails because of what follows the first array.
  const char* bad[] = {"", "not json", "{\"a\":1}", "\"jpm\"", "[1,2", "[] []"};
  for (const char* text : bad) {
    SettingsStore::setString("readedBooks", text);
    SettingsStore::setString("filters", text);
    // Left over from before, so that a load which merely skips a damaged key would be caught.
    StaticData::filters = {"old"};
    StaticData::loadConfig();
    EXPECT_EQ(StaticData::readedBooks, std::vector<std::string>{"jpmch"}) << text;
    EXPECT_EQ(StaticData::lastBook, "jpmch") << text;
    EXPECT_TRUE(StaticData::filters.empty()) << text;
  }
  // Elements that are not strings are left out; the strings keep their order.
  SettingsStore::setString("readedBooks", R"(["jpm", 3, null, "sgyy"])");
  StaticData::loadConfig();
  EXPECT_EQ(StaticData::readedBooks, (std::vector<std::string>{"jpm", "sgyy"}));
  EXPECT_EQ(StaticData::lastBook, "sgyy");
}

TEST_F(StoreTest, HistoryIdsThatCannotNameABookAreDroppedWithAMessage) {
  // Opened, such an id's record would be read from and saved over the global state of that key.
  SettingsStore::setString("readedBooks", R"(["jpm", "filters", "../x", "policy", "sgyy", "knownFilters"])");
  Log::Capture log;
  StaticData::loadConfig();
  EXPECT_EQ(StaticData::readedBooks, (std::vector<std::string>{"jpm", "sgyy"}));
  // Taken after the dropping, since the last stored entry is "knownFilters".
  EXPECT_EQ(StaticData::lastBook, "sgyy");
  EXPECT_TRUE(log.contains("reading history entry \"filters\" dropped: not a book id"));
  EXPECT_EQ(log.count("reading history entry \"../x\" dropped: not a book id"), 1u);
}

TEST_F(StoreTest, KnownCategoriesAreStoredBesideTheSelection) {
  StaticData::filters = {"神魔"};
  // The known categories may hold more than the selection, so the two lists are stored under
  // separate keys.
  StaticData::knownFilters = {"歷史演義", "神魔"};
  StaticData::saveConfig();
  reopenStore();
  EXPECT_EQ(SettingsStore::getString("knownFilters"), R"(["\u6b77\u53f2\u6f14\u7fa9","\u795e\u9b54"])");
  StaticData::knownFilters.clear();
  StaticData::loadConfig();
  EXPECT_EQ(StaticData::knownFilters, (std::vector<std::string>{"歷史演義", "神魔"}));
  // A store from before knew only its selection: those categories are the known ones.
  SettingsStore::setString("knownFilters", "");
  StaticData::loadConfig();
  EXPECT_EQ(StaticData::knownFilters, std::vector<std::string>{"神魔"});
}

// loadConfig may run while a book is open: it must neither change which book that is nor replace
// the policy, even when a different one is stored.
TEST_F(StoreTest, LoadConfigLeavesPolicyAndBookNameAlone) {
  SettingsStore::setString("policy", "stored");
  StaticData::bookName = "fsyy";
  StaticData::policy = "in memory";
  StaticData::loadConfig();
  EXPECT_EQ(StaticData::bookName, "fsyy");
  EXPECT_EQ(StaticData::policy, "in memory");
}

TEST_F(StoreTest, FirstOpenedBookGetsDefaultsWithTheScaledFontSize) {
  Runtime::setScreenSize(800, 2560);
  // The scale follows the new screen height. At yscale 1 the default font size is 32, and twice
  // the fixture's height of 1280 gives 64.
  Rector::calcScale();
  StaticData::bookName = "sgyy";
  // Values of a book opened before. With no record for "sgyy", each must fall back to its default
  // and not carry over.
  StaticData::pageIndex = 5;
  StaticData::scheme = 4;
  StaticData::sideSpace = 3;
  StaticData::loadBookConfig();
  EXPECT_EQ(StaticData::pageIndex, 0);
  EXPECT_EQ(StaticData::chapterIndex, 0);
  EXPECT_EQ(StaticData::fontSize, 64);
  EXPECT_EQ(StaticData::brightness, 8);
  EXPECT_EQ(StaticData::scheme, 0);
  EXPECT_FALSE(StaticData::darkMode);
  EXPECT_EQ(StaticData::sideSpace, 0);
  EXPECT_EQ(StaticData::lineSpace, 0);

  // Before any scaling (start-up) the default is 32.
  Rector::yscale = 1;
  StaticData::loadBookConfig();
  EXPECT_EQ(StaticData::fontSize, 32);
}

TEST_F(StoreTest, RecordMembersAreTypedLookups) {
  struct Case {
    const char* record;
    int32_t pageIndex;
    int32_t fontSize;
    int32_t scheme;
    bool darkMode;
    float lineSpace;
  };
  // Numbers are cut toward zero: 2.7 gives 2, -2.9 gives -2 and -0.5 gives 0. A true darkMode
  // selects scheme 1 and overrides the stored 3, while false leaves it alone. The smallest int is
  // written as -2147483647 - 1 because 2147483648 does not fit in an int.
  const Case cases[] = {
      {R"({"pageIndex":2.7})", 2, 32, 0, false, 0},
      {R"({"pageIndex":3.9,"fontSize":-0.5})", 3, 0, 0, false, 0},
      {R"({"pageIndex":-2.9})", -2, 32, 0, false, 0},
      {R"({"darkMode":true,"scheme":3})", 0, 32, 1, true, 0},
      {R"({"darkMode":false,"scheme":3})", 0, 32, 3, false, 0},
      // Wrong JSON types take the defaults.
      {R"({"pageIndex":"7","fontSize":true,"darkMode":1,"scheme":null,"lineSpace":"1.5"})", 0, 32, 0, false,
       0},
      {R"({"lineSpace":1.25})", 0, 32, 0, false, 1.25f},
      {R"({"lineSpace":2})", 0, 32, 0, false, 2.0f},
      // Out of the 32-bit range: saturated, never undefined.
      {R"({"pageIndex":1e12,"fontSize":-1e12})", 2147483647, -2147483647 - 1, 0, false, 0},
      // Not an object at all: every member takes its default.
      {"[1,2,3]", 0, 32, 0, false, 0},
      {"{\"pageIndex\":", 0, 32, 0, false, 0},
      {"", 0, 32, 0, false, 0},
  };
  for (const Case& c : cases) {
    // "jpmch" is the book name after a reset, so loadBookConfig reads this key without further
    // setup.
    SettingsStore::setString("jpmch", c.record);
    StaticData::loadBookConfig();
    EXPECT_EQ(StaticData::pageIndex, c.pageIndex) << c.record;
    EXPECT_EQ(StaticData::fontSize, c.fontSize) << c.record;
    EXPECT_EQ(StaticData::scheme, c.scheme) << c.record;
    EXPECT_EQ(StaticData::darkMode, c.darkMode) << c.record;
    EXPECT_EQ(StaticData::lineSpace, c.lineSpace) << c.record;
  }
}

// Loading limits numbers only to the int range, not to what makes sense for the field. Code that
// uses these fields has to cope with a scheme of 9 or a chapter of -4.
TEST_F(StoreTest, NoClampingOnLoad) {
  SettingsStore::setString("jpmch", R"({"brightness":25,"scheme":9,"chapterIndex":-4,"fontSize":500})");
  StaticData::loadBookConfig();
  EXPECT_EQ(StaticData::brightness, 25);
  EXPECT_EQ(StaticData::scheme, 9);
  EXPECT_EQ(StaticData::chapterIndex, -4);
  EXPECT_EQ(StaticData::fontSize, 500);
}

TEST_F(StoreTest, SavedRecordTextAndRoundTrip) {
  // An older record with darkMode set. Saving replaces the whole record and does not merge into
  // it.
  SettingsStore::setString("rlws", R"({"darkMode":true,"pageIndex":1})");
  StaticData::bookName = "rlws";
  StaticData::pageIndex = 12;
  StaticData::chapterIndex = 55;
  StaticData::fontSize = 58;
  StaticData::brightness = 3;
  StaticData::scheme = 2;
  StaticData::sideSpace = 0.1f;
  StaticData::lineSpace = 0;
  // Set in memory as well, so the member could come back from either source. If it were written,
  // the load would yield scheme 1 and not the saved 2.
  StaticData::darkMode = true;
  StaticData::saveBookConfig();
  reopenStore();

  const std::string text = SettingsStore::getString("rlws");
  // The exact text fixes member order and number form: the float 0.1 appears as 0.1 without the
  // digits of its wider double value, and a whole float keeps its ".0".
  EXPECT_EQ(text,
            R"({"pageIndex":12,"chapterIndex":55,"fontSize":58,"brightness":3,"scheme":2,"sideSpace":0.1,)"
            R"("lineSpace":0.0,"punctuationRules":false,"verticalText":false})")
      << "no character offset is written while none is known";
  const std::optional<Json> record = Json::parse(text);
  ASSERT_TRUE(record && record->isObject());
  EXPECT_EQ(record->asObject().size(), 9u);
  EXPECT_EQ(record->find("darkMode"), nullptr) << "an older darkMode member is not carried over";

  // Each field is moved away from its saved value, so the checks below can pass only through the
  // load.
  StaticData::pageIndex = 0;
  StaticData::chapterIndex = 0;
  StaticData::fontSize = 0;
  StaticData::brightness = 0;
  StaticData::scheme = 0;
  StaticData::sideSpace = 9;
  StaticData::lineSpace = 9;
  StaticData::loadBookConfig();
  EXPECT_EQ(StaticData::pageIndex, 12);
  EXPECT_EQ(StaticData::chapterIndex, 55);
  EXPECT_EQ(StaticData::fontSize, 58);
  EXPECT_EQ(StaticData::brightness, 3);
  EXPECT_EQ(StaticData::scheme, 2);
  EXPECT_FALSE(StaticData::darkMode);
  EXPECT_EQ(StaticData::sideSpace, 0.1f);
  EXPECT_EQ(StaticData::lineSpace, 0.0f);
}

TEST_F(StoreTest, TypesettingOptionsAndCharacterOffset) {
  // Stored per book; a record without them (an older file) takes the configured defaults and no offset.
  struct Case {
    const char* record;
    const char* rulesKey;     // configuration punctuationRules, nullptr: not set
    const char* verticalKey;  // configuration verticalText
    int32_t charOffset;
    bool rules;
    bool vertical;
  };
  // Only "1" switches a configured option on; "yes" counts as off. A stored boolean wins over the
  // configuration, but a stored 1 or "1" is not a boolean and is ignored. A negative offset such
  // as -7 reads as -1, meaning none known.
  const Case cases[] = {
      {R"({"pageIndex":3})", nullptr, nullptr, -1, false, false},
      {R"({"pageIndex":3})", "1", "1", -1, true, true},
      {R"({"pageIndex":3})", "0", "yes", -1, false, false},
      {R"({"charOffset":812,"punctuationRules":false,"verticalText":true})", "1", "0", 812, false, true},
      {R"({"charOffset":-7,"punctuationRules":1,"verticalText":"1"})", nullptr, nullptr, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    // The fixture does not reset the configuration, so it is cleared for each case and again after
    // the last one.
    AppConfig::clear();
    if (c.rulesKey) AppConfig::set("punctuationRules", c.rulesKey);
    if (c.verticalKey) AppConfig::set("verticalText", c.verticalKey);
    SettingsStore::setString("jpmch", c.record);
    StaticData::loadBookConfig();
    EXPECT_EQ(StaticData::charOffset, c.charOffset);
    EXPECT_EQ(StaticData::punctuationRules, c.rules);
    EXPECT_EQ(StaticData::verticalText, c.vertical);
  }
  AppConfig::clear();

  StaticData::charOffset = 4096;
  StaticData::punctuationRules = true;
  StaticData::verticalText = false;
  StaticData::saveBookConfig();
  reopenStore();
  AppConfig::set("verticalText", "1");  // a stored choice wins over the configuration
  // The opposites of the saved values, so that fields left untouched by the load would show.
  StaticData::charOffset = -1;
  StaticData::punctuationRules = false;
  StaticData::verticalText = true;
  StaticData::loadBookConfig();
  AppConfig::clear();
  EXPECT_EQ(StaticData::charOffset, 4096);
  EXPECT_TRUE(StaticData::punctuationRules);
  EXPECT_FALSE(StaticData::verticalText);
}

TEST_F(StoreTest, BookIdsShareTheKeySpace) {
  // A book whose id is one of the fixed keys overwrites that key: the key space is shared by design.
  StaticData::bookName = "filters";
  StaticData::saveBookConfig();
  // The key now holds a book record, which the load treats like any other text that is not an
  // array.
  StaticData::loadConfig();
  EXPECT_TRUE(StaticData::filters.empty()) << "an object under \"filters\" is not an array";
}

TEST_F(StoreTest, IsInternalBook) {
  // Nothing has been loaded, so the lookup uses the default list left by the reset. Only whole
  // entries count, with their exact case: "sgy" is the start of "sgyy" and still no match.
  const std::pair<const char*, bool> cases[] = {
      {"jpmch", true}, {"jpm", true},  {"sgyy", true},  {"lzzy4", true}, {"", false},
      {"jp", false},   {"sgy", false}, {"lzzy", false}, {"jpmc", false}, {"SGYY", false},
  };
  for (const auto& [key, expected] : cases) EXPECT_EQ(StaticData::isInternalBook(key), expected) << key;
  // Stray separators create empty entries, and these must not make an empty id count as a book.
  StaticData::internalBooks = ";;a;;b;";
  EXPECT_TRUE(StaticData::isInternalBook("a"));
  EXPECT_TRUE(StaticData::isInternalBook("b"));
  EXPECT_FALSE(StaticData::isInternalBook(""));
}

TEST_F(StoreTest, ClearBookCacheAndConfig) {
  StaticData::clearBookCache();  // no path yet: nothing happens
  StaticData::loadConfig();
  StaticData::clearBookCache();  // no folder yet
  // The file lies in the temporary subfolder, yet the whole books folder is removed. Files beside
  // it in the data folder stay.
  files::createDirectories(StaticData::booksTpPath);
  files::writeText(StaticData::booksTpPath + "/a.pw", "x");
  files::writeText(mDir + "/data/keep.txt", "y");
  StaticData::clearBookCache();
  EXPECT_FALSE(files::exists(StaticData::booksPath));
  EXPECT_TRUE(files::exists(mDir + "/data/keep.txt"));

  StaticData::saveConfig();
  StaticData::saveBookConfig();
  // Removes the global history as well as the record of the current book. Reopening the store
  // shows that both are gone from the file, not just from memory.
  StaticData::clearBookConfig();
  reopenStore();
  EXPECT_FALSE(SettingsStore::hasKey("readedBooks"));
  EXPECT_FALSE(SettingsStore::hasKey("jpmch"));
}

TEST_F(StoreTest, CorruptSettingsFileStartsFromDefaults) {
  files::createDirectories(mDir + "/data");
  files::writeText(settingsFile(), "{\"readedBooks\": [trunc");
  // The capture begins before the store is reopened, so it covers messages from opening the file
  // as well as from the loads.
  Log::Capture log;
  reopenStore();
  StaticData::loadConfig();
  StaticData::loadBookConfig();
  EXPECT_EQ(StaticData::readedBooks, std::vector<std::string>{"jpmch"});
  EXPECT_EQ(StaticData::pageIndex, 0);
  EXPECT_TRUE(log.containsSubstring("does not parse"));
}

TEST_F(StoreTest, SaveThatCannotBeWrittenIsLoggedNotThrown) {
  // The store's folder is a file: the flush fails, the caller goes on.
  files::writeText(mDir + "/blocker", "");
  // Lets go of the fixture's file, so that the saves below go to the path that cannot be created.
  SettingsStore::reset();
  SettingsStore::open(mDir + "/blocker/settings.json");
  Log::Capture log;
  // Both saves must come back normally. The log is the only place where this test sees the loss,
  // so a caller cannot rely on an exception to learn of it.
  EXPECT_NO_THROW(StaticData::saveConfig());
  EXPECT_NO_THROW(StaticData::saveBookConfig());
  EXPECT_TRUE(log.containsSubstring("Settings could not be saved"));
}

}  // namespace
}  // namespace lantai::test
