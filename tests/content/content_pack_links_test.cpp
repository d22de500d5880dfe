// pwpack pack on a folder holding symbolic links and special files: only regular files and real folders
// go into the archive; the others are skipped with a line each, never followed or opened (a FIFO would
// block the pack, a link to /dev/zero would never end, a link out of the folder would pack that file).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "ContentFixture.h"
#include "base/Log.h"
#include "content/BinaryReader.h"
#include "content/FileCompresser.h"
#include "pwpack/Pwpack.h"

namespace lantai::test {
namespace {

namespace fs = std::filesystem;

class PackLinks : public ContentTest {
 protected:
  int pack(const std::string& in, const std::string& out) {
    std::ostringstream o, e;
    const int rc = pwpack::run({"pack", in, out}, o, e);
    err = e.str();
    return rc;
  }
  ArchiveIndex index(const std::string& archive) {
    const Bytes stream = FileCompresser::decompressFile(archive);
    BinaryReader br(stream);
    return FileCompresser::readIndex(br);
  }
  std::string err;
};

TEST_F(PackLinks, LinksAndSpecialFilesAreSkippedNeverFollowed) {
  write("outside/secret.txt", "not part of the book");
  write("book/chapters.txt", "書\n");
  write("book/book/page_1.txt", "第一回");
  fs::create_symlink("/dev/zero", path("book/zero"));
  fs::create_symlink(path("outside/secret.txt"), path("book/book/page_2.txt"));
  fs::create_symlink(path("outside"), path("book/linked-folder"));
  fs::create_symlink("..", path("book/book/loop"));
  fs::create_symlink(path("nowhere"), path("book/dangling"));
  ASSERT_EQ(::mkfifo(path("book/fifo").c_str(), 0600), 0);
  fs::create_directories(path("book/only-links"));
  fs::create_symlink(path("outside/secret.txt"), path("book/only-links/s"));

  Log::Capture log;
  ASSERT_EQ(pack(path("book"), path("book.pw")), 0) << err;

  const ArchiveIndex idx = index(path("book.pw"));
  ASSERT_EQ(idx.files.size(), 2u);
  EXPECT_EQ(idx.files[0].path, "book/chapters.txt");
  EXPECT_EQ(idx.files[1].path, "book/book/page_1.txt");
  // A folder that held links only is kept, empty.
  EXPECT_EQ(idx.folders, std::vector<std::string>{"book/only-links"});
  for (const char* skipped : {"book/zero", "book/book/page_2.txt", "book/linked-folder", "book/book/loop",
                              "book/dangling", "book/only-links/s"})
    EXPECT_TRUE(log.contains("skipped " + path(skipped) + ": a symbolic link is not packed")) << skipped;
  EXPECT_TRUE(log.contains("skipped " + path("book/fifo") + ": not a regular file or folder"));
}

TEST_F(PackLinks, AFifoOrDeviceNamedAsTheInputIsRefused) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  for (const std::string& in : {path("fifo"), std::string("/dev/zero")}) {
    EXPECT_EQ(pack(in, path("out.pw")), 1) << in;
    EXPECT_NE(err.find("not a regular file or folder: " + in), std::string::npos) << err;
    EXPECT_FALSE(files::exists(path("out.pw")));
  }
}

// The read itself refuses what is not a regular file, so a name swapped after the listing is not opened.
TEST_F(PackLinks, ReadingARegularFileRefusesLinksAndFifos) {
  write("real.txt", "text");
  fs::create_symlink(path("real.txt"), path("link"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(textOf(files::readRegularFile(path("real.txt"))), "text");
  EXPECT_THROW(files::readRegularFile(path("link")), FileError);
  EXPECT_THROW(files::readRegularFile(path("fifo")), FileError);
  EXPECT_THROW(files::readRegularFile("/dev/zero"), FileError);
}

}  // namespace
}  // namespace lantai::test
