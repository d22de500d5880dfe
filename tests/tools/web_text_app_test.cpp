// The webtext command line: help, settings file and overrides, and the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>

#include "ToolFolder.h"
#include "base/DataServices.h"
#include "support/LoopbackServer.h"
#include "tools/WebTextDownloader.h"

namespace lantai {
namespace {

using testing::LoopbackServer;
using testing::ToolFolder;

// Runs the built executable in `dir`; returns its exit status and its standard output.
std::pair<int, std::string> runExecutable(const std::string& dir, const std::string& arguments) {
  // The cd comes first so that relative paths in the arguments, the settings file and the output
  // resolve inside `dir`. Both paths are in single quotes to survive spaces, while `arguments`
  // goes in bare so that the shell splits it into words.
  const std::string command = "cd '" + dir + "' && '" + std::string(LANTAI_APPS_DIR) + "/webtext/webtext' " +
                              arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  // An exit status lies in 0 .. 255, so -1 cannot be mistaken for one.
  if (!pipe) return {-1, ""};
  std::string out;
  char buf[4096];
  // Reading goes on until fread returns 0, so the program is not stopped by a full or closed pipe
  // before it has finished writing.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  // pclose waits for the shell and returns a wait status, not the exit status itself, so it has to
  // be unpacked by the macros below.
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(WebTextApp, HelpListsTheTasks) {
  ToolFolder folder;
  const auto [status, out] = runExecutable(folder.work, "--help");
  EXPECT_EQ(status, 0);
  // The names come from the downloader's own table, so a task added there but absent from the help
  // fails here.
  for (const auto& task : WebTextDownloader::taskList())
    EXPECT_NE(out.find("  " + task.name), std::string::npos) << task.name;
  EXPECT_NE(out.find("pageDelay"), std::string::npos);
}

TEST(WebTextApp, ExecutableRunsATaskAndReportsFailure) {
  ToolFolder folder;
  // The line starts with an ideographic space, which the task has to strip: the result below has
  // none.
  folder.write("res/book_temp/rlws/chapters.txt", "\u3000儒林外史\n");
  EXPECT_EQ(runExecutable(folder.work, "--set resourcesRoot=res buildTitles_rlws").first, 0);
  EXPECT_EQ(folder.read("res/book/rlws/chapters.txt"), "儒林外史\n");
  // Without its input the task ends with an error.
  EXPECT_EQ(runExecutable(folder.work, "--set resourcesRoot=none buildTitles_rlws").first, 1);
}

TEST(WebTextApp, BadCommandLinesAndSettings) {
  ToolFolder folder;
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"noSuchTask"}},
      {{"--bogus"}},
      {{"--set", "noEquals", "buildCNCharacters"}},
      {{"--set", "unknownKey=1", "buildCNCharacters"}},
      {{"--set", "pageDelay=soon", "buildCNCharacters"}},
      {{"--set", "pageDelay=-1", "buildCNCharacters"}},
      {{"--set", "pageSizeLimit=0", "buildCNCharacters"}},
      {{"--set", "pageSizeLimit=8MB", "buildCNCharacters"}},
      {{"--config", "missing.json", "buildCNCharacters"}},
      {{"downloadBookOnePage_jhy"}},  // no page number: starts, then fails
  };
  // The last case fails while running and the others before that, so the loop asks just for a
  // nonzero status.
  for (const Case& c : cases) {
    const int status = folder.run(c.args);
    EXPECT_NE(status, 0) << c.args.front();
  }
  // The JSON breaks off after the colon. Status 2 tells unreadable settings from a failed task,
  // which gives 1 in the test above.
  folder.write("broken.json", "{\"siteA\": ");
  EXPECT_EQ(folder.run({"--config", "broken.json", "buildCNCharacters"}), 2);
}

TEST(WebTextApp, SettingsFileAndOverrides) {
  ToolFolder folder;
  LoopbackServer server;
  // The page is served as GB2312 and expected on disk as UTF-8, so the conversion is tested too.
  // Page 4 is asked for as 004 but saved as page_4.
  server.set("/xiaosuo/0001/fsyy/004.htm",
             encoding::convert("<span class=\"s3\">第五回</span>", "UTF-8", "GB2312"));
  Log::Capture log;
  // The settings file in the working directory is read by default; --set wins over it.
  folder.write("webtext.json",
               "{\"siteC\": \"" + server.base() + "/\", \"pageDelay\": 0, \"resourcesRoot\": \"wrong\"}");
  EXPECT_EQ(folder.run({"--set", "resourcesRoot=res", "downloadFsyyOnePage", "4"}), 0);
  EXPECT_EQ(folder.read("res/book/fsyy/page_4.txt"), "第五回</span>");

  // This siteC has no slash at its end, unlike the one above, and must reach the same page.
  // webtext.json is still in the folder, so output under res2 shows that --config replaced it.
  folder.write("other.json", "{\"siteC\": \"" + server.base() + "\", \"resourcesRoot\": \"res2\"}");
  EXPECT_EQ(folder.run({"--config", "other.json", "--set", "pageDelay=0", "downloadFsyyOnePage", "4"}), 0);
  EXPECT_TRUE(folder.exists("res2/book/fsyy/page_4.txt"));
}

TEST(WebTextApp, PageDelayIsWaitedBetweenPages) {
  ToolFolder folder;
  folder.write("res/book_temp/fsyy/page_0.txt", "x");
  // Each of the hundred files waits a tenth of pageDelay.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(folder.run({"--set", "resourcesRoot=res", "--set", "pageDelay=0.02", "buildFsyyContents"}), 0);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // A tenth of 0.02 s is 0.002 s, and a hundred of those make 0.2 s. There is no upper bound,
  // because a busy machine may take longer.
  EXPECT_GE(elapsed, 0.2);
}

}  // namespace
}  // namespace lantai
