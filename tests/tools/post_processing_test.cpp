// The repair task run at start and the tasks that clean files already on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "ToolFolder.h"

namespace lantai {
namespace {

using testing::fixture;
using testing::ToolFolder;

class PostProcessing : public ::testing::Test {
 protected:
  // The fixed settings go first so that a test can override them with a later "--set" of the same
  // name. Their folders are relative to the directory that folder.write() and folder.read() use.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(),
                {"--set", "resourcesRoot=res", "--set", "packagedResources=pkg", "--set", "pageDelay=0"});
    return folder.run(args);
  }
  ToolFolder folder;
  Log::Capture log;
};

TEST_F(PostProcessing, StartRepairsTheDyjBook) {
  folder.write("Books/native/dyj/chapters.txt", fixture("dyj/chapters.txt"));
  for (const char* page : {"page_1.txt", "page_2.txt", "page_3.txt"})
    folder.write(std::string("Books/native/dyj/book/") + page, fixture(std::string("dyj/book/") + page));
  folder.write("Books/external/dyj/stale.txt", "from an earlier run");

  // With no task named, the run loads the batch settings and then repairs the dyj book from
  // native/ into external/.
  ASSERT_EQ(run({}), 0);

  EXPECT_EQ(folder.read("Books/external/dyj/chapters.txt"), "第01回\u2000盤古開天\n第02回\u2000觀音和好朝天");
  EXPECT_EQ(folder.read("Books/external/dyj/book/page_1.txt"),
            "\u3000\u3000第一回\u3000盤古開天\n\u3000\u3000混沌初開，乾坤始奠。【注：天地】\n\u3000\u3000氣之"
            "輕清上浮者為天1。");
  // The second page has neither of the first markers and is cut at the fallback ones.
  EXPECT_EQ(folder.read("Books/external/dyj/book/page_2.txt"), "\u3000\u3000正文一。");
  // The third has its end before its start and is skipped.
  EXPECT_FALSE(folder.exists("Books/external/dyj/book/page_3.txt"));
  // These are the cut positions of the third page: with the end at 0 and the start at 8 there is
  // no text between them to keep.
  EXPECT_TRUE(log.contains("index0=8 index1=0"));
  // A file that the repair did not write is gone afterwards, so external/dyj must not hold
  // anything that has to survive a run.
  EXPECT_FALSE(folder.exists("Books/external/dyj/stale.txt"));

  EXPECT_TRUE(log.contains("Index file fixed"));
  // Only the passage marked 批 is taken out; 【注：天地】 is still in the first page above.
  EXPECT_TRUE(log.contains("removed pi zhu : 【批：此句好】"));
  EXPECT_TRUE(log.contains("Books/external/dyj/book/page_1.txt fixed"));
  EXPECT_EQ(log.lines().back().text, "All files fixed");
  // The batch settings were loaded first: a missing file is written with the defaults.
  EXPECT_TRUE(files::isFile(folder.root + "/cfg.txt"));
}

// A page that cannot be cut is skipped, but a missing chapter list ends the repair with status 1
// and the path in the log.
TEST_F(PostProcessing, RepairWithoutTheFetchedChapterListFails) {
  EXPECT_EQ(run({"fixdownloadedpages"}), 1);
  EXPECT_TRUE(log.containsSubstring("Books/native/dyj/chapters.txt"));
  EXPECT_FALSE(log.contains("Index file fixed"));
}

// The first task turns page n of book_temp into page n+1 of the book, so 0 becomes 1 and 4 becomes
// 5. The second collects the titles from the pages of the book folder.
TEST_F(PostProcessing, FsyyContentsAndTitles) {
  folder.write("res/book_temp/fsyy/page_0.txt",
               "<p>標題一</p>\n<p>作者</p>\n<BR>\n<p>「目錄」</p>\n<p>\u3000\u3000正文第一段。</span></p>\n\n"
               "<p>\u3000\u3000正文第二段。</p>\n");
  folder.write("res/book_temp/fsyy/page_4.txt", "a\nb\nc\nd");
  ASSERT_EQ(run({"buildFsyyContents"}), 0);
  EXPECT_EQ(folder.read("res/book/fsyy/page_1.txt"), "\u3000\u3000正文第一段。\n\u3000\u3000正文第二段。\n");
  // The first three lines, "a" to "c", are dropped, and the remaining text ends with a newline.
  EXPECT_EQ(folder.read("res/book/fsyy/page_5.txt"), "d\n");
  EXPECT_TRUE(log.contains("[buildFsyyContents] page 5 saved"));
  EXPECT_FALSE(folder.exists("res/book/fsyy/page_2.txt"));  // a gap in the input is skipped
  EXPECT_TRUE(log.containsSubstring("page_1.txt not found, skipped"));

  folder.write("res/book/fsyy/page_0.txt", "<p>\u3000第一回\u3000紂王</p>\n正文");
  // This replaces the page made above. Its empty lines show that the title is the first line with
  // text, not simply line one.
  folder.write("res/book/fsyy/page_1.txt", "\n\n「第二回\u3000冀州」\n");
  ASSERT_EQ(run({"buildFsyyTitles"}), 0);
  // Tags, quotation marks and outer wide spaces are gone, and the inner U+3000 has become U+2000.
  // The third title is the "d" of page_5; the missing pages 2 to 4 are passed over.
  EXPECT_EQ(folder.read("res/book/fsyy/chapters.txt"), "第一回\u2000紂王\n第二回\u2000冀州\nd\n");
  EXPECT_TRUE(log.contains("[buildFsyyTitles] chapters count 3"));
}

// The input comes from the packaged folder and the output goes to the resources folder, again
// numbered one higher.
TEST_F(PostProcessing, JpmchPagesLoseTheirTitleLine) {
  folder.write("pkg/jpmch/book/page_0.txt", "第一回\u3000景陽岡\n\u3000\u3000正文。<BR>\n");
  ASSERT_EQ(run({"buildJpmchTitles"}), 0);
  EXPECT_EQ(folder.read("res/book/jpmch/page_1.txt"), "\u3000\u3000正文。\n");
}

TEST_F(PostProcessing, RlwsTitlesAreTrimmedAndSpaced) {
  folder.write("res/book_temp/rlws/chapters.txt",
               "  儒林外史 \r\n\u3000第一回\u3000說楔子\r\n第二回\u3000王孝廉\r\n");
  ASSERT_EQ(run({"buildTitles_rlws"}), 0);
  EXPECT_EQ(folder.read("res/book/rlws/chapters.txt"), "儒林外史\n第一回\u2000說楔子\n第二回\u2000王孝廉\n");
  // This later value wins over the one that run() puts in front, so the chapter list is not found
  // and the task fails.
  EXPECT_EQ(run({"buildTitles_rlws", "--set", "resourcesRoot=missing"}), 1);
}

}  // namespace
}  // namespace lantai
