// The .pw container: gzip streams, the exact stream layout, entry lookup, unpacking, and hostile archives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <random>

#include "ContentFixture.h"
#include "base/DataServices.h"
#include "content/FileCompresser.h"

namespace lantai::test {
namespace {

namespace fs = std::filesystem;

// Little-endian, lowest byte first. The shift works on the unsigned form, so a negative value
// gives its two's complement bytes: -1 becomes FF FF FF FF, which the negative count case below
// relies on.
Bytes le32(int32_t v) {
  Bytes b(4);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  return b;
}
Bytes le64(int64_t v) {
  Bytes b(8);
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
  return b;
}
// A string as the tables hold it: the length in bytes, not characters, then the bytes without a
// terminator. The length goes out seven bits at a time, lowest group first, with the high bit set
// on every byte but the last. 300 becomes AC 02, and an empty string is the single byte 00.
Bytes str(const std::string& s) {
  Bytes b;
  uint64_t n = s.size();
  while (n >= 0x80) {
    // The cast keeps the low eight bits and the OR forces the top one on, so bit 7 of the length
    // is not lost: the shift below leaves it for the next byte.
    b.push_back(static_cast<uint8_t>(n | 0x80));
    n >>= 7;
  }
  b.push_back(static_cast<uint8_t>(n));
  b.insert(b.end(), s.begin(), s.end());
  return b;
}
// The parts are copied into the list before the call, so a caller may write s = cat({s, more}) and
// grow a stream from itself.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A decompressed stream with the given tables; data appended after the tables.
struct Row {
  std::string path;
  // Counted from the start of the decompressed stream, not from the end of the tables. Signed,
  // like the length, so that a test can write a negative one.
  int64_t offset;
  int64_t length;
};
// Writes folder count, folder names, file count, file rows and data, in that order. Nothing is
// checked against the data, so rows may point anywhere; the counts do come from the vectors, which
// is why tests of a false count join their bytes by hand.
Bytes rawStream(const std::vector<std::string>& folders, const std::vector<Row>& rows, const Bytes& data) {
  Bytes s = le32(static_cast<int32_t>(folders.size()));
  for (const auto& f : folders) s = cat({s, str(f)});
  s = cat({s, le32(static_cast<int32_t>(rows.size()))});
  for (const auto& r : rows) s = cat({s, str(r.path), le64(r.offset), le64(r.length)});
  return cat({s, data});
}

// A well-formed stream whose rows point at the data that follows the tables.
Bytes goodStream(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<Row> rows;
  // Offsets include the tables, so their full size must be known before the first row is made. 8
  // is the two four-byte counts; each row then adds its prefixed name and 16 bytes for offset and
  // length. For x/a.txt and x/b.txt that is 8 + 24 + 24 = 56, where the first file's data starts.
  size_t tables = 8;
  for (const auto& f : files) tables += str(f.first).size() + 16;
  Bytes data;
  for (const auto& f : files) {
    // The row is made before its data is appended, so data.size() is still the place where this
    // file begins.
    rows.push_back(
        {f.first, static_cast<int64_t>(tables + data.size()), static_cast<int64_t>(f.second.size())});
    data.insert(data.end(), f.second.begin(), f.second.end());
  }
  return rawStream({}, rows, data);
}

Bytes gz(const Bytes& stream) {
  return gzip::compress(stream);
}

// A folder that was never made counts as empty, so a refusal may come before or after the output
// folder is created. The existence test goes first because is_empty throws on a missing path.
bool folderIsEmpty(const std::string& dir) {
  return !files::exists(dir) || fs::is_empty(dir);
}

class ArchiveTest : public ContentTest {};

TEST_F(ArchiveTest, GzipRoundTripsAndRejectsWhatIsNotAWholeStream) {
  Bytes data(100000);
  std::mt19937 rng(3);
  // Every seventh byte is random and the rest follow the alphabet, so the data neither shrinks to
  // almost nothing nor stays incompressible. The fixed seed gives the same bytes on each run.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 7 == 0 ? rng() : 'a' + i % 26);
  const Bytes packed = gzip::compress(data);
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(packed[0], 0x1f);
  EXPECT_EQ(packed[1], 0x8b);
  EXPECT_EQ(gzip::decompress(packed, 1 << 20), data);

  // Streamed in 2048-byte pieces gives the same bytes.
  size_t pos = 0;
  const Bytes streamed = gzip::decompressStream(
      [&](uint8_t* buf, size_t n) {
        // Hands out at most what is left, so the last piece is short and any later call returns 0,
        // the end of the input.
        const size_t k = std::min(n, packed.size() - pos);
        std::copy_n(packed.begin() + static_cast<long>(pos), k, buf);
        pos += k;
        return k;
      },
      2048, 1 << 20);
  EXPECT_EQ(streamed, data);

  // Concatenated members are one stream.
  const Bytes two = cat({gzip::compress(bytesOf("first ")), gzip::compress(bytesOf("second"))});
  EXPECT_EQ(textOf(gzip::decompress(two, 100)), "first second");

  const Bytes truncated(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
  // Bytes after a whole stream are accepted only when they are another gzip member, as above;
  // other trailing bytes are an error.
  const Bytes junk = cat({packed, bytesOf("junk")});
  for (const Bytes& bad : {Bytes{}, bytesOf("plain text, not gzip"), truncated, junk})
    EXPECT_THROW(gzip::decompress(bad, 1 << 20), DataError);
}

TEST_F(ArchiveTest, GzipOutputLimitIsExact) {
  const Bytes data(5000, 'x');
  const Bytes packed = gzip::compress(data);
  // The limit is inclusive: exactly 5000 bytes pass under a limit of 5000, and one less raises.
  EXPECT_EQ(gzip::decompress(packed, 5000).size(), 5000u);
  try {
    gzip::decompress(packed, 4999);
    FAIL() << "no error above the limit";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("limit"), std::string::npos) << e.what();
  }
}

TEST_F(ArchiveTest, PackedFolderHasTheExactLayout) {
  // book/a.txt "hi", book/e (empty folder), book/sub/z.txt "" : files of a folder before its subfolders,
  // the folder table only for the empty folder.
  write("book/a.txt", "hi");
  files::createDirectories(path("book/e"));
  write("book/sub/z.txt", "");
  FileCompresser::CompressAll(path("book"), path("book.pw"));
  const Bytes stream = gzip::decompress(files::readBytes(path("book.pw")), 1 << 20);

  // 4 + 7 + 4 + 27 + 31 = 73. So a.txt lies at 73 with length 2, and the empty z.txt at 75 with
  // length 0, which is the very end of the stream and still a valid place.
  const size_t tables =
      4 + str("book/e").size() + 4 + str("book/a.txt").size() + 16 + str("book/sub/z.txt").size() + 16;
  const Bytes expected =
      cat({le32(1), str("book/e"), le32(2), str("book/a.txt"), le64(static_cast<int64_t>(tables)), le64(2),
           str("book/sub/z.txt"), le64(static_cast<int64_t>(tables + 2)), le64(0), bytesOf("hi")});
  EXPECT_EQ(stream, expected);
}

TEST_F(ArchiveTest, FilesOfAFolderComeBeforeItsSubfolders) {
  // Plain name order would put t/a/b.txt first, so these names tell the two orders apart.
  write("t/z.txt", "z");
  write("t/a/b.txt", "b");
  FileCompresser::CompressAll(path("t"), path("t.pw"));
  const Bytes stream = gzip::decompress(files::readBytes(path("t.pw")), 1 << 20);
  BinaryReader br(stream);
  const ArchiveIndex index = FileCompresser::readIndex(br);
  ASSERT_EQ(index.files.size(), 2u);
  EXPECT_EQ(index.files[0].path, "t/z.txt");
  EXPECT_EQ(index.files[1].path, "t/a/b.txt");
  EXPECT_TRUE(index.folders.empty());
}

TEST_F(ArchiveTest, LongPathLengthUsesTwoPrefixBytes) {
  const std::string name(198, 'n');  // "p/" + 198 = 200 bytes
  write("p/" + name, "x");
  FileCompresser::CompressAll(path("p"), path("p.pw"));
  const Bytes stream = gzip::decompress(files::readBytes(path("p.pw")), 1 << 20);
  ASSERT_GT(stream.size(), 10u);
  // The folder and file counts take bytes 0 to 7, and no folder is listed because p is not empty,
  // so the first name's length starts at 8. 200 is C8 01: its low seven bits with the high bit
  // set, then 200 >> 7 = 1.
  EXPECT_EQ(stream[8], 0xC8);
  EXPECT_EQ(stream[9], 0x01);
  EXPECT_EQ(textOf(*FileCompresser::Decompress(path("p.pw"), "p/" + name)), "x");
}

TEST_F(ArchiveTest, LookupIsExactAndFirstMatchWins) {
  const Bytes archive = gz(goodStream({{"jpmch/chapters.txt", "first"}, {"jpmch/chapters.txt", "second"}}));
  EXPECT_EQ(textOf(*FileCompresser::Decompress(archive, "jpmch/chapters.txt")), "first");
  EXPECT_FALSE(FileCompresser::Decompress(archive, "jpmch/Chapters.txt").has_value());
  EXPECT_FALSE(FileCompresser::Decompress(archive, "chapters.txt").has_value());
}

TEST_F(ArchiveTest, BookReadsAnswerAsTheTableScanDoes) {
  // The book loader looks its entries up in an index of the table; what each lookup gives or raises is
  // what scanning the table gives, for a sound table and for one with a bad row after good ones.
  const Bytes sound =
      goodStream({{"b/book/page_1.txt", "first"}, {"b/book/page_1.txt", "second"}, {"b/c", "c"}});
  // The stream is 86 bytes long, so only the middle row, at 1000, points past its end. The wanted
  // entries stand before and after it, and the absent one makes a scan pass all three rows.
  const Bytes bad =
      rawStream({}, {{"b/book/page_1.txt", 0, 1}, {"b/x", 1000, 1}, {"b/c", 0, 1}}, bytesOf("data"));
  for (const Bytes* stream : {&sound, &bad}) {
    // Both rounds use the same path while the loader's cache is switched on, so an answer kept
    // from the first stream would fail the comparison in the second.
    files::writeBytes(path("b.pw"), gz(*stream));
    for (const char* entry : {"b/book/page_1.txt", "b/c", "b/absent"}) {
      SCOPED_TRACE(std::string(stream == &sound ? "sound, " : "bad row, ") + entry);
      // The loader takes the book id and the file name apart, so the leading b/ is dropped here.
      const std::string file = std::string(entry).substr(2);
      // The scan ends in one of three ways: text in scanned, an error text in scanError, or
      // neither when the entry is absent. Each branch below accepts only the matching one.
      std::optional<std::string> scanned;
      std::string scanError;
      try {
        const auto bytes = FileCompresser::Decompress(gz(*stream), entry);
        if (bytes) scanned = textOf(*bytes);
      } catch (const ArchiveError& e) {
        scanError = e.what();
      }
      try {
        EXPECT_EQ(BookLoader::LoadExternalText("b", file, path("b.pw")), scanned.value_or("(none)"));
      } catch (const MissingEntryError&) {
        EXPECT_FALSE(scanned.has_value());
        EXPECT_TRUE(scanError.empty());
      } catch (const ArchiveError& e) {
        EXPECT_EQ(e.what(), scanError);
      }
    }
  }
}

TEST_F(ArchiveTest, SingleFileArchiveIsReadByItsName) {
  write("alone.txt", "單獨一個檔案");
  FileCompresser::CompressAll(path("alone.txt"), path("alone.pw"));
  const Bytes stream = gzip::decompress(files::readBytes(path("alone.pw")), 1 << 20);
  // 8 + 10 + 16 = 34. The name is stored without any folder before it, and the length is in UTF-8
  // bytes: 18 for the six characters.
  const size_t dataAt = 8 + str("alone.txt").size() + 16;
  EXPECT_EQ(stream,
            cat({le32(0), le32(1), str("alone.txt"), le64(static_cast<int64_t>(dataAt)),
                 le64(static_cast<int64_t>(std::string("單獨一個檔案").size())), bytesOf("單獨一個檔案")}));
  EXPECT_EQ(textOf(*FileCompresser::Decompress(files::readBytes(path("alone.pw")), "alone.txt")),
            "單獨一個檔案");
}

TEST_F(ArchiveTest, UnpacksFoldersAndFilesAndReplacesLongerFiles) {
  write("external/jpm/intro.txt", "金瓶梅;笑笑生;小說;簡介");
  files::createDirectories(path("external/empty"));
  write("external/jpm/zero.txt", "");
  FileCompresser::CompressAll(path("external"), path("cat.pw"));

  const Bytes stream = gzip::decompress(files::readBytes(path("cat.pw")), 1 << 20);
  BinaryReader br(stream);
  const ArchiveIndex index = FileCompresser::readIndex(br);
  // external/jpm is not listed, since the paths of its files are enough to make it again.
  ASSERT_EQ(index.folders, std::vector<std::string>{"external/empty"});
  ASSERT_EQ(index.files.size(), 2u);

  const std::string out = path("D");
  // Writing over the old file without cutting it short would leave a tail of # after the new text.
  write("D/external/jpm/intro.txt", std::string(5000, '#'));  // longer than the archived text
  FileCompresser::DecompressAll(path("cat.pw"), out);
  EXPECT_TRUE(files::isDirectory(out + "/external/empty"));
  EXPECT_EQ(files::readText(out + "/external/jpm/intro.txt"), "金瓶梅;笑笑生;小說;簡介");
  EXPECT_TRUE(files::isFile(out + "/external/jpm/zero.txt"));
  EXPECT_EQ(files::fileSize(out + "/external/jpm/zero.txt"), 0);
}

TEST_F(ArchiveTest, MissingInputsAreLogged) {
  Log::Capture cap;
  FileCompresser::DecompressAll(path("nothing.pw"), path("out"));
  EXPECT_TRUE(cap.contains("can't found : " + path("nothing.pw")));
  EXPECT_FALSE(files::exists(path("out")));

  FileCompresser::CompressAll(path("nothing"), path("empty.pw"));
  EXPECT_TRUE(cap.contains("can't found : " + path("nothing")));
  // The archive of an empty stream is still written; it holds no tables to read.
  EXPECT_TRUE(gzip::decompress(files::readBytes(path("empty.pw")), 100).empty());
  // The missing folder count is what raises here: an empty stream is not read as an archive
  // without entries.
  EXPECT_THROW(FileCompresser::Decompress(path("empty.pw"), "x"), ArchiveError);
}

struct Hostile {
  const char* name;
  // A function, so that each stream is built inside its own case, under the trace with its name.
  std::function<Bytes()> stream;
  const char* message;  // part of the error text
};

TEST_F(ArchiveTest, InconsistentStreamsRaiseInsteadOfReadingPastTheEnd) {
  const std::vector<Hostile> cases = {
      {"offset past the end",
       [] {
         // The tables take 8 + 4 + 16 = 28 bytes and the data 4, so offset 1000 is far beyond the
         // 32 bytes there are.
         return rawStream({}, {{"x/a", 1000, 1}}, bytesOf("data"));
       },
       "outside"},
      {"length past the end",
       [] {
         return rawStream({}, {{"x/a", 33, 100}}, bytesOf("data"));
       },
       "outside"},
      {"negative offset",
       [] {
         return rawStream({}, {{"x/a", -1, 1}}, bytesOf("data"));
       },
       "outside"},
      {"negative length",
       [] {
         return rawStream({}, {{"x/a", 0, -5}}, bytesOf("data"));
       },
       "outside"},
      {"offset plus length overflows",
       [] {
         // 8 + INT64_MAX does not fit in 64 signed bits, so a bounds check must not rest on that
         // sum; comparing the length with what remains after the offset avoids it.
         return rawStream({}, {{"x/a", 8, INT64_MAX}}, bytesOf("data"));
       },
       "outside"},
      {"huge folder count",
       [] {
         // Only two bytes follow the count. The expected message names the count, so it has to be
         // refused itself, not found out by reading names until the stream runs dry.
         return cat({le32(INT32_MAX), str("a")});
       },
       "folder count"},
      {"negative folder count",
       [] {
         return cat({le32(-1), le32(0)});
       },
       "negative"},
      {"huge file count",
       [] {
         return cat({le32(0), le32(0x10000000), str("x/a"), le64(0), le64(0)});
       },
       "file count"},
      {"string longer than the stream",
       [] {
         // FF FF 03 reads as 127 + 127 * 128 + 3 * 16384 = 65535, while only 20 bytes follow.
         return cat({le32(0), le32(1), Bytes{0xFF, 0xFF, 0x03}, Bytes(20, 'a')});
       },
       "string"},
      {"string length beyond 32 bits",
       [] {
         // Five groups of seven set bits make 2^35 - 1. The length must be refused as such, not
         // cut down to 32 bits and then used.
         return cat({le32(0), le32(1), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, Bytes(20, 'a')});
       },
       "length"},
      {"stream ends in the tables",
       [] {
         // The second row lacks its length. The long first name leaves 57 bytes after the count,
         // more than two rows of the least size (17 bytes each) need, so the count looks plausible
         // and the error must come from reading the row.
         return cat({le32(0), le32(2), str(std::string(30, 'n')), le64(0), le64(0), str("y"), le64(0)});
       },
       "ends"},
      {"empty stream", [] { return Bytes{}; }, "ends"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes archive = gz(c.stream());
    try {
      FileCompresser::Decompress(archive, "x/a");
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // Unpacking goes through the same stream from a file, and must raise before it leaves anything
    // in the output folder.
    files::writeBytes(path("hostile.pw"), archive);
    EXPECT_THROW(FileCompresser::DecompressAll(path("hostile.pw"), path("out")), ArchiveError);
    EXPECT_TRUE(folderIsEmpty(path("out")));
  }
}

TEST_F(ArchiveTest, EveryTruncationOfAStreamIsAnError) {
  const Bytes full = goodStream({{"x/a.txt", "alpha"}, {"x/b.txt", "the last entry"}});
  for (size_t n = 0; n < full.size(); ++n) {
    // The cut stream is compressed anew, so the gzip layer is whole and the error has to come from
    // the archive reader. Cuts below 56 break the tables; from 56 to 74 the tables are whole, but
    // the last entry, at 61 with 14 bytes, runs past the end. That is why the last entry is the
    // one asked for.
    const Bytes archive = gz(Bytes(full.begin(), full.begin() + static_cast<long>(n)));
    EXPECT_THROW(FileCompresser::Decompress(archive, "x/b.txt"), ArchiveError) << "cut at " << n;
  }
  EXPECT_EQ(textOf(*FileCompresser::Decompress(gz(full), "x/b.txt")), "the last entry");
  // A cut inside the gzip stream itself is a data error.
  const Bytes packed = gz(full);
  // The last four bytes of a gzip member hold the uncompressed length, so all the compressed data
  // is still there and the stream is refused for its incomplete trailer alone.
  EXPECT_THROW(FileCompresser::Decompress(Bytes(packed.begin(), packed.end() - 4), "x/a.txt"), DataError);
}

TEST_F(ArchiveTest, DecompressedSizeHasALimit) {
  const Bytes stream = goodStream({{"x/a", std::string(3000, 'a')}});
  const Bytes archive = gz(stream);
  // The limit covers the whole decompressed stream, tables included: 28 + 3000 = 3028 bytes here,
  // not just the entry's 3000.
  AppConfig::set("archiveSizeLimit", std::to_string(stream.size()));
  EXPECT_TRUE(FileCompresser::Decompress(archive, "x/a").has_value());
  AppConfig::set("archiveSizeLimit", std::to_string(stream.size() - 1));
  EXPECT_THROW(FileCompresser::Decompress(archive, "x/a"), DataError);
  files::writeBytes(path("big.pw"), archive);
  EXPECT_THROW(FileCompresser::DecompressAll(path("big.pw"), path("out")), DataError);
  EXPECT_FALSE(files::exists(path("out")));
  // Sized for books, and a smaller one for the catalogue; both are settings.
  AppConfig::set("archiveSizeLimit", "");
  // An empty setting means the built-in limit.
  EXPECT_EQ(FileCompresser::sizeLimit(), 64ull << 20);
  EXPECT_EQ(FileCompresser::catalogueSizeLimit(), 16ull << 20);
  AppConfig::set("catalogueSizeLimit", "1000");
  EXPECT_EQ(FileCompresser::catalogueSizeLimit(), 1000u);
  // Put back by hand, because the fixture resets only archiveSizeLimit and this value would reach
  // later tests.
  AppConfig::set("catalogueSizeLimit", "");
}

TEST_F(ArchiveTest, UnsafeEntryPathsRefuseTheWholeArchive) {
  // Parent steps, an absolute path, a backslash, empty and single-dot parts, a trailing slash, a
  // zero byte and an empty name. The zero byte needs the explicit length 3, or the string would
  // end after the a.
  const std::vector<std::string> unsafe = {
      "../x", "/abs", "a\\b", "a//b", "a/../../x", "x/..", "./x", "a/", std::string("a\0b", 3), ""};
  for (const auto& bad : unsafe) {
    SCOPED_TRACE(bad);
    // A harmless entry first: it must not be written either.
    files::writeBytes(path("bad.pw"), gz(goodStream({{"ok/first.txt", "1"}, {bad, "evil"}})));
    try {
      FileCompresser::DecompressAll(path("bad.pw"), path("out"));
      ADD_FAILURE() << "not refused";
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(folderIsEmpty(path("out")));
    // From the output folder, ../x would land here, beside it.
    EXPECT_FALSE(files::exists(path("x")));
    // The folder table is checked the same way.
    Bytes withFolder = rawStream({bad}, {}, {});
    files::writeBytes(path("badfolder.pw"), gz(withFolder));
    EXPECT_THROW(FileCompresser::DecompressAll(path("badfolder.pw"), path("out")), ArchiveError);
    EXPECT_TRUE(folderIsEmpty(path("out")));
  }
  // Names that merely contain dots are fine.
  files::writeBytes(path("dots.pw"), gz(goodStream({{"a..b/c...txt", "ok"}})));
  // Stays after the loop, since every round above expects the output folder to be empty.
  FileCompresser::DecompressAll(path("dots.pw"), path("out"));
  EXPECT_EQ(files::readText(path("out/a..b/c...txt")), "ok");
}

TEST_F(ArchiveTest, LinksInTheOutputFolderDoNotLeadOutside) {
  files::createDirectories(path("outside"));
  files::createDirectories(path("out"));
  ASSERT_EQ(::symlink(path("outside").c_str(), path("out/evil").c_str()), 0);
  // The target does not exist, so a write that followed this link would create it, and the check
  // on the outside folder would see it.
  ASSERT_EQ(::symlink(path("outside/target.txt").c_str(), path("out/file.txt").c_str()), 0);

  files::writeBytes(path("link.pw"), gz(goodStream({{"evil/x.txt", "escaped"}})));
  EXPECT_THROW(FileCompresser::DecompressAll(path("link.pw"), path("out")), ArchiveError);
  EXPECT_TRUE(folderIsEmpty(path("outside")));

  // A link where a file goes is replaced by the file, not followed.
  files::writeBytes(path("file.pw"), gz(goodStream({{"file.txt", "inside"}})));
  FileCompresser::DecompressAll(path("file.pw"), path("out"));
  EXPECT_TRUE(folderIsEmpty(path("outside")));
  struct stat st {};
  // lstat looks at the name itself; stat would follow a link and report on its target.
  ASSERT_EQ(::lstat(path("out/file.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(files::readText(path("out/file.txt")), "inside");
}

TEST_F(ArchiveTest, AFileAndAFolderOfTheSameNameAreRefused) {
  // a cannot be both a file and the folder that holds b. The file row comes first, yet it must not
  // be left behind when the second row is refused.
  files::writeBytes(path("clash.pw"), gz(goodStream({{"a", "file"}, {"a/b", "under it"}})));
  EXPECT_THROW(FileCompresser::DecompressAll(path("clash.pw"), path("out")), ArchiveError);
  EXPECT_TRUE(folderIsEmpty(path("out")));
}

}  // namespace
}  // namespace lantai::test
