// File access: atomic replacement, listing and errors that name the path.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>

#include "base/Files.h"

using namespace lantai;

TEST(Files, WriteReplacesAtomicallyAndLeavesNoTemporaries) {
  const std::string dir = files::tempDirectory("lantai-files");
  const std::string path = files::join(dir, "a.txt");
  files::writeText(path, "a much longer first content");
  files::writeText(path, "short");
  EXPECT_EQ(files::readText(path), "short");
  EXPECT_EQ(files::listFiles(dir), std::vector<std::string>{"a.txt"});

  // A write that cannot be done leaves the old file as it was.
  const std::string blocked = files::join(dir, "ro");
  files::createDirectories(blocked);
  files::writeText(files::join(blocked, "f"), "old");
  ::chmod(blocked.c_str(), 0500);
  if (::geteuid() != 0) {  // root ignores permissions
    EXPECT_THROW(files::writeText(files::join(blocked, "f"), "new"), FileError);
    EXPECT_EQ(files::readText(files::join(blocked, "f")), "old");
  }
  ::chmod(blocked.c_str(), 0700);
  files::removeAll(dir);
  EXPECT_FALSE(files::exists(dir));
}

// The durable write (the settings file's): its permissions, and the moment before the replace, when the
// temporary file is complete and a failure still leaves the old file.
TEST(Files, DurableWriteWithItsModeAndAFailureBeforeTheReplace) {
  const std::string dir = files::tempDirectory("lantai-files");
  const std::string path = files::join(dir, "settings.json");
  files::writeText(path, "old", {.durable = true, .mode = 0600});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::string seen;
  const auto peek = [&] {
    for (const std::string& name : files::listFiles(dir))
      if (name != "settings.json") seen = files::readText(files::join(dir, name));
    EXPECT_EQ(files::readText(path), "old");
  };
  files::writeText(path, "new text", {.durable = true, .beforeReplace = peek});
  EXPECT_EQ(seen, "new text");
  EXPECT_EQ(files::readText(path), "new text");

  EXPECT_THROW(
      files::writeText(path, "lost", {.durable = true, .beforeReplace = [] { throw FileError("full"); }}),
      FileError);
  EXPECT_EQ(files::readText(path), "new text");
  EXPECT_EQ(files::listFiles(dir), std::vector<std::string>{"settings.json"});
  files::removeAll(dir);
}

TEST(Files, ListsFoldersAndFilesSeparately) {
  const std::string dir = files::tempDirectory("lantai-files");
  files::createDirectories(dir + "/sub/deeper");
  files::writeBytes(dir + "/x.bin", Bytes{0, 1, 2});
  files::writeBytes(dir + "/\u66f8.txt", Bytes{});
  auto names = files::listFiles(dir);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"x.bin", "\u66f8.txt"}));
  EXPECT_EQ(files::listDirectories(dir), std::vector<std::string>{"sub"});
  EXPECT_EQ(files::fileSize(dir + "/x.bin"), 3);
  EXPECT_EQ(files::readBytes(dir + "/\u66f8.txt").size(), 0u);
  EXPECT_EQ(files::fileName(dir + "/sub/deeper/"), "deeper");
  EXPECT_EQ(files::parentPath(dir + "/sub/deeper"), dir + "/sub");
  files::removeAll(dir);
}

TEST(Files, ErrorsNameThePath) {
  try {
    files::readBytes("/nonexistent/lantai/file");
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/lantai/file"), std::string::npos);
  }
  const std::string dir = files::tempDirectory("lantai-files");
  EXPECT_THROW(files::readBytes(dir), FileError);  // a folder is not a file
  EXPECT_NO_THROW(files::removeAll(dir + "/absent"));
  files::removeAll(dir);
}
