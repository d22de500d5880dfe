// Every source site task against our own pages served on loopback: the files written, their numbering,
// and pages that fail.
#include <gtest/gtest.h>

#include "ToolFolder.h"
#include "base/Format.h"
#include "base/Log.h"
#include "support/LoopbackServer.h"
#include "tools/TextEdit.h"

namespace lantai {
namespace {

using testing::fixture;
using testing::LoopbackServer;
using testing::ToolFolder;
using textedit::readLinesOf;

// The paths stay percent-encoded because they are compared as text with the requests received. {0}
// takes the padded number: three digits here, two for the next two paths.
constexpr const char* kJhy = "/wiki/%E9%8F%A1%E8%8A%B1%E7%B7%A3/%E7%AC%AC{0}%E5%9B%9E";
constexpr const char* kRlws = "/wiki/%E5%84%92%E6%9E%97%E5%A4%96%E5%8F%B2/%E7%AC%AC{0}%E5%9B%9E";
constexpr const char* kLzzy = "/wiki/%E8%81%8A%E9%BD%8B%E5%BF%97%E7%95%B0/%E7%AC%AC{0}%E5%8D%B7";

// A test loads pages into the loopback server, points one site at it, runs a task by name, and
// then checks the files, the requests and the log. Whatever is not loaded answers 404.
class SiteTasks : public ::testing::Test {
 protected:
  // The letter selects the setting, so 'A' sets siteA and leaves the other sites unset. The extra
  // arguments follow the task name and can be a page number or further settings.
  int run(char site, const std::string& task, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--set", std::string("site") + site + "=" + server.base(),
                                     "--set", "pageDelay=0",
                                     "--set", "resourcesRoot=res",
                                     task};
    args.insert(args.end(), extra.begin(), extra.end());
    return folder.run(args);
  }
  // Only lines of level Error that begin with the prefix count, so the text of a progress line
  // cannot raise the number.
  size_t errorLines(std::string_view prefix) const {
    size_t n = 0;
    for (const auto& line : log.lines())
      if (line.level == Log::Level::Error && line.text.starts_with(prefix)) ++n;
    return n;
  }

  ToolFolder folder;
  LoopbackServer server;
  Log::Capture log;
};

TEST_F(SiteTasks, JhyCutsTheChapterOutOfTheWikiPageAndSkipsFailedPages) {
  server.set(format(kJhy, "001"), fixture("siteA/jhy_001.html"));
  server.set(format(kJhy, "002"), fixture("siteA/jhy_002.html"));
  server.set(format(kJhy, "003"), LoopbackServer::Response{500, "server error page"});

  // The status is 0 although 98 of the 100 pages fail; a page task run alone returns 1 for such a
  // page.
  ASSERT_EQ(run('A', "downloadBook_jhy"), 0);

  EXPECT_EQ(
      folder.read("res/book/jhy/page_1.txt"),
      "\n\u3000第一回\u3000女魁星北斗垂景象\n\u3000\u3000話說唐朝武后時。\n\u3000\u3000卻說次日，百花齊放。");
  EXPECT_EQ(folder.read("res/book/jhy/page_2.txt"),
            "\n\u3000第二回\u3000發正言花仙順時令\n\u3000\u3000話說百花仙子。");
  EXPECT_FALSE(folder.exists("res/book/jhy/page_3.txt"));
  EXPECT_TRUE(log.contains("[downloadBook_jhy] page 1 downloaded"));
  EXPECT_TRUE(log.contains("[downloadBook_jhy] page 2 downloaded"));
  EXPECT_FALSE(log.contains("[downloadBook_jhy] page 3 downloaded"));
  // Page 3 failed with 500, pages 4 to 100 with 404; the walk went on to the end, one page at a time.
  EXPECT_EQ(errorLines("[downloadBookOnePage_jhy] error : "), 98u);
  // 100 requests for 100 pages also mean that a failed page is not asked for a second time.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 100u);
  EXPECT_EQ(requests.front(), format(kJhy, "001"));
  EXPECT_EQ(requests.back(), format(kJhy, "100"));
}

TEST_F(SiteTasks, RlwsUsesItsOwnStartMarkerAndTwoDigitPages) {
  server.set(format(kRlws, "01"), fixture("siteA/rlws_01.html"));
  ASSERT_EQ(run('A', "downloadBook_rlws"), 0);
  // The note mark "[1]" is part of the expected text: this task takes out tags, not bracketed
  // numbers.
  EXPECT_EQ(folder.read("res/book/rlws/page_1.txt"),
            "\n\u3000第一回\u3000說楔子敷陳大義\n\u3000\u3000人生南北多歧路，將相神仙，也要凡人做。[1]\n"
            "\u3000\u3000這一首詞，也是個老生常談。");
  // The 55 pages that are not served do not end the walk before page 56.
  EXPECT_EQ(server.requests().size(), 56u);
  EXPECT_EQ(server.requests().back(), format(kRlws, "56"));
}

TEST_F(SiteTasks, LzzyWritesOneChapterPerStoryAndThreeVolumesPerBook) {
  server.set(format(kLzzy, "01"), fixture("siteA/lzzy_01.html"));
  server.set(format(kLzzy, "02"), fixture("siteA/lzzy_02.html"));
  // Volume 3 is left out on purpose: volume 4 must still open lzzy2, so the book follows from the
  // volume number and not from how many volumes arrived.
  server.set(format(kLzzy, "04"), fixture("siteA/lzzy_04.html"));

  ASSERT_EQ(run('A', "downloadBook_lzzy"), 0);

  EXPECT_EQ(folder.read("res/book/lzzy1/page_1.txt"),
            "\u3000\u3000予姊丈之祖宋公諱燾，邑廩生。一日病臥。\n\u3000\u3000見吏人持牒。");
  // A story that already begins with two ideographic spaces gets no more.
  EXPECT_EQ(folder.read("res/book/lzzy1/page_2.txt"), "\u3000\u3000譚晉玄，邑諸生也。");
  // File numbers run on through a book, so the first story of volume 2 follows page_2, while the
  // story number in the title list starts again at 01.
  EXPECT_EQ(folder.read("res/book/lzzy1/page_3.txt"), "\u3000\u3000有鄉人貨梨於市。");
  EXPECT_FALSE(folder.exists("res/book/lzzy1/page_4.txt"));  // the headline without text ends the volume
  EXPECT_EQ(folder.read("res/book/lzzy1/chapters.txt"),
            "第一卷 故事01 考城隍\n第一卷 故事02 耳中人\n第二卷 故事01 種梨\n");
  // Volume 4 begins the second book with a new title list.
  EXPECT_EQ(folder.read("res/book/lzzy2/page_1.txt"), "\u3000\u3000寧采臣，浙人。");
  EXPECT_EQ(folder.read("res/book/lzzy2/chapters.txt"), "第四卷 故事01 聶小倩\n");
  // Volumes 7 to 9 would fill this book, but none of them is served, and the folder is not created
  // without a story to write.
  EXPECT_FALSE(folder.exists("res/book/lzzy3"));
  EXPECT_EQ(server.requests().size(), 12u);
}

TEST_F(SiteTasks, SgyyWritesEveryChapterOfAPage) {
  server.set("/thread-590-1-1.html", fixture("siteB/sgyy_1.html"));
  server.set("/thread-590-2-1.html", fixture("siteB/sgyy_2.html"));
  server.set("/thread-590-3-1.html", LoopbackServer::Response{503, "busy"});

  ASSERT_EQ(run('B', "downloadBook_sgyy"), 0);

  // Two served pages give three chapter files, so the files are numbered by chapter across pages
  // and not by the number of the page.
  EXPECT_EQ(folder.read("res/book/sgyy/page_1.txt"),
            "\n\u3000\u3000滾滾長江東逝水。\n\u3000\u3000話說天下大勢。");
  EXPECT_EQ(folder.read("res/book/sgyy/page_2.txt"), "\n\u3000\u3000且說董卓。");
  EXPECT_EQ(folder.read("res/book/sgyy/page_3.txt"), "\n\u3000\u3000且說曹操。");
  EXPECT_EQ(folder.read("res/book/sgyy/chapters.txt"),
            "第一回\u2000\u2000宴桃園豪傑三結義\u2000斬黃巾英雄首立功\n"
            "第二回\u2000\u2000張翼德怒鞭督郵\u2000何國舅謀誅宦豎\n"
            "第三回\u2000\u2000議溫明董卓叱丁原O饋金珠\n");
  // The errors are the 503 of page 3 and the 404 of pages 4 to 13: 1 + 10 = 11.
  EXPECT_EQ(errorLines("[downloadBookOnePage_sgyy] error : "), 11u);
  EXPECT_EQ(server.requests().size(), 13u);
}

TEST_F(SiteTasks, FsyyAndJpmchKeepTheChapterThroughTheirClosingPhrase) {
  server.set("/xiaosuo/0001/fsyy/000.htm", fixture("siteC/fsyy_000.htm"));
  server.set("/xiaosuo/0001/fsyy/001.htm", fixture("siteC/fsyy_001.htm"));
  server.set("/xiaosuo/jd/jpmch/000.htm", fixture("siteC/jpmch_000.htm"));

  ASSERT_EQ(run('C', "downloadFsyyImpl"), 0);
  // The cut ends right after the closing phrase, which stays in the file. Tags are kept at this
  // stage as well.
  EXPECT_EQ(folder.read("res/book/fsyy/page_0.txt"),
            "第一回\u3000纣王女娲宫进香</span><br>\n<p>\u3000\u3000诗曰：混沌初分盘古先。</p>\n"
            "<p>\u3000\u3000毕竟不知后事如何，且听下回分解");
  // Without the closing phrase the page is kept to its end.
  EXPECT_EQ(folder.read("res/book/fsyy/page_1.txt"),
            "第二回\u3000冀州侯苏护反商</span><br>\n<p>\u3000\u3000话说纣王。</p>\n</body></html>\n");
  // These pages are numbered from 0, so 099 is the hundredth and last one.
  EXPECT_EQ(server.requests().back(), "/xiaosuo/0001/fsyy/099.htm");

  // The jpmch page holds characters outside GB2312 (GBK), as such pages do.
  ASSERT_EQ(run('C', "downloadJpmchImpl"), 0);
  // The poem already contains "下回分解", so a cut at the first match of those four characters would
  // lose the rest of the chapter.
  EXPECT_EQ(folder.read("res/book/jpmch/page_0.txt"),
            "第一回\u3000景陽岡武松打虎</span>\n<p>\u3000\u3000詩曰：豪華去後行人絕。下回分解不在此。</p>\n"
            "<p>\u3000\u3000畢竟後事如何，且聽下回分解");
  EXPECT_FALSE(folder.exists("res/book/jpmch/page_1.txt"));
}

// This task writes to ../book as seen from the working directory, which is why the files are read
// below the root here.
TEST_F(SiteTasks, JpmWritesBesideTheWorkingDirectory) {
  server.set("/jpm/001.htm", fixture("siteD/jpm_001.htm"));
  ASSERT_EQ(run('D', "downloadImpl"), 0);
  EXPECT_EQ(files::readText(folder.root + "/book/page_1.txt"),
            "\u3000\u3000詞曰：<br>\n\u3000\u3000丈夫隻手把吳鉤。");
  EXPECT_FALSE(files::exists(folder.root + "/book/page_2.txt"));
  EXPECT_EQ(server.requests().size(), 100u);
}

TEST_F(SiteTasks, XyjIndexesAndPages) {
  server.set("/minqingstory/ss2/fly.htm", fixture("siteE/fly.htm"));
  server.set("/minqingstory/ss2/syj_001.htm", fixture("siteE/syj_001.htm"));
  // The answer has a body so that the test can tell a page skipped for its status from one that
  // was merely empty.
  server.set("/minqingstory/ss2/syj_002.htm", LoopbackServer::Response{500, "<html>error</html>"});
  server.set("/minqingstory/ss2/syj_009.htm", fixture("siteE/syj_009.htm"));

  ASSERT_EQ(run('E', "downloadxyjindexes"), 0);
  // The chapter list and the chapter pages come from two separate tasks, each run and checked by
  // itself.
  EXPECT_EQ(folder.read("Books/external/xyj/chapters.txt"),
            "第一回靈根孕育源流出 心性修持大道生\n第二回 悟徹菩提真妙理\n第一百回 徑回東土 五聖成真\n");
  EXPECT_TRUE(log.contains("第二回 悟徹菩提真妙理"));

  ASSERT_EQ(run('E', "downloadxyjpages"), 0);
  EXPECT_EQ(folder.read("Books/external/xyj/book/page_1.txt"),
            "\u3000\u3000詩曰：混沌未分天地亂。\n\u3000\u3000蓋聞天地之數，有十二萬九千六百歲為一元");
  // Page 9 begins at its appendix heading, not at the first "第" of the page.
  EXPECT_EQ(folder.read("Books/external/xyj/book/page_9.txt"),
            "\u3000\u3000話表陝西大國長安城。\n\u3000\u3000乃歷代帝王建都之地");
  // An error page is not written as a chapter.
  EXPECT_FALSE(folder.exists("Books/external/xyj/book/page_2.txt"));
  EXPECT_FALSE(log.contains("downloaded page_2 !"));
  // The walk reaches page 101 although only pages 1 and 9 can be used; the "downloading" line is
  // written for failed pages too.
  EXPECT_TRUE(log.contains("downloading page_101"));
  EXPECT_TRUE(log.contains(server.base() + "/minqingstory/ss2/syj_101.htm"));
  EXPECT_TRUE(log.contains("downloaded page_9 !"));
  EXPECT_EQ(log.lines().back().text, "downloaded all pages done !");
}

TEST_F(SiteTasks, OnePageTaskRunAloneFailsWhenThePageFails) {
  server.set(format(kJhy, "002"), fixture("siteA/jhy_002.html"));
  EXPECT_EQ(run('A', "downloadBookOnePage_jhy", {"2"}), 0);
  EXPECT_TRUE(folder.exists("res/book/jhy/page_2.txt"));
  // Page 3 is not served. Run by itself, the page task passes the failure on as its exit status,
  // which the book task does not.
  EXPECT_EQ(run('A', "downloadBookOnePage_jhy", {"3"}), 1);
  EXPECT_EQ(errorLines("[downloadBookOnePage_jhy] error : "), 1u);
  // The server counts over both runs: one request each, with no second attempt for the failed
  // page.
  EXPECT_EQ(server.requests().size(), 2u);
}

// A page task run on its own fetches the same page and writes the same file as its book task does.
TEST_F(SiteTasks, EveryPageTaskRunAloneWritesWhatItsBookTaskWrites) {
  struct Case {
    // The argument "page" is 0 for the tasks of site C and 1 for the others, following the first
    // number of each walk. "written" is relative to the working directory, hence "../book" for
    // site D.
    char site;
    std::string pageTask, bookTask, page, path, fixture, written;
  } cases[] = {
      {'A', "downloadBookOnePage_jhy", "downloadBook_jhy", "1", format(kJhy, "001"), "siteA/jhy_001.html",
       "res/book/jhy/page_1.txt"},
      {'A', "downloadBookOnePage_rlws", "downloadBook_rlws", "1", format(kRlws, "01"), "siteA/rlws_01.html",
       "res/book/rlws/page_1.txt"},
      {'A', "downloadBookOnePage_lzzy", "downloadBook_lzzy", "1", format(kLzzy, "01"), "siteA/lzzy_01.html",
       "res/book/lzzy1/page_1.txt"},
      {'B', "downloadBookOnePage_sgyy", "downloadBook_sgyy", "1", "/thread-590-1-1.html", "siteB/sgyy_1.html",
       "res/book/sgyy/page_1.txt"},
      {'C', "downloadFsyyOnePage", "downloadFsyyImpl", "0", "/xiaosuo/0001/fsyy/000.htm",
       "siteC/fsyy_000.htm", "res/book/fsyy/page_0.txt"},
      {'C', "downloadJpmchOnePage", "downloadJpmchImpl", "0", "/xiaosuo/jd/jpmch/000.htm",
       "siteC/jpmch_000.htm", "res/book/jpmch/page_0.txt"},
      {'D', "downloadOnePage", "downloadImpl", "1", "/jpm/001.htm", "siteD/jpm_001.htm",
       "../book/page_1.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pageTask);
    server.set(c.path, fixture(c.fixture));
    ASSERT_EQ(run(c.site, c.pageTask, {c.page}), 0);
    ASSERT_TRUE(folder.exists(c.written));
    const std::string alone = folder.read(c.written);
    // The file has to go, or the comparison below could read the copy left by the page task.
    files::removeFile(files::join(folder.work, c.written));
    ASSERT_EQ(run(c.site, c.bookTask), 0);
    EXPECT_EQ(folder.read(c.written), alone);
    // Two empty files would also be equal, so the text must hold something.
    EXPECT_FALSE(alone.empty());
  }
}

// Hostile pages: what one page writes stays within a few times its size, and a page has a size limit.
std::string lzzyPage(int stories, const std::string& storyText, bool ownText) {
  std::string page = "<html><body>\n";
  // The text begins with the tags that close a headline, so a headline without its own text stays
  // open and the search from it runs on to the shared one.
  const std::string text = "</span></span></h2>\n<p>" + storyText + "\n</p>\n";
  for (int i = 1; i <= stories; ++i) {
    page += "<h2><span class=\"mw-headline\" id=\"故事" + std::to_string(i) + "\">";
    if (ownText) page += text;
  }
  if (!ownText) page += text;  // every headline finds this one text
  return page + "</body></html>\n";
}

TEST_F(SiteTasks, HeadlinesSharingOneTextCannotCopyItOverAndOver) {
  // Copied for each of the 300 headlines, these 102,400 bytes would become more than 30 million
  // from a page of under 120 KB.
  const std::string text(100 * 1024, 'x');
  server.set(format(kLzzy, "01"), lzzyPage(300, text, false));
  EXPECT_EQ(run('A', "downloadBookOnePage_lzzy", {"1"}), 1);
  // Not even the folder exists, so the total is checked before the first story is written, not
  // while writing.
  EXPECT_FALSE(folder.exists("res/book/lzzy1"));
  EXPECT_TRUE(log.containsSubstring("[downloadBookOnePage_lzzy] error : page 1 would write more than "));

  // As many stories, each with its own short text, are a page like any other.
  server.set(format(kLzzy, "01"), lzzyPage(300, "\u3000\u3000" + std::string(300, 'y'), true));
  EXPECT_EQ(run('A', "downloadBookOnePage_lzzy", {"1"}), 0);
  EXPECT_EQ(folder.read("res/book/lzzy1/page_300.txt"), "\u3000\u3000" + std::string(300, 'y'));
  EXPECT_EQ(readLinesOf(folder.read("res/book/lzzy1/chapters.txt")).size(), 300u);
}

TEST_F(SiteTasks, FiftyThousandChapterMarkersMakeNoFiles) {
  std::string page;
  // Each marker with its one character of text takes 114 bytes, so the page has 5.7 million bytes.
  // That is below the default size limit, and the refusal must come from the check on what would
  // be written.
  for (int i = 0; i < 50000; ++i)
    page +=
        "<table cellspacing=\"0\" class=\"t_table\" style=\"width:98%\"><tr><td width=\"30%\"><strong>t"
        "</strong></td></tr></table>x";
  server.set("/thread-590-1-1.html", page);
  EXPECT_EQ(run('B', "downloadBookOnePage_sgyy", {"1"}), 1);
  EXPECT_FALSE(folder.exists("res/book/sgyy"));
  EXPECT_TRUE(log.containsSubstring("[downloadBookOnePage_sgyy] error : page 1 would write more than "));
}

TEST_F(SiteTasks, AnEndlessPageStopsAtTheSizeLimit) {
  // One block of 64 KiB is far below the limit of 8,388,608 bytes, which takes 128 of them; the
  // last field makes the body go on past the block.
  server.set(format(kJhy, "001"), LoopbackServer::Response{200, std::string(64 * 1024, 'z'), true});
  EXPECT_EQ(run('A', "downloadBookOnePage_jhy", {"1"}), 1);
  EXPECT_EQ(errorLines("[downloadBookOnePage_jhy] error : Response body larger than 8388608 bytes"), 1u);
  EXPECT_FALSE(folder.exists("res/book/jhy/page_1.txt"));

  // The limit is a setting.
  server.set(format(kJhy, "001"), std::string(2048, 'z'));
  // The setting stands between the task name and its page number, so options are also read after
  // the task. The message names the limit in force, which keeps this error apart from the earlier
  // one.
  EXPECT_EQ(run('A', "downloadBookOnePage_jhy", {"--set", "pageSizeLimit=1024", "1"}), 1);
  EXPECT_EQ(errorLines("[downloadBookOnePage_jhy] error : Response body larger than 1024 bytes"), 1u);
}

TEST_F(SiteTasks, UnreachableOrUnsetSiteEndsWithAFailure) {
  // A port that nothing listens on.
  std::string deadBase;
  {
    // The server is closed at the end of this block, which leaves an address whose port was in use
    // a moment ago and now refuses connections.
    LoopbackServer closed;
    deadBase = closed.base();
  }
  // folder.run() is called directly because run() would point the site at the live server.
  EXPECT_EQ(folder.run({"--set", "siteE=" + deadBase, "--set", "pageDelay=0", "downloadxyjindexes"}), 1);
  EXPECT_EQ(errorLines("[downloadxyjindexes] error : "), 1u);
  EXPECT_FALSE(folder.exists("Books/external/xyj/chapters.txt"));

  // A site without an address fails the whole book task with status 1, unlike single pages that
  // fail during a walk.
  EXPECT_EQ(folder.run({"--set", "pageDelay=0", "downloadBook_jhy"}), 1);
  EXPECT_TRUE(log.contains("siteA is not set"));
}

}  // namespace
}  // namespace lantai
