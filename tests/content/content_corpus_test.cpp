// Whole novels of the corpus become books with the right chapters, every novel holds the invariants, and the
// packaged books built from fortunes-zh load through the loader in both chapter forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "ContentFixture.h"
#include "base/Utf.h"
#include "content/BookIntro.h"
#include "content/FileCompresser.h"
#include "import/Headings.h"
#include "pwpack/Pwpack.h"

namespace lantai::test {
namespace {

std::string corpus(const std::string& name) {
  return std::string(LANTAI_CORPUS_DIR) + "/" + name;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

// The first text line after the last line of the file that reads `heading` (the heading in the body,
// after any table of contents), in the house form.
std::string firstParagraphAfter(const std::string& file, const std::string& heading) {
  const auto lines = linesOf(files::readText(file));
  size_t at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (utf::trim(lines[i]) == heading) at = i;
  for (size_t i = at + 1; i < lines.size(); ++i) {
    const std::string t = utf::trim(lines[i]);
    if (!t.empty()) return "\u3000\u3000" + t;
  }
  return {};
}

struct Novel {
  const char* file;
  const char* id;
  size_t chapters;                    // numbered chapters (第N回), rising by one from 1
  const char* heading;                // chapter 1's heading line in the body, trimmed
  const char* title;                  // chapter 1's title in the book
  std::vector<std::string> openings;  // the opening chapters before chapter 1 (prefaces, front matter)
};

class CorpusTest : public ContentTest {};

TEST_F(CorpusTest, NovelsBecomeBooksWithTheirChapters) {
  if (!files::isDirectory(LANTAI_CORPUS_DIR)) GTEST_SKIP() << "skipped: corpus not found";
  const std::vector<Novel> novels = {
      {"sgyy.txt",
       "sgyy",
       120,
       "第一回　宴桃園豪傑三結義　斬黃巾英雄首立功",
       "第一回\u2000宴桃園豪傑三結義　斬黃巾英雄首立功",
       {}},
      {"fsyy.txt", "fsyy", 100, "第一回紂王女媧宮進香", "第一回\u2000紂王女媧宮進香", {}},
      {"rlws.txt",
       "rlws",
       56,
       "第一回　說楔子敷陳大義　借名流隱括全文",
       "第一回\u2000說楔子敷陳大義　借名流隱括全文",
       {"前言"}},
      // jhy calls chapter 87 chapter 86 a second time; the run of numbers mends it. What it says of its
      // author and of the book is longer than the description: both open the book.
      {"jhy.txt",
       "jhy",
       100,
       "第一回　女魁星北斗垂景象　老王母西池賜芳筵",
       "第一回\u2000女魁星北斗垂景象　老王母西池賜芳筵",
       {"作者簡介", "內容提要"}},
      {"dzlg.txt",
       "dzlg",
       108,
       "第一回　周宣王聞謠輕殺　杜大夫化厲鳴冤",
       "第一回\u2000周宣王聞謠輕殺　杜大夫化厲鳴冤",
       {"序"}},
      {"stjy.txt", "stjy", 100, nullptr, nullptr, {"前言"}},
      {"qld.txt", "qld", 108, nullptr, nullptr, {"序"}},
      {"xxyj.txt", "xxyj", 100, nullptr, nullptr, {"序"}},
  };
  for (const auto& n : novels) {
    SCOPED_TRACE(n.file);
    if (!files::isFile(corpus(n.file))) GTEST_SKIP() << "skipped: corpus not found";
    pwpack::BookOptions o;
    o.novelPath = corpus(n.file);
    o.outDir = path("books");
    o.id = n.id;
    const pwpack::BookResult r = pwpack::makeBook(o);
    EXPECT_EQ(r.encoding, "UTF-8");
    const auto list = linesOf(files::readText(path("books/") + n.id + "/chapters.txt"));
    ASSERT_EQ(list.size(), r.chapters + 2);  // the book title first, a line end last
    size_t first = 0, numbered = 0;
    for (size_t k = 1; k <= r.chapters; ++k) {
      Heading h;
      if (!parseHeading(list[k].substr(0, list[k].find("\u2000")), h) || h.form != HeadingForm::Numbered)
        continue;
      if (numbered == 0) first = k;
      EXPECT_EQ(h.number, static_cast<long>(++numbered)) << list[k];
    }
    EXPECT_EQ(numbered, n.chapters);
    EXPECT_EQ(first, n.openings.size() + 1);
    for (size_t k = 0; k < n.openings.size(); ++k) EXPECT_EQ(list[k + 1], n.openings[k]);
    if (n.heading) {
      EXPECT_EQ(list[first], n.title);
      const std::string page =
          files::readText(path("books/") + n.id + "/book/page_" + std::to_string(first) + ".txt");
      EXPECT_EQ(page.substr(0, page.find('\n')), firstParagraphAfter(corpus(n.file), n.heading));
    }
    // Every chapter has text.
    for (size_t k = 1; k <= r.chapters; ++k)
      EXPECT_GT(files::fileSize(path("books/") + n.id + "/book/page_" + std::to_string(k) + ".txt"), 100)
          << k;
    const BookIntro intro = BookIntro::parse(files::readText(path("books/") + n.id + "/intro.txt"));
    EXPECT_FALSE(intro.title.empty());
    EXPECT_FALSE(intro.writer.empty());
    EXPECT_FALSE(intro.description.empty());
  }
}

// Every novel of the corpus, whatever its layout, holds the invariants of a readable book.
TEST_F(CorpusTest, SurveyFindsEveryNovelHealthy) {
  if (!files::isDirectory(LANTAI_CORPUS_DIR)) GTEST_SKIP() << "skipped: corpus not found";
  size_t novels = 0;
  for (const auto& f : files::listFiles(LANTAI_CORPUS_DIR))
    if (f.size() > 4 && f.substr(f.size() - 4) == ".txt") ++novels;
  std::ostringstream out, err;
  const int rc = pwpack::run({"survey", LANTAI_CORPUS_DIR}, out, err);
  EXPECT_EQ(out.str(), std::to_string(novels) + " of " + std::to_string(novels) + " books healthy\n");
  EXPECT_EQ(rc, 0) << err.str();
}

TEST_F(CorpusTest, StoryCollectionsAreCutIntoStories) {
  if (!files::isFile(corpus("lzzy1.txt"))) GTEST_SKIP() << "skipped: corpus not found";
  pwpack::BookOptions o;
  o.novelPath = corpus("lzzy1.txt");
  o.outDir = path("books");
  o.id = "lzzy1";
  const pwpack::BookResult r = pwpack::makeBook(o);
  EXPECT_GT(r.chapters, 150u);
  const auto list = linesOf(files::readText(path("books/lzzy1/chapters.txt")));
  EXPECT_EQ(list[0], "聊齋誌異");
  // The long preface and the author's own open the book; then the stories, under their volume.
  EXPECT_EQ(list[1], "前言");
  EXPECT_EQ(list[2], "自序");
  EXPECT_EQ(list[3], "卷一\u2000考城隍");
  EXPECT_EQ(list[4], "卷一\u2000耳中人");
  EXPECT_NE(std::find(list.begin(), list.end(), "卷二\u2000金世成"), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), "卷四\u2000余德"), list.end());
  // Wrapped lines are joined into one paragraph.
  const std::string story = files::readText(path("books/lzzy1/book/page_3.txt"));
  EXPECT_TRUE(utf::startsWith(
      story, "\u3000\u3000予姊丈之祖宋公，諱燾，邑廩生。一日病臥，見吏人持牒，牽白顛馬來，云：「請赴試。」"));
  EXPECT_NE(story.find("公言：「文宗未臨，何遽得考？」"), std::string::npos);
}

TEST_F(CorpusTest, PackagedBooksLoadInBothChapterForms) {
  const std::string res = LANTAI_RESOURCES_DIR;
  if (!files::isFile(res + "/books/tang300.pw")) GTEST_SKIP() << "packaged books not built";
  EXPECT_EQ(files::readText(res + "/books/list.txt"), "tang300;song100");
  ResourceStore::setRoot(res);
  for (const std::string id : {"tang300", "song100"}) {
    SCOPED_TRACE(id);
    BookLoader::clearCache();
    StaticData::bookItem = std::make_shared<BookEntry>();
    StaticData::bookItem->id = id;
    StaticData::bookItem->existMode = BookExistMode::Internal;
    // The packaged books are made with the shipped key.
    StaticData::storeString = "LantaiBookKey2026";
    StaticData::loadBookChapterIndexs();
    EXPECT_GT(StaticData::chapterCount, 20);
    int enciphered = 0;
    for (int k = 0; k < StaticData::chapterCount; ++k) {
      const std::string raw =
          BookLoader::LoadBookText(StaticData::bookItem, "book/page_" + std::to_string(k + 1) + ".txt");
      if (utf::startsWith(raw, StaticData::encryptMark)) ++enciphered;
      const std::string text = BookLoader::LoadChapterText(StaticData::bookItem, k);
      EXPECT_TRUE(utf::startsWith(text, "\u3000\u3000")) << k;
      EXPECT_TRUE(utf::isValid(text));
    }
    EXPECT_GT(enciphered, 0);
    EXPECT_LT(enciphered, StaticData::chapterCount);
    EXPECT_FALSE(BookLoader::LoadBookTexture(StaticData::bookItem, "cover.jpg").empty());
    EXPECT_FALSE(
        BookIntro::parse(BookLoader::LoadBookText(StaticData::bookItem, "intro.txt")).description.empty());
  }
  const BookIntro tang = BookIntro::parse(BookLoader::LoadInternalText("tang300", "intro.txt"));
  EXPECT_EQ(tang.title, "唐詩三百首");
  EXPECT_EQ(BookIntro::parse(BookLoader::LoadInternalText("song100", "intro.txt")).title, "宋詞");
}

TEST_F(CorpusTest, BuiltServerTreeDigestsMatchTheServedFiles) {
  const std::string ext = std::string(LANTAI_BINARY_DIR) + "/server-tree/books/external";
  if (!files::isFile(ext + "/books_intro.pw")) GTEST_SKIP() << "server tree not built";
  StaticData::storeString = "LantaiBookKey2026";
  files::writeBytes(path("catalogue.pw"), StaticData::DecryptDES(files::readBytes(ext + "/books_intro.pw")));
  for (const std::string id : {"tang300", "song100", "mingju"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(BookLoader::LoadText("external", id, "md5.txt", path("catalogue.pw")),
              StaticData::md5File(ext + "/" + id + ".pw"));
    EXPECT_FALSE(BookLoader::LoadExternalText(id, "chapters.txt", ext + "/" + id + ".pw").empty());
  }
}

}  // namespace
}  // namespace lantai::test
