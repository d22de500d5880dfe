// BookLoader: dispatch by exist mode, packaged and downloaded archives, the chapter list, the chapter text
// rule, images, and the archive cache.
#include <gtest/gtest.h>
#include <utime.h>

#include "ContentFixture.h"
#include "base/DataServices.h"
#include "base/Format.h"
#include "content/BookIntro.h"
#include "content/FileCompresser.h"

namespace lantai::test {
namespace {

// Callers store these PNG bytes under the name cover.jpg, so reading the cover back also shows
// that the picture is decoded by its content and not by its extension.
Bytes pngBytes(int w, int h) {
  Image img = Image::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, Color::rgba8(10, 200, 30));
  return img.encodePng();
}

// The helpers build on each other: makeFolder writes a plain book folder, installInternal packs it
// below the resource root, and installDownloaded packs it and normally enciphers the result. The
// matching entry() then tells BookLoader which of the two to read.
class LoaderTest : public ContentTest {
 protected:
  // A book folder <id> under mDir/src with the given chapter texts (already in their stored form).
  std::string makeFolder(const std::string& id, const std::vector<std::string>& chapters, bool cover = true,
                         const std::string& list = "") {
    const std::string dir = path("src/" + id);
    // Some tests build the same id more than once. Without this, a page file from a longer earlier
    // book would stay in the folder and be packed into the new archive.
    files::removeAll(dir);
    files::createDirectories(dir + "/book");
    std::string titles = "書名\n";
    for (size_t i = 0; i < chapters.size(); ++i) {
      // Vector index i becomes list line "第<i+1>回" and file page_<i+1>.txt, so chapters[0] is 第1回
      // in page_1.txt. The list's first line is the book's name and belongs to no page.
      titles += format("第{0}回\n", i + 1);
      files::writeText(dir + format("/book/page_{0}.txt", i + 1), chapters[i]);
    }
    // An empty list argument means "use the generated titles", so a test cannot ask for an empty
    // chapters.txt through this parameter.
    files::writeText(dir + "/chapters.txt", list.empty() ? titles : list);
    files::writeText(dir + "/intro.txt", "書名;作者;小說;簡介\n");
    if (cover) files::writeBytes(dir + "/cover.jpg", pngBytes(6, 9));
    return dir;
  }
  // Packs the folder as the packaged resource books/<id>.
  void installInternal(const std::string& id, const std::vector<std::string>& chapters, bool cover = true,
                       const std::string& list = "") {
    const std::string dir = makeFolder(id, chapters, cover, list);
    files::createDirectories(path("res/books"));
    // Entry paths in the archive begin with the packed folder's own name, so the folder has to be
    // named after the id for <id>/book/page_1.txt to be found.
    FileCompresser::CompressAll(dir, path("res/books/" + id + ".pw"));
    ResourceStore::setRoot(path("res"));
  }
  // Packs and enciphers the folder as a downloaded archive; returns its path.
  std::string installDownloaded(const std::string& id, const std::vector<std::string>& chapters,
                                bool encipher = true) {
    const std::string dir = makeFolder(id, chapters);
    const std::string plain = path(id + ".plain.pw");
    FileCompresser::CompressAll(dir, plain);
    const std::string pw = path("temp/" + id + ".pw");
    files::createDirectories(path("temp"));
    const Bytes data = files::readBytes(plain);
    // With encipher false the gzip stream is stored as it is under the same .pw name, which lets a
    // test send a plain archive down the downloaded-book path.
    files::writeBytes(pw, encipher ? StaticData::EncryptDES(data, kBookKey) : data);
    return pw;
  }
  static BookEntry entry(const std::string& id, BookExistMode mode, const std::string& pw = "") {
    BookEntry e;
    e.id = id;
    e.existMode = mode;
    e.pwPath = pw;
    return e;
  }
};

// These modes have no archive to read, so both loaders have to raise. The text loader's message is
// compared word for word, including the space before the colon, as in "Book jpm Exist Mode Error :
// Downloading".
TEST_F(LoaderTest, ModesWithoutAnArchiveFailWithTheirName) {
  for (auto mode : {BookExistMode::None, BookExistMode::Downloading, BookExistMode::OutDated}) {
    const BookEntry e = entry("jpm", mode);
    try {
      BookLoader::LoadBookText(e, "chapters.txt");
      // Reached when the call returns normally. Without it, a loader that raised nothing would
      // skip the catch block and the test would pass unchecked.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& err) {
      EXPECT_EQ(std::string(err.what()), "Book jpm Exist Mode Error : " + bookExistModeName(mode));
    }
    EXPECT_THROW(BookLoader::LoadBookTexture(e, "cover.jpg"), std::runtime_error);
  }
  EXPECT_EQ(bookExistModeName(BookExistMode::Downloading), "Downloading");
}

// Two books of the same layout are read through both routes, first by way of a BookEntry, whose
// mode picks the route, and then with the direct Internal and External calls.
TEST_F(LoaderTest, PackagedAndDownloadedBooksReadTheSameFiles) {
  installInternal("sgyy", {"\u3000\u3000話說天下大勢"});
  const std::string pw = installDownloaded("fsyy", {"\u3000\u3000混沌初分"});

  EXPECT_EQ(BookLoader::LoadBookText(entry("sgyy", BookExistMode::Internal), "book/page_1.txt"),
            "\u3000\u3000話說天下大勢");
  EXPECT_EQ(BookLoader::LoadBookText(entry("fsyy", BookExistMode::Downloaded, pw), "book/page_1.txt"),
            "\u3000\u3000混沌初分");
  EXPECT_EQ(BookLoader::LoadInternalText("sgyy", "intro.txt"), "書名;作者;小說;簡介\n");
  EXPECT_EQ(BookLoader::LoadExternalText("fsyy", "intro.txt", pw), "書名;作者;小說;簡介\n");

  const Image cover = BookLoader::LoadBookTexture(entry("fsyy", BookExistMode::Downloaded, pw), "cover.jpg");
  // An assertion that stops the test, because the sizes compared below mean nothing for an empty
  // image.
  ASSERT_FALSE(cover.empty());
  EXPECT_EQ(cover.width(), 6);
  EXPECT_EQ(cover.height(), 9);
  EXPECT_FALSE(BookLoader::LoadInternalTexture("sgyy", "cover.jpg").empty());
}

// The kinds of failure stay apart: a missing entry or missing resource is a runtime_error, an
// absent downloaded file a FileError, and bytes that cannot be unpacked a DataError.
TEST_F(LoaderTest, MissingThingsRaise) {
  installInternal("sgyy", {"text"});
  EXPECT_THROW(BookLoader::LoadInternalText("sgyy", "book/page_2.txt"), std::runtime_error);
  EXPECT_THROW(BookLoader::LoadInternalText("nobook", "chapters.txt"), std::runtime_error);
  EXPECT_THROW(BookLoader::LoadExternalText("x", "chapters.txt", path("absent.pw")), FileError);
  // Bytes that are not an archive at all.
  files::writeText(path("res/books/junk.pw"), "not an archive");
  EXPECT_THROW(BookLoader::LoadInternalText("junk", "chapters.txt"), DataError);
}

TEST_F(LoaderTest, PlainArchiveOnDiskPassesTheDecipherStep) {
  const std::string pw = installDownloaded("plain", {"第一章的正文"}, false);
  // DES works in blocks of 8 bytes, so a length that is no multiple of 8 cannot be cipher text and
  // the archive has to pass through unchanged. A length that happened to be a multiple would test
  // the case below instead.
  ASSERT_NE(files::fileSize(pw) % 8, 0) << "the fixture should not be a multiple of 8 bytes";
  EXPECT_EQ(BookLoader::LoadExternalText("plain", "book/page_1.txt", pw), "第一章的正文");
}

// Here the decipher step succeeds on data that was never enciphered and yields rubbish. The loader
// still has to arrive at the text of the plain archive, so a successful decipher alone cannot
// settle which form the file had.
TEST_F(LoaderTest, PlainArchiveThatHappensToDecipherStillLoads) {
  // Find a plain archive that the cipher accepts by chance (its last deciphered block looks padded).
  Bytes archive;
  std::string text;
  for (int i = 0; i < 200000 && archive.empty(); ++i) {
    // The dots change the length and the number changes the content, so successive tries differ
    // both in size modulo 8 and in their last block. For i = 30 the text ends in one dot followed
    // by "30".
    text = "\u3000\u3000" + std::string(static_cast<size_t>(i % 29), '.') + std::to_string(i);
    BinaryWriter bw;
    // A minimal archive written by hand: no folders, one file, then that file's path, the offset
    // of its data, its length and the data itself.
    bw.writeInt32(0);
    bw.writeInt32(1);
    bw.writeString("b/book/page_1.txt");
    // The position is taken before the two 8-byte numbers are written, so adding 16 gives the
    // first byte after them. If the header so far took 26 bytes, the data would start at 42.
    bw.writeInt64(static_cast<int64_t>(bw.position() + 16));
    bw.writeInt64(static_cast<int64_t>(text.size()));
    bw.writeBytes(bytesOf(text));
    const Bytes gz = gzip::compress(bw.data());
    // DecryptDES hands its input back when it cannot decipher it, so a result that differs from gz
    // means the cipher accepted the plain archive.
    if (gz.size() % 8 == 0 && StaticData::DecryptDES(gz, kBookKey) != gz) archive = gz;
  }
  // If the search ran out without a hit, the archive would be empty and the read below would fail
  // for an unrelated reason.
  ASSERT_FALSE(archive.empty());
  files::writeBytes(path("lucky.pw"), archive);
  EXPECT_EQ(BookLoader::LoadExternalText("b", "book/page_1.txt", path("lucky.pw")), text);
}

TEST_F(LoaderTest, CatalogueFormsReadCategoryEntries) {
  write("cat/external/jpm/intro.txt", "金瓶梅;笑笑生;小說;簡介");
  write("cat/external/jpm/md5.txt", "abc123");
  files::writeBytes(path("cat/external/jpm/cover.jpg"), pngBytes(3, 4));
  // Packing the external folder itself makes "external" the first part of each path, which is what
  // the category argument has to match.
  FileCompresser::CompressAll(path("cat/external"), path("catalogue.pw"));
  EXPECT_EQ(BookLoader::LoadText("external", "jpm", "md5.txt", path("catalogue.pw")), "abc123");
  EXPECT_EQ(
      BookIntro::parse(BookLoader::LoadText("external", "jpm", "intro.txt", path("catalogue.pw"))).writer,
      "笑笑生");
  EXPECT_EQ(BookLoader::LoadTexture("external", "jpm", "cover.jpg", path("catalogue.pw")).width(), 3);
  // A missing picture gives an empty image, while a missing text raises, as the next check shows.
  // Callers have to test the image and catch the text error.
  EXPECT_TRUE(BookLoader::LoadTexture("external", "jpm", "nothing.jpg", path("catalogue.pw")).empty());
  EXPECT_THROW(BookLoader::LoadText("external", "jpm", "nothing.txt", path("catalogue.pw")),
               std::runtime_error);
}

TEST_F(LoaderTest, MissingOrUndecodableCoverGivesNoImage) {
  installInternal("nocover", {"x"}, false);
  EXPECT_TRUE(BookLoader::LoadInternalTexture("nocover", "cover.jpg").empty());
  EXPECT_TRUE(BookLoader::LoadInternalTexture("nocover", "intro.txt").empty());  // not a picture
}

// Whatever the line ends, the list has to come out as the same three entries. The first is the
// book's name, so the chapter count is the number of entries less one: 3 - 1 = 2.
TEST_F(LoaderTest, ChapterListIgnoresLineEndsAndEmptyLines) {
  struct Case {
    const char* name;
    std::string list;
  };
  const std::vector<Case> cases = {
      {"LF", "書名\n第一回\n第二回"},
      {"CR LF with a trailing line", "書名\r\n第一回\r\n第二回\r\n"},
      {"blank lines", "\n書名\n\n\n第一回\r\n\r\n第二回\n\n"},
      {"old Mac line ends", "書名\r第一回\r第二回\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round packs a different list under the same id, so an archive cached in the round
    // before must not answer for the new one.
    BookLoader::clearCache();
    installInternal("b", {"1", "2"}, true, c.list);
    // loadBookChapterIndexs takes no argument: it reads the book from this shared static and
    // leaves its result in StaticData::chapters and chapterCount, so bookItem has to be set first.
    StaticData::bookItem = std::make_shared<BookEntry>(entry("b", BookExistMode::Internal));
    StaticData::loadBookChapterIndexs();
    EXPECT_EQ(StaticData::chapters, (std::vector<std::string>{"書名", "第一回", "第二回"}));
    EXPECT_EQ(StaticData::chapterCount, 2);
  }
  std::string hundred = "書名\n";
  for (int i = 1; i <= 100; ++i) hundred += format("第{0}回\n", i);
  BookLoader::clearCache();
  // One page file but a hundred titles: the count follows the list and not the pages present, so
  // 101 lines give 100 chapters. bookItem still holds the internal book "b" from the last round.
  installInternal("b", {"1"}, true, hundred);
  StaticData::loadBookChapterIndexs();
  EXPECT_EQ(StaticData::chapterCount, 100);

  StaticData::bookItem = std::make_shared<BookEntry>(entry("b", BookExistMode::Downloading));
  EXPECT_THROW(StaticData::loadBookChapterIndexs(), std::runtime_error);
}

// The marker counts when it stands at the very start of a stored chapter. The text is then
// stripped of markers, decoded from Base64 and deciphered; any other text is returned as it is
// stored.
TEST_F(LoaderTest, ChapterTextRule) {
  const std::string plain = "\u3000\u3000滾滾長江東逝水，浪花淘盡英雄。\n\u3000\u3000第二段。";
  const std::string enciphered = "@vexlorn" + StaticData::EncryptDES(plain, kBookKey);
  // Markers anywhere in an enciphered text are removed before the Base64 is decoded.
  const std::string b64 = StaticData::EncryptDES(plain, kBookKey);
  // Markers stand at the start, after the tenth Base64 character and at the end. Removing just the
  // leading one would leave "@" inside the Base64 and the decoding would fail.
  const std::string scattered = "@vexlorn" + b64.substr(0, 10) + "@vexlorn" + b64.substr(10) + "@vexlorn";
  // The marker comes after other text here, so the chapter is plain and has to keep the marker as
  // part of its wording.
  const std::string laterMark = "\u3000\u3000他說：@vexlorn 不是開頭。";
  installInternal("b", {plain, enciphered, scattered, laterMark, "@vexlorn!!not base64!!"});
  const BookEntry e = entry("b", BookExistMode::Internal);

  EXPECT_EQ(BookLoader::LoadChapterText(e, 0), plain);
  EXPECT_EQ(BookLoader::LoadChapterText(e, 1), plain);
  EXPECT_EQ(BookLoader::LoadChapterText(e, 2), plain);
  EXPECT_EQ(BookLoader::LoadChapterText(e, 3), laterMark);
  // The leading marker commits the loader to decoding, so a broken body is an error and the raw
  // text is not shown in its place.
  EXPECT_THROW(BookLoader::LoadChapterText(e, 4), DataError);
  EXPECT_THROW(BookLoader::LoadChapterText(e, 5), std::runtime_error);  // no page_6.txt

  // Chapter index 0 is page_1 and is titled by the second line of the list.
  StaticData::bookItem = std::make_shared<BookEntry>(e);
  StaticData::loadBookChapterIndexs();
  EXPECT_EQ(StaticData::chapters.at(1), "第1回");
}

// The chapter as it lies in the archive: the same text as the rule gives, held in the archive (which
// outlives the cache) where it is plain, a text of its own where it was deciphered or mended, and the same
// errors; without the cache every chapter is a copy, so no chapter holds a whole archive.
TEST_F(LoaderTest, ChapterSpansGiveTheRulesTexts) {
  const std::string plain = "\u3000\u3000滾滾長江東逝水。";
  const std::string enciphered = "@vexlorn" + StaticData::EncryptDES(plain, kBookKey);
  // The last two bytes are not valid UTF-8. The mended text differs from the stored bytes, so a
  // span of it cannot point into the archive.
  const std::string broken("ok\xff\xfe", 4);
  installInternal("b", {plain, enciphered, broken, "@vexlorn!!not base64!!"});
  const std::string pw = installDownloaded("d", {plain, enciphered, broken});
  const struct {
    BookEntry e;
    int k;
    bool inArchive;
  } cases[] = {{entry("b", BookExistMode::Internal), 0, true},
               {entry("b", BookExistMode::Internal), 1, false},
               {entry("b", BookExistMode::Internal), 2, false},
               {entry("d", BookExistMode::Downloaded, pw), 0, true},
               {entry("d", BookExistMode::Downloaded, pw), 1, false},
               {entry("d", BookExistMode::Downloaded, pw), 2, false}};
  for (const auto& c : cases) {
    const BookLoader::TextSpan t = BookLoader::LoadChapterSpan(c.e, c.k);
    EXPECT_EQ(t.view(), BookLoader::LoadChapterText(c.e, c.k)) << c.e.id << " " << c.k;
    // A non-null archive means the view points into the unpacked archive and shares its ownership;
    // null means the span carries its own text.
    EXPECT_EQ(t.archive != nullptr, c.inArchive) << c.e.id << " " << c.k;
  }
  const BookLoader::TextSpan kept = BookLoader::LoadChapterSpan(entry("b", BookExistMode::Internal), 0);
  BookLoader::clearCache();
  EXPECT_EQ(kept.view(), plain) << "the span outlives the cache";
  EXPECT_THROW(BookLoader::LoadChapterSpan(entry("b", BookExistMode::Internal), 3), DataError);
  EXPECT_THROW(BookLoader::LoadChapterSpan(entry("b", BookExistMode::Internal), 4), MissingEntryError);
  EXPECT_THROW(BookLoader::LoadChapterSpan(entry("b", BookExistMode::Downloading), 0), std::runtime_error);

  BookLoader::setCacheEnabled(false);
  const BookLoader::TextSpan copy = BookLoader::LoadChapterSpan(entry("b", BookExistMode::Internal), 0);
  EXPECT_EQ(copy.archive, nullptr);
  EXPECT_EQ(copy.view(), plain);
  // The switch is static and outlives this test, so it is turned on again for the tests that count
  // on caching.
  BookLoader::setCacheEnabled(true);
}

TEST_F(LoaderTest, ReadingEveryChapterDecompressesOnce) {
  std::vector<std::string> chapters;
  for (int i = 0; i < 40; ++i) chapters.push_back(format("\u3000\u3000第{0}章的內容。", i + 1));
  installInternal("long", chapters);
  const std::string pw = installDownloaded("dl", chapters);

  for (const BookEntry& e :
       {entry("long", BookExistMode::Internal), entry("dl", BookExistMode::Downloaded, pw)}) {
    // The counter is a running total for the whole process, so only the difference across the 40
    // reads says anything: 1 with the cache, 40 without it.
    const uint64_t before = BookLoader::decompressCount();
    std::vector<std::string> cached;
    for (int k = 0; k < 40; ++k) cached.push_back(BookLoader::LoadChapterText(e, k));
    EXPECT_EQ(BookLoader::decompressCount() - before, 1u) << e.id;

    // Without the cache every read decompresses again and gives the same texts.
    BookLoader::setCacheEnabled(false);
    const uint64_t uncachedBefore = BookLoader::decompressCount();
    for (int k = 0; k < 40; ++k) EXPECT_EQ(BookLoader::LoadChapterText(e, k), cached[k]);
    EXPECT_EQ(BookLoader::decompressCount() - uncachedBefore, 40u);
    BookLoader::setCacheEnabled(true);
  }
}

TEST_F(LoaderTest, AChangedDownloadedArchiveIsReadAfresh) {
  const std::string pw = installDownloaded("dl", {"舊的第一章"});
  const BookEntry e = entry("dl", BookExistMode::Downloaded, pw);
  // This first read puts the old archive in the cache; without it the later reads would prove
  // nothing about noticing a change.
  EXPECT_EQ(BookLoader::LoadChapterText(e, 0), "舊的第一章");

  // Same size, same modification time: only the file's identity (a new inode) tells it changed.
  struct stat st {};
  ASSERT_EQ(::stat(pw.c_str(), &st), 0);
  const std::string replacement = installDownloaded("dl", {"新的第一章"});
  ASSERT_EQ(replacement, pw);
  // Both texts are five characters of three bytes, 15 bytes each, and the cipher rounds the
  // compressed size up to whole 8-byte blocks, so the sizes are expected to agree. The assertion
  // makes sure of it before the test relies on it.
  ASSERT_EQ(files::fileSize(pw), st.st_size);
  struct utimbuf times {
    st.st_atime, st.st_mtime
  };
  ASSERT_EQ(::utime(pw.c_str(), &times), 0);
  EXPECT_EQ(BookLoader::LoadChapterText(e, 0), "新的第一章");

  // Rewritten in place, also with its old times put back.
  const std::string plainPath = path("dl.plain.pw");
  makeFolder("dl", {"第三版第一章"});
  FileCompresser::CompressAll(path("src/dl"), plainPath);
  const Bytes third = StaticData::EncryptDES(files::readBytes(plainPath), kBookKey);
  // Opening with "wb" empties the existing file and keeps its inode, so this time the file's
  // identity does not give the change away.
  FILE* f = std::fopen(pw.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(third.data(), 1, third.size(), f);
  // Closing flushes the buffered bytes, which updates the modification time, so it has to come
  // before utime. utime itself sets the access and modification times but not the status-change
  // time.
  std::fclose(f);
  ASSERT_EQ(::utime(pw.c_str(), &times), 0);
  EXPECT_EQ(BookLoader::LoadChapterText(e, 0), "第三版第一章");
}

TEST_F(LoaderTest, InvalidUtf8IsShownAsReplacementCharacters) {
  installInternal("b", {std::string("ok\xff\xfe", 4)});
  // Each invalid byte gets a replacement character of its own, so two bad bytes give two U+FFFD
  // and the valid "ok" before them is kept.
  EXPECT_EQ(BookLoader::LoadInternalText("b", "book/page_1.txt"), "ok\uFFFD\uFFFD");
}

}  // namespace
}  // namespace lantai::test
