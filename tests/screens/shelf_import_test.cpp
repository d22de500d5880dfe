// Novels the reader brings: a file dropped on the window, or given to lantai --import, is a book on the
// shelf (first in the history), opens, keeps its place and is still there after a restart; a file that is
// no novel changes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/RunCommand.h"
#include "screens/shelf_fixture.h"

namespace lantai::test {
namespace {

std::string chapterText(int n) {
  std::string s;
  for (int p = 0; p < 30; ++p)
    s += "\u3000\u3000話說第" + std::to_string(n) +
         "回之中，眾人各自散去，天色已晚，城中百姓聞知此事，無不驚恐，便與眾人商議。\n";
  return s;
}

std::string novelText() {
  std::string t = "《測試小說》作者：某甲\n\n";
  for (int i = 1; i <= 3; ++i)
    t += "第" + std::string(i == 1 ? "一" : i == 2 ? "二" : "三") + "回　回目\n" + chapterText(i);
  return t;
}

// Every file below the folder, relative, with its size.
std::map<std::string, uintmax_t> filesBelow(const std::string& dir) {
  std::map<std::string, uintmax_t> m;
  if (!files::isDirectory(dir)) return m;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    m[std::filesystem::relative(e.path(), dir).string()] = e.is_regular_file() ? e.file_size() : 0;
  return m;
}

TEST_F(ShelfTest, ADroppedNovelIsOnTheShelfOpensAndKeepsItsPlaceAfterARestart) {
  const std::string novel = mDir + "/my_novel.txt";
  files::writeText(novel, novelText());
  int page = -1;
  {
    App& app = start();
    ASSERT_TRUE(app.waitForShelf());
    app.host().drop(novel);
    ASSERT_TRUE(app.waitForImports());
    ASSERT_FALSE(app.shownIds().empty());
    EXPECT_EQ(app.shownIds()[0], "my_novel");
    const auto& item = App::shelf()->currentBookItems()[0];
    EXPECT_EQ(item->title, "測試小說");
    EXPECT_EQ(item->writer, "某甲");
    EXPECT_EQ(item->existMode, BookExistMode::Downloaded);
    EXPECT_FALSE(item->cover.empty());
    EXPECT_EQ(StaticData::readedBooks.back(), "my_novel");

    // The form of a downloaded book: the enciphered archive and its catalogue entry.
    const std::string data = dataDir();
    EXPECT_TRUE(files::isFile(data + "/books/temp/my_novel.pw"));
    EXPECT_EQ(files::readText(data + "/books/imported/my_novel/md5.txt"),
              StaticData::md5File(data + "/books/temp/my_novel.pw"));
    EXPECT_FALSE(files::readText(data + "/books/imported/my_novel/intro.txt").empty());
    EXPECT_TRUE(files::isFile(data + "/books/imported/my_novel/cover.jpg"));
    EXPECT_FALSE(files::exists(data + "/books/external/my_novel"));

    app.tapCover(0);
    ASSERT_TRUE(app.waitForReader());
    EXPECT_EQ(StaticData::chapterCount, 3);
    EXPECT_EQ(StaticData::chapters.at(1), "第一回\u2000回目");
    AllPages* reader = Runtime::find<AllPages>();
    for (int i = 0; i < 60 && reader->chapterIndex() == 0; ++i) app.host().key(KeyCode::Right);
    app.host().key(KeyCode::Right);
    ASSERT_EQ(reader->chapterIndex(), 1);
    page = reader->pageIndex();
  }  // the app quits, as a reader closes it mid-book
  App& again = start();
  ASSERT_TRUE(again.waitForShelf());
  ASSERT_FALSE(again.shownIds().empty());
  EXPECT_EQ(again.shownIds()[0], "my_novel");
  again.tapCover(0);
  ASSERT_TRUE(again.waitForReader());
  EXPECT_EQ(Runtime::find<AllPages>()->chapterIndex(), 1);
  EXPECT_EQ(Runtime::find<AllPages>()->pageIndex(), page);
}

TEST_F(ShelfTest, ADroppedFileThatIsNoNovelChangesNothing) {
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  const auto shown = app.shownIds();
  const auto before = filesBelow(dataDir() + "/books");
  const std::string junk = mDir + "/junk.txt";
  std::string bytes(4096, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
  files::writeText(junk, bytes);
  Log::Capture log;
  app.host().drop(junk);
  app.host().drop(mDir + "/missing.txt");
  app.host().step(5);
  EXPECT_TRUE(log.containsSubstring(junk + " not imported: " + junk + " is not a novel"));
  EXPECT_TRUE(log.containsSubstring("missing.txt not imported: no such file"));
  EXPECT_EQ(App::shelf()->backgroundText(), StaticData::localString("importfailed"));
  EXPECT_EQ(app.shownIds(), shown);
  EXPECT_EQ(filesBelow(dataDir() + "/books"), before);
}

// A long novel dropped on the window is imported a slice of every frame: the shelf shows the progress and
// answers taps meanwhile.
TEST_F(ShelfTest, ALongNovelIsImportedOverFramesWithItsProgressShown) {
  std::string text = "《萬回書》\n\n";
  for (int i = 1; i <= 20000; ++i)
    text += "第" + std::to_string(i) +
            "回　題目\n\u3000\u3000此回甚短，然亦成章，字數足用二十以上矣，不必多言。\n";
  const std::string novel = mDir + "/long_novel.txt";
  files::writeText(novel, text);
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  app.host().drop(novel);
  const uint64_t dropped = Runtime::frameCount();
  const std::string pattern = StaticData::localString("importing");
  const std::string lead = pattern.substr(0, pattern.find("{0}"));
  std::vector<int> shown;
  bool filtersOpened = false;
  while (Runtime::frameCount() < dropped + 900 && BookImports::busy()) {
    const std::string line = App::shelf()->statusText();
    if (line.rfind(lead, 0) == 0 && line.size() > lead.size())
      shown.push_back(std::stoi(line.substr(lead.size())));
    if (shown.size() == 2 && !filtersOpened) {
      app.tapCatalog();
      filtersOpened = App::shelf()->filtersPage()->visible();
    } else {
      app.host().step();
    }
  }
  ASSERT_FALSE(BookImports::busy());
  EXPECT_GE(Runtime::frameCount() - dropped, 5u) << "the import was not spread over frames";
  EXPECT_GE(shown.size(), 2u) << "no progress was shown";
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_TRUE(filtersOpened) << "a tap during the import was not answered";
  ASSERT_TRUE(app.waitForImports());
  EXPECT_EQ(App::shelf()->statusText(), "");
  ASSERT_FALSE(app.shownIds().empty());
  EXPECT_EQ(app.shownIds()[0], "long_novel");
  EXPECT_EQ(App::shelf()->currentBookItems()[0]->title, "萬回書");
}

// The file of the book that is open, dropped again with a new text: the reader opens it again on that text,
// at its start, rather than showing the old chapter list over the new chapters.
TEST_F(ShelfTest, TheOpenBookDroppedAnewIsOpenedAgainOnItsNewText) {
  const std::string novel = mDir + "/my_novel.txt";
  files::writeText(novel, novelText());
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  app.host().drop(novel);
  ASSERT_TRUE(app.waitForImports());
  app.tapCover(0);
  ASSERT_TRUE(app.waitForReader());
  AllPages* reader = Runtime::find<AllPages>();
  for (int i = 0; i < 80 && reader->chapterIndex() < 2; ++i) app.host().key(KeyCode::Right);
  ASSERT_EQ(reader->chapterIndex(), 2);

  std::string revised = "《測試小說》作者：某甲\n\n";
  const char* numbers[] = {"一", "二", "三", "四", "五"};
  for (int i = 0; i < 5; ++i)
    revised += std::string("第") + numbers[i] + "回　新回目\n" + chapterText(10 + i);
  files::writeText(novel, revised);
  app.host().drop(novel);
  ASSERT_TRUE(app.stepUntil([] { return !BookImports::busy(); }, 900));
  app.host().step(2);
  ASSERT_TRUE(app.waitForReader());
  reader = Runtime::find<AllPages>();
  EXPECT_EQ(StaticData::chapterCount, 5);
  EXPECT_EQ(reader->chapterIndex(), 0);
  EXPECT_EQ(reader->pageIndex(), 0);
  ASSERT_EQ(reader->chapters().size(), 5u);
  for (const auto& c : reader->chapters()) {
    EXPECT_NE(c.title.find("新回目"), std::string::npos) << c.title;
    EXPECT_EQ(c.content.find("本章文字缺失"), std::string::npos) << c.index;
  }
  EXPECT_NE(reader->chapters()[4].content.find("第14回"), std::string::npos);
}

// The real program: lantai --import FILE... [--id ID], then --open ID.
TEST(ImportFlag, ImportsNovelsAndRefusesWhatIsNone) {
  const std::string exe = std::string(LANTAI_APPS_DIR) + "/lantai/lantai";
  ASSERT_TRUE(files::isFile(exe));
  const std::string dir = files::tempDirectory("lantai-import");
  const std::string data = dir + "/data";
  files::writeText(dir + "/one.txt", novelText());
  files::writeText(dir + "/書名.txt", novelText());
  files::writeText(dir + "/empty.txt", "");
  auto run = [&](const std::string& args) {
    return std::system((exe + " --data-dir " + data + " " + args + " >" + dir + "/out.txt 2>&1").c_str());
  };
  ASSERT_EQ(run("--import " + dir + "/one.txt " + dir + "/書名.txt"), 0) << files::readText(dir + "/out.txt");
  const std::string out = files::readText(dir + "/out.txt");
  EXPECT_NE(out.find("as book one (測試小說, 3 chapters, UTF-8)"), std::string::npos) << out;
  // A stem that is no safe id gets a digest of the file.
  EXPECT_NE(out.find("as book book-"), std::string::npos) << out;
  ASSERT_EQ(run("--import " + dir + "/one.txt --id chosen_id"), 0);
  EXPECT_TRUE(files::isFile(data + "/books/temp/chosen_id.pw"));
  const std::string settings = files::readText(data + "/settings.json");
  EXPECT_NE(settings.find("one\\\",\\\"book-"), std::string::npos) << settings;
  EXPECT_NE(settings.find("chosen_id\\\"]"), std::string::npos) << settings;

  // The same id again replaces the book and moves it to the front of the history.
  files::writeText(dir + "/one.txt",
                   "《新版》\n第一回　甲\n" + chapterText(1) + "第二回　乙\n" + chapterText(2));
  ASSERT_EQ(run("--import " + dir + "/one.txt"), 0);
  EXPECT_NE(files::readText(dir + "/out.txt").find("as book one (新版, 2 chapters"), std::string::npos);
  EXPECT_NE(files::readText(data + "/books/imported/one/intro.txt").find("新版"), std::string::npos);
  const std::string history = files::readText(data + "/settings.json");
  EXPECT_EQ(history.find("\\\"one\\\""), history.rfind("\\\"one\\\""));
  EXPECT_NE(history.find("chosen_id\\\",\\\"one\\\"]"), std::string::npos) << history;

  const auto before = filesBelow(data);
  for (const std::string& args :
       {"--import " + dir + "/empty.txt", "--import " + dir + "/none.txt",
        "--import " + dir + "/one.txt --id readedBooks", "--import " + dir + "/one.txt --id a/b",
        "--import " + dir + "/one.txt --id tang300",
        // a book larger than the reader opens
        "--set archiveSizeLimit=20000 --import " + dir + "/one.txt"}) {
    SCOPED_TRACE(args);
    EXPECT_NE(run(args), 0);
    EXPECT_NE(files::readText(dir + "/out.txt").find("lantai: not imported: "), std::string::npos);
    EXPECT_EQ(filesBelow(data), before);
  }
  EXPECT_NE(run("--import " + dir + "/empty.txt"), 0);
  EXPECT_NE(files::readText(dir + "/out.txt").find("is not a novel: the file is empty"), std::string::npos);

  ASSERT_EQ(run("--headless --size 800x1280 --open one --frames 120"), 0);
  const std::string log = files::readText(data + "/lantai.log");
  EXPECT_NE(log.find("admob : ShowBannerAd started!"), std::string::npos) << "the reader finished loading";
  EXPECT_EQ(log.find("--open : one is not"), std::string::npos);
  files::removeAll(dir);
}

// What is no regular file, or too large, is refused from what the file system says, unread, and the message
// tells the real reason; names are printed with their control characters escaped.
TEST(ImportFlag, RefusalsTellTheRealReasonAndNamesPrintEscaped) {
  const std::string exe = std::string(LANTAI_APPS_DIR) + "/lantai/lantai";
  const std::string dir = files::tempDirectory("lantai-import");
  const std::string data = dir + "/data";
  ASSERT_EQ(::mkfifo((dir + "/fifo.txt").c_str(), 0644), 0);
  files::createDirectories(dir + "/folder.txt");
  files::writeText(dir + "/sparse.txt", "");
  ASSERT_EQ(::truncate((dir + "/sparse.txt").c_str(), 2LL << 30), 0);
  const struct {
    std::string file;
    std::string message;
  } refused[] = {
      {dir + "/fifo.txt", "cannot read " + dir + "/fifo.txt: not a regular file"},
      {dir + "/folder.txt", "cannot read " + dir + "/folder.txt: not a regular file"},
      {"/dev/zero", "cannot read /dev/zero: not a regular file"},
      {"/dev/null", "cannot read /dev/null: not a regular file"},
      {dir + "/sparse.txt", dir + "/sparse.txt is not a novel: the file is larger than 128 MiB"},
      {dir + "/missing.txt", "no such file: " + dir + "/missing.txt"},
  };
  for (const auto& c : refused) {
    int rc = 0;
    const std::string out =
        lantai::testing::runCommand(exe + " --data-dir " + data + " --import " + c.file, rc);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("lantai: not imported: " + c.message), std::string::npos) << out;
  }
  EXPECT_FALSE(files::exists(data + "/books/temp"));

  // A name with a line break is printed escaped; a stem too long for an id takes the digest id, so the
  // names made from it stay within what the file system allows.
  const std::string twoLines = dir + "/two\nlines.txt";
  const std::string longName = dir + "/" + std::string(240, 'a') + ".txt";
  files::writeText(twoLines, novelText());
  std::ofstream(longName) << novelText();  // the atomic write's temporary name would be too long
  int rc = 0;
  std::string out =
      lantai::testing::runCommand(exe + " --data-dir " + data + " --import '" + twoLines + "'", rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("imported " + dir + "/two\\nlines.txt as book"), std::string::npos) << out;
  out = lantai::testing::runCommand(exe + " --data-dir " + data + " --import " + longName, rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find(" as book book-"), std::string::npos) << out;
  // An id given too long for a file name: the file system's own reason, and nothing of it left behind.
  const std::string longId(250, 'i');
  out = lantai::testing::runCommand(
      exe + " --data-dir " + data + " --import '" + twoLines + "' --id " + longId, rc);
  EXPECT_EQ(rc, 1) << out;
  EXPECT_NE(out.find("File name too long"), std::string::npos) << out;
  EXPECT_EQ(out.find("cannot delete"), std::string::npos) << out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(data + "/books"))
    EXPECT_EQ(e.path().string().find(longId), std::string::npos) << e.path();
  files::removeAll(dir);
}

}  // namespace
}  // namespace lantai::test
