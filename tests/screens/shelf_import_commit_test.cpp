// An import cut short by a crash at any step of its commit: the next start leaves the old book or the new
// one whole, on the shelf, with no leftovers and the id free for the next import. The crash is real: a child
// process ends itself (no unwinding, no clean-up) just before the n-th rename or removal of the file layer.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "import/ImportCommit.h"
#include "import/ShelfImport.h"
#include "platform/hosts/Launcher.h"
#include "screens/shelf_fixture.h"

namespace lantai::test {
namespace {

std::string novel(const std::string& title, int chapters) {
  std::string t = "《" + title + "》\n\n";
  const char* numbers[] = {"一", "二", "三", "四", "五"};
  for (int i = 0; i < chapters; ++i) {
    t += std::string("第") + numbers[i] + "回　回目\n";
    for (int p = 0; p < 8; ++p)
      t += "\u3000\u3000" + title + "話說此回之中，眾人各自散去，天色已晚，城中百姓聞知此事。\n";
  }
  return t;
}

constexpr int kCompleted = 0;
constexpr int kCrashed = 42;

// Imports path onto the shelf of dataDir in a child process that dies before the crashAt-th change of the
// file layer; the child's exit code (kCrashed, or kCompleted when the import ended first).
int importCrashingAt(const std::string& dataDir, const std::string& path, int crashAt) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int changes = 0;
    try {
      LaunchOptions o;
      o.headless = true;
      o.dataDir = dataDir;
      o.openLogFile = false;
      Launcher::configure(o);
      Log::setEcho(false);
      files::setFaultHook([&](std::string_view, const std::string&) {
        if (++changes == crashAt) ::_exit(kCrashed);
      });
      importToShelf(path);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(kCompleted);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> leftoversBelow(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp-") != std::string::npos || name.find(".old") != std::string::npos ||
        name.ends_with(".commit"))
      out.push_back(e.path().string());
  }
  return out;
}

class ImportCommitTest : public ShelfTest {
 protected:
  // The title of the book the shelf shows under id after a start on the data folder (empty: none), checked
  // to be whole: its archive opens, and its entry has the archive's digest.
  std::string titleOnShelfAfterStart(const std::string& id) {
    App& app = start();
    EXPECT_TRUE(app.waitForShelf());
    EXPECT_EQ(leftoversBelow(dataDir() + "/books"), std::vector<std::string>{});
    const std::string archive = dataDir() + "/books/temp/" + id + ".pw";
    const std::string entry = dataDir() + "/books/imported/" + id;
    EXPECT_EQ(files::isFile(archive), files::isDirectory(entry)) << "an archive without its entry, or back";
    if (!files::isFile(archive)) return {};
    EXPECT_EQ(files::readText(entry + "/md5.txt"), StaticData::md5File(archive));
    for (const auto& item : App::shelf()->currentBookItems())
      if (item->id == id) return item->title;
    ADD_FAILURE() << id << " is in the data folder but not on the shelf";
    return {};
  }
};

TEST_F(ImportCommitTest, ACrashAtAnyStepLeavesTheOldBookOrTheNewOneAndTheIdFree) {
  const std::string path = mDir + "/tale.txt";
  for (const bool replacing : {false, true}) {
    int crashAt = 1;
    for (;; ++crashAt) {
      SCOPED_TRACE((replacing ? "replacing, crash before change " : "new, crash before change ") +
                   std::to_string(crashAt));
      mApp.reset();
      files::removeAll(dataDir());
      if (replacing) {
        files::writeText(path, novel("舊書", 2));
        ASSERT_EQ(importCrashingAt(dataDir(), path, 0), kCompleted);
      }
      files::writeText(path, novel("新書", 3));
      const int rc = importCrashingAt(dataDir(), path, crashAt);
      ASSERT_TRUE(rc == kCrashed || rc == kCompleted) << rc;
      const std::string title = titleOnShelfAfterStart("tale");
      if (rc == kCompleted) {
        EXPECT_EQ(title, "新書");
        break;
      }
      EXPECT_TRUE(title == (replacing ? "舊書" : "") || title == "新書") << title;
      // The id is still the book's own: importing the file again replaces it under the same id.
      mApp.reset();
      EXPECT_EQ(importCrashingAt(dataDir(), path, 0), kCompleted);
      EXPECT_EQ(titleOnShelfAfterStart("tale"), "新書");
    }
    EXPECT_GT(crashAt, 8) << "the commit has more steps than were crashed at";
  }
}

// What a crash left with the importer before the journal: the archive in place and the old entry moved
// aside as <id>.old-PID, the id then taken for a downloaded book's.
TEST_F(ImportCommitTest, AnEntryAnOlderImportLeftAsideIsPutBack) {
  const std::string path = mDir + "/tale.txt";
  files::writeText(path, novel("舊書", 2));
  ASSERT_EQ(importCrashingAt(dataDir(), path, 0), kCompleted);
  const std::string entries = dataDir() + "/books/imported";
  files::rename(entries + "/tale", entries + "/tale.old-4242");
  files::writeText(entries + "/tale.old-4242/md5.txt", "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(titleOnShelfAfterStart("tale"), "舊書");
  EXPECT_FALSE(files::exists(entries + "/tale.old-4242"));
}

}  // namespace
}  // namespace lantai::test
