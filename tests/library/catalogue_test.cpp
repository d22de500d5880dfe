// Shelf entries built from book archives and from a downloaded catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/Log.h"
#include "library/BookFixtures.h"
#include "library/BookList.h"
#include "library/CoverCache.h"
#include "platform/Runtime.h"
#include "state/StateFixture.h"
#include "ui/Rector.h"

namespace lantai::test {
namespace {

// Checks how shelf entries are filled from book archives and from an extracted catalogue, and
// which of them reach the downloadable list and its category filters. The fixture gives each test
// a temporary directory and points the StaticData paths into it; download() and storeCatalogue()
// put files there before BookList reads them. Those paths, the filters and the list of read books
// are static state shared by all tests, so it is reset both before and after each one. Building an
// entry leaves its cover empty, so tests that look at covers pass the entries through a CoverCache
// first.
constexpr const char* kKey = "LantaiTestKey2026";

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDir = files::tempDirectory("lantai-library");
    StaticData::reset();
    Runtime::reset();
    Runtime::setScreenSize(800, 1280);
    // Traditional by default, so that the expected texts can be compared just as the fixtures
    // write them; the test of simplified characters sets its own language after this.
    Runtime::setDeviceLanguage("ChineseTraditional");
    Rector::xscale = Rector::yscale = 1;
    mData = mDir + "/data";
    StaticData::booksPath = mData + "/books";
    StaticData::booksTpPath = mData + "/books/temp";
    StaticData::booksExPath = mData + "/books/external";
    // The same key download() packs its archives with; the two have to agree for the introductions
    // to be read back.
    StaticData::storeString = kKey;
    files::createDirectories(StaticData::booksTpPath);
  }
  void TearDown() override {
    StaticData::reset();
    Runtime::reset();
    files::removeAll(mDir);
  }

  // A downloaded archive at its place under books/temp; returns its path.
  std::string download(const BookSpec& b) {
    const std::string path = StaticData::booksTpPath + "/" + b.id + ".pw";
    files::writeBytes(path, bookArchive(mDir + "/work", b, kKey));
    return path;
  }

  // Stores and extracts a catalogue as a successful catalogue download does.
  void storeCatalogue(const std::vector<CatalogueEntry>& entries) {
    const std::string file = StaticData::booksTpPath + "/ex_books_intros.pw";
    files::writeBytes(file, catalogueArchive(mDir + "/work", entries));
    // Without this, folders of an earlier catalogue would survive a second call in the same test
    // and be listed beside the new ones.
    files::removeAll(StaticData::booksExPath);
    // The target is books, not books/external: the archive's entries bring the external folder
    // with them, which puts aaa at books/external/aaa.
    FileCompresser::DecompressAll(file, StaticData::booksPath);
    StaticData::booksExListFile = file;
  }

  // Gives nullptr for an id that is not in the list, which is how a test checks that a book was
  // left out; callers that expect the entry use the result unchecked.
  static BookInfoItemPtr find(const std::vector<BookInfoItemPtr>& items, const std::string& id) {
    for (const auto& e : items)
      if (e->id == id) return e;
    return nullptr;
  }

  std::string mDir;
  std::string mData;
};

TEST_F(CatalogueTest, PlaceholderTextIsTheModesCaptionOneCharacterPerLine) {
  // Each of these characters takes three bytes in UTF-8, so the caption has to be split by
  // character, not by byte. Line breaks stand only between characters: four characters give three
  // breaks and none at the end.
  StaticData::lanTable = {{"clicktoget", "點擊下載"},
                          {"clicktoread", "點擊閱讀"},
                          {"downloading", "下載中"},
                          {"clicktoupdate", "點擊更新"}};
  const struct {
    BookExistMode mode;
    const char* expected;
  } cases[] = {
      {BookExistMode::None, "點\n擊\n下\n載"},       {BookExistMode::Internal, ""},
      {BookExistMode::Downloaded, "點\n擊\n閱\n讀"}, {BookExistMode::Downloading, "下\n載\n中"},
      {BookExistMode::OutDated, "點\n擊\n更\n新"},
  };
  for (const auto& c : cases) {
    BookInfoItem item;
    item.existMode = c.mode;
    EXPECT_EQ(item.coverStr(), c.expected) << bookExistModeName(c.mode);
    EXPECT_EQ(item.downloading(), c.mode == BookExistMode::Downloading);
    // An outdated book is neither downloading nor ready to read, although it has an archive.
    EXPECT_EQ(item.readyToRead(), c.mode == BookExistMode::Internal || c.mode == BookExistMode::Downloaded);
  }
}

TEST_F(CatalogueTest, IntroductionFieldsFromTheBooksOwnArchive) {
  // The rows fix the splitting rules: an empty field is dropped, so the writer after ";;" is still
  // found; a fifth field is ignored; spaces and a final line break are kept; and the full-width
  // "；" does not separate fields.
  const struct {
    const char* intro;
    const char* title;
    const char* writer;
    const char* catalog;
    const char* description;
  } cases[] = {
      {"紅樓夢;;曹雪芹;章回;石頭記", "紅樓夢", "曹雪芹", "章回", "石頭記"},
      {"甲;乙;丙;丁;戊", "甲", "乙", "丙", "丁"},
      {"甲;乙;丙;丁\n", "甲", "乙", "丙", "丁\n"},
      {" 甲 ;乙；二;丙;丁", " 甲 ", "乙；二", "丙", "丁"},
  };
  BookList list;
  for (const auto& c : cases) {
    BookSpec fixture;
    fixture.id = "intro";
    fixture.introText = c.intro;
    auto entry = std::make_shared<BookInfoItem>();
    BookInfoItem& item = *entry;
    item.id = fixture.id;
    item.existMode = BookExistMode::Downloaded;
    item.pwPath = download(fixture);
    list.buildBookItem(item);
    EXPECT_TRUE(item.cover.empty()) << "decoded when the row comes near the screen";
    CoverCache covers;
    // With a deadline that never comes, no cover is put off for lack of time, so the result can be
    // checked right after the call.
    covers.want({entry}, std::chrono::steady_clock::time_point::max());
    EXPECT_EQ(item.title, c.title) << c.intro;
    EXPECT_EQ(item.writer, c.writer) << c.intro;
    EXPECT_EQ(item.catalog, c.catalog) << c.intro;
    EXPECT_EQ(item.description, c.description) << c.intro;
    EXPECT_FALSE(item.cover.empty());
  }
}

TEST_F(CatalogueTest, IntroductionTextsShownInSimplifiedCharactersWhereTheDeviceAsks) {
  Runtime::setDeviceLanguage("ChineseSimplified");
  // The table holds just two characters; those it lacks, such as 天 and 部, must come through
  // unchanged. Both settings have to be in place before the entry is built.
  StaticData::cnCharTable = {{U'書', U'书'}, {U'說', U'说'}};
  BookSpec fixture;
  fixture.id = "simp";
  fixture.introText = "天書;說書人;小說;一部書";
  BookInfoItem item;
  item.id = fixture.id;
  item.existMode = BookExistMode::Downloaded;
  item.pwPath = download(fixture);
  BookList().buildBookItem(item);
  EXPECT_EQ(item.title, "天书");
  EXPECT_EQ(item.writer, "说书人");
  EXPECT_EQ(item.catalog, "小说");
  EXPECT_EQ(item.description, "一部书");
}

TEST_F(CatalogueTest, ExistModeComparesTheDigestTextExactly) {
  BookSpec fixture;
  fixture.id = "digest";
  BookInfoItem item;
  // The path download() will write to for this id. No file is there yet, so the mode is None
  // whatever the digest says.
  item.pwPath = StaticData::booksTpPath + "/digest.pw";
  EXPECT_EQ(BookList::checkBookExistMode(item, "whatever"), BookExistMode::None);

  download(fixture);
  const std::string md5 = StaticData::md5File(item.pwPath);
  // Upper case changes a digest only if it contains a letter. For one made of digits alone, the
  // table below appends a 0 instead, so that the row is still a mismatch.
  std::string upper = md5;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return static_cast<char>(std::toupper(c)); });
  const struct {
    std::string digest;
    BookExistMode expected;
  } cases[] = {
      {md5, BookExistMode::Downloaded},
      {md5 + "\n", BookExistMode::OutDated},
      {upper == md5 ? md5 + "0" : upper, BookExistMode::OutDated},
      {"", BookExistMode::OutDated},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BookList::checkBookExistMode(item, c.digest), c.expected) << "digest '" << c.digest << "'";
}

TEST_F(CatalogueTest, DownloadableListOrderModesCoversAndSkippedFolders) {
  const BookSpec a{.id = "aaa", .title = "甲書", .catalog = "詩"};
  const BookSpec b{.id = "bbb", .title = "乙書", .catalog = "詞"};
  const BookSpec c{.id = "ccc", .title = "丙書", .catalog = "曲"};
  const BookSpec d{.id = "ddd", .title = "丁書", .catalog = "詩"};
  download(b);
  download(c);
  download(d);
  const std::string md5b = StaticData::md5File(StaticData::booksTpPath + "/bbb.pw");
  const std::string md5d = StaticData::md5File(StaticData::booksTpPath + "/ddd.pw");
  const BookSpec unsafe{.id = "bad.name", .catalog = "危"};
  // Fewer than four fields: no category.
  const BookSpec blank{.id = "abc", .introText = "戊書;佚名"};
  // A digest text with a line break and spaces around it is the digest.
  storeCatalogue(
      {{blank, "1"}, {a, "0123"}, {b, md5b}, {c, "stale"}, {d, " " + md5d + "\r\n"}, {unsafe, "x"}});
  // A folder the stored catalogue knows nothing about.
  files::createDirectories(StaticData::booksExPath + "/eee");
  StaticData::readedBooks = {"ccc", "jpmch", "bbb"};

  BookList list;
  Log::Capture log;
  list.buildExBookItems();

  // Six catalogue entries and the extra folder eee: the count includes folders that are then
  // skipped.
  EXPECT_TRUE(log.contains("7 new books found"));
  EXPECT_TRUE(log.containsSubstring("bad.name"));
  EXPECT_TRUE(log.containsSubstring("eee"));
  EXPECT_TRUE(log.contains(StaticData::booksExPath + "/aaa found"));
  EXPECT_FALSE(log.contains(StaticData::booksExPath + "/bbb found"));

  const auto& items = list.allBookItems();
  // Of the seven folders, bad.name, eee and bbb drop out.
  ASSERT_EQ(items.size(), 4u);
  // Read before and outdated: first; the others in the catalogue's order (here by id), whatever order
  // the file system lists the folders in. A current download that has been read is on the reading list.
  EXPECT_EQ(items[0]->id, "ccc");
  EXPECT_EQ(find(items, "bbb"), nullptr);
  EXPECT_EQ(items[1]->id, "aaa");
  EXPECT_EQ(items[2]->id, "abc");
  EXPECT_EQ(items[3]->id, "ddd");

  const auto ea = find(items, "aaa");
  const auto ec = find(items, "ccc");
  const auto ed = find(items, "ddd");
  EXPECT_EQ(ea->existMode, BookExistMode::None);
  EXPECT_EQ(ec->existMode, BookExistMode::OutDated);
  // The catalogue gave this digest with a space before it and a line break after it. Since
  // checkBookExistMode() compares exactly, the text has to be trimmed before it gets there.
  EXPECT_EQ(ed->existMode, BookExistMode::Downloaded);
  CoverCache covers;
  covers.want(items, std::chrono::steady_clock::time_point::max());
  // Even with no time limit, the missing and the outdated book get no cover; of these three, only
  // the current download does.
  EXPECT_TRUE(ea->cover.empty());
  EXPECT_TRUE(ec->cover.empty());
  EXPECT_FALSE(ed->cover.empty());
  EXPECT_EQ(ea->title, "甲書");
  EXPECT_EQ(ea->pwPath, StaticData::booksTpPath + "/aaa.pw");
  EXPECT_TRUE(ea->onBookItemPressed != nullptr);

  // With nothing chosen yet, every category met is selected; the blank one gets no filter row, and its
  // book is shown whatever the selection.
  EXPECT_EQ(StaticData::filters, list.allFilters());
  std::set<std::string> cats(list.allFilters().begin(), list.allFilters().end());
  // 詞 is absent because its only book, bbb, was left out of the list, and 危 because bad.name was
  // skipped; 詩 appears once for its two books.
  EXPECT_EQ(cats, (std::set<std::string>{"詩", "曲"}));
  StaticData::filters = {"曲"};
  // Assigning the selection does not change the shown books by itself; this call applies it. aaa
  // and ddd (詩) go, ccc (曲) stays, and abc stays for want of a category.
  list.rebuildItemsByFilters();
  std::vector<std::string> shown;
  for (const auto& e : list.currentBookItems()) shown.push_back(e->id);
  EXPECT_EQ(shown, (std::vector<std::string>{"ccc", "abc"}));
}

TEST_F(CatalogueTest, NoStoredCatalogueGivesAnEmptyList) {
  storeCatalogue({{BookSpec{.id = "aaa"}, "1"}});
  // The extracted folder of aaa is still on disk; the unset list file alone must keep it off the
  // list.
  StaticData::booksExListFile.reset();
  BookList list;
  list.buildExBookItems();
  EXPECT_TRUE(list.allBookItems().empty());
}

TEST_F(CatalogueTest, ASelectionThatFollowsTheCategoriesKeepsDeselectedOnesOnThePage) {
  storeCatalogue(
      {{BookSpec{.id = "aaa", .catalog = "詩"}, "1"}, {BookSpec{.id = "bbb", .catalog = "詞"}, "2"}});
  BookList list;
  list.buildExBookItems();
  ASSERT_EQ(StaticData::filters.size(), 2u);

  // Whichever category comes first is deselected; the checks below hold for either.
  StaticData::filters.erase(StaticData::filters.begin());
  EXPECT_EQ(list.allFilters().size(), 2u) << "deselecting must not drop the category from the filter page";

  // A category met later while the selection follows is selected at once; a deselected one stays off.
  storeCatalogue({{BookSpec{.id = "aaa", .catalog = "詩"}, "1"},
                  {BookSpec{.id = "bbb", .catalog = "詞"}, "2"},
                  {BookSpec{.id = "ccc", .catalog = "曲"}, "3"}});
  // The same BookList is built again, so it has to remember which categories it has already met.
  list.buildExBookItems();
  std::set<std::string> selected(StaticData::filters.begin(), StaticData::filters.end());
  EXPECT_EQ(selected.count("曲"), 1u);
  // The one left selected and 曲; a third would mean the deselected category had come back.
  EXPECT_EQ(selected.size(), 2u);
  EXPECT_EQ(list.allFilters().size(), 3u);
}

TEST_F(CatalogueTest, AStoredSelectionKeepsItsDeselectedCategoriesAndSelectsNewOnes) {
  // An earlier run met both and the user deselected 詩.
  StaticData::filters = {"詞"};
  // This is what tells a deselected category from a new one: 詩 is known but not selected, so it
  // stays off, while 曲 is in neither list, so it is selected and added at the end of both.
  StaticData::knownFilters = {"詩", "詞"};
  storeCatalogue({{BookSpec{.id = "aaa", .catalog = "詩"}, "1"},
                  {BookSpec{.id = "bbb", .catalog = "詞"}, "2"},
                  {BookSpec{.id = "ccc", .catalog = "曲"}, "3"}});
  BookList list;
  list.buildExBookItems();
  EXPECT_EQ(StaticData::filters, (std::vector<std::string>{"詞", "曲"}));
  EXPECT_EQ(StaticData::knownFilters, (std::vector<std::string>{"詩", "詞", "曲"}));
  EXPECT_EQ(list.allFilters().size(), 3u);
}

TEST_F(CatalogueTest, BookIdsAreSafeFileNames) {
  // policy2 passes although policy is refused below: reserved names are matched whole, not as
  // prefixes.
  for (const char* ok : {"sgyy", "lzzy1", "A_b-9", "policy2"})
    EXPECT_TRUE(StaticData::isSafeBookId(ok)) << ok;
  // The store's global keys would have their state overwritten by the book's record.
  for (const char* bad : {"", "..", "a/b", "a.b", "../x", "a b", "書", "a\\b", "%2e", "readedBooks",
                          "filters", "knownFilters", "policy"})
    EXPECT_FALSE(StaticData::isSafeBookId(bad)) << bad;
}

}  // namespace
}  // namespace lantai::test
