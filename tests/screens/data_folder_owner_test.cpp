// One process owns a data folder: a second reader says so and ends, a crashed reader leaves the folder free,
// and lantai --import while a reader runs hands the file to that reader, so that neither undoes what the
// other saved. The real program, in real processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <thread>

#include "base/Files.h"
#include "base/Json.h"
#include "platform/RunCommand.h"
#include "platform/hosts/DataFolderLock.h"

extern char** environ;

namespace lantai::test {
namespace {

const std::string kExe = std::string(LANTAI_APPS_DIR) + "/lantai/lantai";

class DataFolderOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    mDir = files::tempDirectory("lantai-owner");
    mData = mDir + "/data";
    files::createDirectories(mData);
  }
  void TearDown() override {
    if (mReader > 0) {
      ::kill(mReader, SIGKILL);
      ::waitpid(mReader, nullptr, 0);
    }
    files::removeAll(mDir);
  }

  // A headless reader on the data folder running the script, in the background; returns once it owns the
  // folder.
  void startReader(const std::string& script, const std::vector<std::string>& extra = {}) {
    files::writeText(mDir + "/script.txt", script);
    std::vector<std::string> args = {kExe,         "--headless", "--size",   "800x1280",
                                     "--data-dir", mData,        "--script", mDir + "/script.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = mDir + "/reader.out";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ASSERT_EQ(::posix_spawn(&mReader, kExe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 200 && !DataFolderLock::holder(mData); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(DataFolderLock::holder(mData)) << "the reader did not take the folder";
  }
  int waitForReader() {
    int status = 0;
    ::waitpid(mReader, &status, 0);
    mReader = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string run(const std::string& args, int& rc) {
    return testing::runCommand(kExe + " --data-dir " + mData + " " + args, rc);
  }
  Json settings() {
    auto j = Json::parse(files::readText(mData + "/settings.json"));
    return j ? *j : Json::object();
  }

  std::string mDir;
  std::string mData;
  pid_t mReader = 0;
};

std::string novelText() {
  std::string t = "《小書》\n\n";
  for (const char* n : {"一", "二", "三"}) {
    t += std::string("第") + n + "回　回目\n";
    for (int p = 0; p < 10; ++p)
      t += "\u3000\u3000話說此回之中，眾人各自散去，天色已晚，城中百姓聞知此事。\n";
  }
  return t;
}

TEST_F(DataFolderOwner, ASecondReaderIsRefusedAndACrashedOneLeavesTheFolderFree) {
  startReader("sleep 30\n");
  const pid_t first = mReader;
  int rc = 0;
  const std::string out = run("--headless --frames 1", rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out.find("is in use by lantai (process " + std::to_string(first) + ")"), std::string::npos)
      << out;

  ::kill(first, SIGKILL);  // as a crash ends it
  waitForReader();
  EXPECT_FALSE(DataFolderLock::holder(mData));
  run("--headless --frames 1", rc);
  EXPECT_EQ(rc, 0);
}

TEST_F(DataFolderOwner, AnImportWhileTheReaderRunsIsHandedToItAndBothSavesStay) {
  // The reader turns two pages of a packaged book, then reads on while the file is imported, and quits.
  startReader("wait 3\nkey right\nwait 1\nkey right\nwait 1\nsleep 6\n", {"--open", "tang300"});
  files::writeText(mDir + "/small.txt", novelText());
  int rc = 0;
  const std::string out = run("--import " + mDir + "/small.txt", rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("has the data folder open; " + mDir + "/small.txt handed to it"), std::string::npos)
      << out;
  EXPECT_NE(out.find("imported " + mDir + "/small.txt as book small (小書, 3 chapters, UTF-8)"),
            std::string::npos)
      << out;
  // On the shelf the moment the importer says so: the book and its place in the history.
  EXPECT_TRUE(files::isFile(mData + "/books/temp/small.pw"));
  EXPECT_EQ(waitForReader(), 0) << files::readText(mDir + "/reader.out");

  const Json s = settings();
  ASSERT_TRUE(s.find("readedBooks"));
  const auto history = Json::parse(s.find("readedBooks")->asString());
  ASSERT_TRUE(history && history->isArray());
  bool small = false;
  for (const Json& id : history->asArray()) small = small || id.asString() == "small";
  EXPECT_TRUE(small) << s.find("readedBooks")->asString();
  ASSERT_TRUE(s.find("tang300"));
  const auto record = Json::parse(s.find("tang300")->asString());
  ASSERT_TRUE(record && record->find("pageIndex"));
  EXPECT_GT(record->find("pageIndex")->asNumber(), 0) << "the reader's place was lost";
  EXPECT_EQ(files::listFiles(mData + "/handover"), std::vector<std::string>{});
}

}  // namespace
}  // namespace lantai::test
