// File access: atomic replacement, listing and errors that name the path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A file the user names is read only when it is a regular file within the limit, and the refusal says
// why: the size comes from the file system before a byte is read (a sparse 2 GB file costs nothing), and a
// FIFO, folder or device is never read at all.
TEST(Files, ReadsAtMostTheLimitAndSaysWhyAFileIsRefused) {
  const std::string dir = files::tempDirectory("lantai-files");
  const std::string small = dir + "/small.txt";
  files::writeText(small, "12345");
  const std::string sparse = dir + "/sparse.txt";
  {
    const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 2LL << 30), 0);
    ::close(fd);
  }
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string longName = dir + "/" + std::string(300, 'n') + ".txt";

  EXPECT_EQ(files::readFileAtMost(small, 5).size(), 5u);
  EXPECT_EQ(files::whyNotRegularFile(small), "");
  try {
    files::readFileAtMost(sparse, 128 << 20);
    ADD_FAILURE() << "read";
  } catch (const FileTooLargeError& e) {
    EXPECT_EQ(e.size, 2ull << 30);
  }
  EXPECT_THROW(files::readFileAtMost(small, 4), FileTooLargeError);

  const struct {
    std::string path;
    std::string message;
  } refused[] = {
      {dir + "/missing.txt", "no such file: " + dir + "/missing.txt"},
      {fifo, "cannot read " + fifo + ": not a regular file"},
      {dir, "cannot read " + dir + ": not a regular file"},
      {"/dev/zero", "cannot read /dev/zero: not a regular file"},
      {"/dev/null", "cannot read /dev/null: not a regular file"},
      {longName, "cannot open " + longName + ": File name too long"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path.substr(0, 80));
    try {
      files::readFileAtMost(c.path, 1 << 20);
      ADD_FAILURE() << "read";
    } catch (const FileError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(files::whyNotRegularFile(c.path), c.message);
  }
  files::removeAll(dir);
}

TEST(Files, MessagesShowControlCharactersOfNamesEscaped) {
  EXPECT_EQ(files::shown("a\nb\tc\rd\x01\x7f"
                         "書.txt"),
            "a\\nb\\tc\\rd\\x01\\x7f書.txt");
  try {
    files::readBytes("/nonexistent/two\nlines");
    ADD_FAILURE() << "read";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("two\\nlines"), std::string::npos) << e.what();
  }
}
