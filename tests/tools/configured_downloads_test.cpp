// Downloads driven by the batch settings file, and the zip of the book folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "ToolFolder.h"
#include "base/DataServices.h"
#include "support/LoopbackServer.h"

namespace lantai {
namespace {

using testing::LoopbackServer;
using testing::ToolFolder;

// Each test writes cfg.txt, runs a task by name and then looks at the files under native/, the
// requests that reached the loopback server and the captured log.
class ConfiguredDownloads : public ::testing::Test {
 protected:
  void config(const std::string& lines) { files::writeText(folder.root + "/cfg.txt", lines); }
  // The delay setting goes in front of the task and its arguments, so that a page walk does not
  // wait between requests. The result is the exit status of the run.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--set", "pageDelay=0"});
    return folder.run(args);
  }
  std::string native(const std::string& path) const { return folder.root + "/native/" + path; }
  // Names must match exactly, so a folder entry has to be asked for with its closing "/".
  static bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  ToolFolder folder;
  LoopbackServer server;
  // The capture gathers lines over all runs of a test, so a test that loops over cases clears it
  // before each run.
  Log::Capture log;
};

// Two counters run side by side: pages 6, 7 and 8 are requested as 006, 007 and 008, and saved as
// page_10, page_11 and page_12.
TEST_F(ConfiguredDownloads, PageWalkPadsThePageNumberAndNumbersTheFilesFromTheSaveIndex) {
  server.set("/hlm/006.htm", "第六頁");
  server.set("/hlm/007.htm", "第七頁");
  config("bookName=hlm\nrootUrl=" + server.base() +
         "/hlm/{0}.htm\nstartPageIndex=6\nendPageIndex=8\nstartSavePageIndex=10\npageIndexPad=3\n");

  // Page 8 is not served, yet the status is 0: a failed page does not fail the walk.
  ASSERT_EQ(run({"downloadpages"}), 0);

  EXPECT_EQ(files::readText(native("hlm/book/page_10.txt")), "第六頁");
  EXPECT_EQ(files::readText(native("hlm/book/page_11.txt")), "第七頁");
  EXPECT_FALSE(files::exists(native("hlm/book/page_12.txt")));  // page 8 answered 404
  EXPECT_TRUE(log.containsSubstring("[downloadpages] error : "));
  // Progress lines carry the save number, while the logged URL carries the padded page number.
  EXPECT_TRUE(log.contains("downloading page_10"));
  EXPECT_TRUE(log.contains(server.base() + "/hlm/007.htm"));
  EXPECT_TRUE(log.contains("downloaded page_11 !"));
  // endPageIndex is inclusive, so the walk ends with page_12; a page_13 would mean that one page
  // too many was fetched.
  EXPECT_FALSE(log.contains("downloaded page_13 !"));
  EXPECT_EQ(log.lines().back().text, "downloaded all pages done !");
  const auto names = zip::entryNames(native("hlm.zip"));
  EXPECT_TRUE(has(names, "hlm/book/page_10.txt"));
  EXPECT_TRUE(has(names, "hlm/book/page_11.txt"));
}

// The page itself is not served and the run still returns 0; what counts is the one request, with
// a plain "7", made when start and end are equal.
TEST_F(ConfiguredDownloads, NoPaddingWhenThePadIsZero) {
  config("bookName=hlm\nrootUrl=" + server.base() +
         "/p{0}.htm\nstartPageIndex=7\nendPageIndex=7\npageIndexPad=0\n");
  ASSERT_EQ(run({"downloadpages"}), 0);
  EXPECT_EQ(server.requests(), std::vector<std::string>{"/p7.htm"});
}

TEST_F(ConfiguredDownloads, OnePageByNameOrByUrl) {
  server.set("/hlm/index.htm", "目錄頁");
  server.set("/single.htm", "單頁");
  config("bookName=hlm\nrootUrl=" + server.base() + "/hlm\npageName=index.htm\npageSaveName=index.html\n" +
         "pageUrl=" + server.base() + "/single.htm\ndownloadType=1\n");

  // "true" joins rootUrl and pageName with a "/", while "false" below takes pageUrl as it stands.
  ASSERT_EQ(run({"downloadonepage", "true"}), 0);
  EXPECT_EQ(files::readText(native("hlm/index.html")), "目錄頁");
  EXPECT_TRUE(has(zip::entryNames(native("hlm.zip")), "hlm/index.html"));
  EXPECT_TRUE(log.contains("downloaded indexes done !"));

  // Both forms save under pageSaveName, so the new text also shows that an existing page is
  // replaced.
  ASSERT_EQ(run({"downloadonepage", "false"}), 0);
  EXPECT_EQ(files::readText(native("hlm/index.html")), "單頁");
}

// After an HTTP error the answer is still written and the download goes on to the zip and its last log
// line; the exit status says it failed. An empty answer or one cut off at the size limit is not written
// over the page kept from before.
TEST_F(ConfiguredDownloads, OnePageErrorKeepsTheAnswerAndGoesOn) {
  server.set("/gone.htm", LoopbackServer::Response{410, "<html>gone</html>"});
  server.set("/empty.htm", LoopbackServer::Response{500, ""});
  server.set("/large.htm", std::string(100, 'x'));
  struct Case {
    std::string path;
    // For /large.htm the 100 bytes served exceed the limit of 64 set below, while the 17 bytes of
    // /gone.htm fit.
    std::string expected;  // p.html afterwards; it held "earlier" before
    // Left empty where no particular line is checked.
    std::string errorLine;
  } cases[] = {
      {"/gone.htm", "<html>gone</html>", ""},
      {"/empty.htm", "earlier", ""},
      {"/large.htm", "earlier", "../native/hlm/p.html not written: the page is larger than pageSizeLimit"},
  };
  for (const Case& c : cases) {
    files::createDirectories(native("hlm"));
    // The page is put back for each case because the first one overwrites it, and the archive is
    // removed so that the entry found later must come from this run.
    files::writeText(native("hlm/p.html"), "earlier");
    files::removeFile(native("hlm.zip"));
    config("bookName=hlm\npageUrl=" + server.base() + c.path + "\npageSaveName=p.html\ndownloadType=1\n");
    log.clear();
    EXPECT_EQ(run({"--set", "pageSizeLimit=64", "downloadonepage"}), 1) << c.path;
    EXPECT_EQ(files::readText(native("hlm/p.html")), c.expected) << c.path;
    // The archive is built even when nothing new was written, and then holds the page that was
    // kept.
    EXPECT_TRUE(has(zip::entryNames(native("hlm.zip")), "hlm/p.html")) << c.path;
    EXPECT_EQ(log.lines().back().text, "downloaded indexes done !") << c.path;
    if (!c.errorLine.empty()) {
      EXPECT_TRUE(log.contains(c.errorLine)) << c.path;
    }
  }
}

TEST_F(ConfiguredDownloads, NamesThatLeaveTheBookFolderAreRefused) {
  server.set("/x.htm", "x");
  struct Case {
    std::string lines;
    std::string task;
  } cases[] = {
      {"bookName=../../escape\nrootUrl=" + server.base() + "/x.htm\nendPageIndex=1\n", "downloadpages"},
      {"bookName=..\npageUrl=" + server.base() + "/x.htm\npageSaveName=p.txt\n", "downloadonepage"},
      {"bookName=hlm\npageUrl=" + server.base() + "/x.htm\npageSaveName=../../p.txt\n", "downloadonepage"},
  };
  for (const Case& c : cases) {
    config(c.lines);
    // Without this, an "Invalid " line from the case before would satisfy the check.
    log.clear();
    EXPECT_EQ(run({c.task}), 1) << c.lines;
    EXPECT_TRUE(log.containsSubstring("Invalid ")) << c.lines;
  }
  // No request in any of the cases means that the names are checked before anything is fetched.
  EXPECT_TRUE(server.requests().empty());
  // These are the places the names lead to: native/../../escape lies beside the root, and both
  // native/../p.txt and native/hlm/../../p.txt are p.txt in the root.
  EXPECT_FALSE(files::exists(folder.root + "/../escape"));
  EXPECT_FALSE(files::exists(folder.root + "/p.txt"));
}

TEST_F(ConfiguredDownloads, CompressBookReplacesTheArchive) {
  config("bookName=hlm\n");
  files::createDirectories(native("hlm/book"));
  files::writeText(native("hlm/chapters.txt"), "紅樓夢\n");
  // Bytes that are no archive at the target show that the file is replaced rather than opened and
  // added to.
  files::writeText(native("hlm.zip"), "not a zip");
  ASSERT_EQ(run({"compressBook"}), 0);
  const auto names = zip::entryNames(native("hlm.zip"));
  EXPECT_TRUE(has(names, "hlm/chapters.txt"));
  // The book folder is empty and still gets an entry of its own.
  EXPECT_TRUE(has(names, "hlm/book/"));
}

}  // namespace
}  // namespace lantai
