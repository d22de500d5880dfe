// pwpack: archive round trips, cipher and digest commands, errors, book folders from novels, the server
// tree, and the executable itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "ContentFixture.h"
#include "base/DataServices.h"
#include "base/Utf.h"
#include "content/BookIntro.h"
#include "content/FileCompresser.h"
#include "import/Headings.h"
#include "import/NovelDecoder.h"
#include "import/NovelSplitter.h"
#include "platform/Image.h"
#include "pwpack/Pwpack.h"

namespace lantai::test {
namespace {

namespace fs = std::filesystem;

struct Result {
  int rc = 0;
  std::string out;
  std::string err;
};

// Runs a command inside the test process with both streams captured, so exit code, output and
// messages can be checked without starting a program.
Result pw(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Result r;
  r.rc = pwpack::run(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Every file and folder below root, relative, with file contents.
std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    // Folders are entered with a fixed mark, so an empty folder that got lost shows up as a
    // difference. The map sorts by path, which makes two trees comparable whatever order the file
    // system lists them in.
    m[rel] = e.is_directory() ? "<dir>" : files::readText(e.path().string());
  }
  return m;
}

// Looks for names containing .tmp or .old directly in dir, not below it. The tests take such names
// as a sign that a write or a folder replacement was left half done.
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.find(".tmp") != std::string::npos || n.find(".old") != std::string::npos) names.push_back(n);
  }
  return names;
}

class PwpackTest : public ContentTest {
 protected:
  NovelBook split(const std::string& text) { return splitNovel(text); }
  // Reduces a split book to its chapter titles, so the whole division can be compared with one
  // vector and a failure prints both lists.
  std::vector<std::string> titles(const NovelBook& b) {
    std::vector<std::string> t;
    for (const auto& c : b.chapters) t.push_back(c.title);
    return t;
  }
};

TEST_F(PwpackTest, PackAndUnpackRoundTripUnicodeNamesEmptyFoldersAndEmptyFiles) {
  write("書庫/第一章.txt", "滾滾長江東逝水");
  write("書庫/子目錄/空.txt", "");
  // The length is given because the content starts with a zero byte; built from the bare literal,
  // the string would be empty and the binary case would test nothing.
  write("書庫/子目錄/深/資料.bin", std::string("\0\1\2\xff", 4));
  // No file path mentions an empty folder, so it comes back after unpacking only if the archive
  // records the folder itself. For a/b/c the innermost path is enough to restore its parents.
  files::createDirectories(path("書庫/空目錄"));
  files::createDirectories(path("書庫/a/b/c"));
  write("書庫/名字 有 空格.txt", "spaces");

  ASSERT_EQ(pw({"pack", path("書庫"), path("lib.pw")}).rc, 0);
  const Result list = pw({"list", path("lib.pw")});
  ASSERT_EQ(list.rc, 0) << list.err;
  // In the listing a folder ends in "/", and a file is followed by a tab and its size, so the
  // empty file shows as 0.
  EXPECT_NE(list.out.find("書庫/空目錄/\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("書庫/a/b/c/\n"), std::string::npos);
  EXPECT_NE(list.out.find("書庫/子目錄/空.txt\t0\n"), std::string::npos);

  ASSERT_EQ(pw({"unpack", path("lib.pw"), path("D")}).rc, 0);
  // Comparing the maps covers names, contents and empty folders at once. Unpacking recreates the
  // packed folder's own name below D, hence D/書庫.
  EXPECT_EQ(tree(path("D/書庫")), tree(path("書庫")));

  const Result one = pw({"cat", path("lib.pw"), "書庫/第一章.txt"});
  EXPECT_EQ(one.rc, 0);
  EXPECT_EQ(one.out, "滾滾長江東逝水");
  EXPECT_EQ(pw({"cat", path("lib.pw"), "書庫/missing.txt"}).rc, 1);
}

TEST_F(PwpackTest, CipherAndDigestCommands) {
  // 1003 bytes are 125 blocks of 8 and 3 bytes over, so the last block has to be padded and
  // decrypting has to restore the exact length.
  write("plain.bin", std::string(1000, 'z') + "end");
  ASSERT_EQ(pw({"encrypt", path("plain.bin"), path("enc.bin"), "--key", kBookKey}).rc, 0);
  EXPECT_EQ(files::readBytes(path("enc.bin")),
            StaticData::EncryptDES(files::readBytes(path("plain.bin")), kBookKey));
  ASSERT_EQ(pw({"decrypt", path("enc.bin"), path("dec.bin"), "--key", kBookKey}).rc, 0);
  EXPECT_EQ(files::readText(path("dec.bin")), files::readText(path("plain.bin")));

  // DecryptDES returns its input when deciphering fails. The command has to notice this and report
  // an error instead of writing the still enciphered bytes to the output.
  const Result wrong = pw({"decrypt", path("enc.bin"), path("wrong.bin"), "--key", "SomeOtherKey99"});
  EXPECT_EQ(wrong.rc, 1);
  EXPECT_NE(wrong.err.find("cannot decrypt"), std::string::npos) << wrong.err;
  EXPECT_FALSE(files::exists(path("wrong.bin")));
  // A key of the wrong length is a refused value and exits with 1. Leaving --key out altogether is
  // a malformed command line and exits with 2.
  EXPECT_EQ(pw({"encrypt", path("plain.bin"), path("x.bin"), "--key", "short"}).rc, 1);
  EXPECT_EQ(pw({"encrypt", path("plain.bin"), path("x.bin")}).rc, 2);
  EXPECT_FALSE(files::exists(path("x.bin")));

  const Result md5 = pw({"md5", path("enc.bin")});
  EXPECT_EQ(md5.rc, 0);
  EXPECT_EQ(md5.out, StaticData::md5File(path("enc.bin")) + "\n");
}

// Each row is a command that has to fail with a given code: 2 for a command line of the wrong
// shape, 1 for input or values that are refused. After each one the test also checks that nothing
// was written.
TEST_F(PwpackTest, ErrorsExitNonZeroAndLeaveNoOutput) {
  struct Case {
    std::vector<std::string> args;
    int rc;
  };
  write("bad/x.txt", "x");
  // Written by hand because the entry's path climbs out of the output folder, which no packed
  // folder would produce. Unpacking has to refuse it before creating anything.
  files::writeBytes(path("evil.pw"), [] {
    BinaryWriter w;
    w.writeInt32(0);
    w.writeInt32(1);
    w.writeString("../escape.txt");
    w.writeInt64(0);
    w.writeInt64(1);
    return gzip::compress(w.data());
  }());
  // The rows hold only arguments, so the novel files they name can be written further down, as
  // long as that happens before the loop runs them. Among the refused values are the backward
  // chapter range 3-1 and "policy", an id that is well formed but reserved.
  const std::vector<Case> cases = {
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"pack", path("missing"), path("out.pw")}, 1},
      {{"pack", path("bad")}, 2},
      {{"unpack", path("missing.pw"), path("out")}, 1},
      {{"unpack", path("evil.pw"), path("out")}, 1},
      {{"list", path("bad/x.txt")}, 1},
      {{"md5", path("missing")}, 1},
      {{"book", path("missing.txt"), path("out"), "--id", "x"}, 1},
      {{"book", path("bad/x.txt"), path("out")}, 2},
      {{"book", path("bad/x.txt"), path("out"), "--id", "../x"}, 1},
      {{"book", path("bad/x.txt"), path("out"), "--id", "x", "--encipher-chapters"}, 1},
      {{"book", path("bad/x.txt"), path("out"), "--id", "x", "--encipher-chapters=3-1", "--key", kBookKey},
       1},
      {{"book", path("bad/x.txt"), path("out"), "--id", "x", "--bogus"}, 2},
      {{"server-tree", path("bad"), path("out"), "--key", kBookKey}, 1},
      {{"pack", path("bad"), path("no/such/dir/out.pw")}, 1},
      // Files that are no novel: empty, random bytes, too little text.
      {{"book", path("novels/empty.txt"), path("out"), "--id", "x"}, 1},
      {{"book", path("novels/random.txt"), path("out"), "--id", "x"}, 1},
      {{"book", path("bad/x.txt"), path("out"), "--id", "x"}, 1},
      {{"book", path("novels/ok.txt"), path("out"), "--id", "policy"}, 1},
  };
  write("novels/empty.txt", "");
  write("novels/ok.txt", "《書》\n第一回　甲\n　　話說天下大勢，分久必合，合久必分。\n");
  {
    std::string random(20000, '\0');
    uint32_t x = 12345;
    // A small generator with a fixed seed, taking the top 8 bits of each 32-bit state. The bytes
    // look random yet are the same on every run, so a failure can be repeated.
    for (char& ch : random) ch = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    write("novels/random.txt", random);
  }
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const Result r = pw(c.args);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_FALSE(r.err.empty());
    // A command line of the wrong shape gets the usage; a value refused, only the reason.
    EXPECT_EQ(r.err.find("usage:") != std::string::npos, c.rc == 2) << r.err;
    EXPECT_FALSE(files::exists(path("out.pw")));
    // The output folder itself may have been created, but it must hold nothing, not even part of a
    // book.
    EXPECT_FALSE(files::exists(path("out")) && !fs::is_empty(path("out")));
    // "../escape.txt" seen from the folder out would land here, directly in the scratch folder.
    EXPECT_FALSE(files::exists(path("escape.txt")));
  }
  EXPECT_TRUE(leftovers(mDir).empty());
}

// Covers numbers built from units, 兩千零五 = 2 x 1000 + 5, and digits written in sequence, 一二〇 = 120.
// A dash stands in for 一, so 八十— is 81. Empty text and text that is no number give -1, which a
// caller has to check before using the value.
TEST_F(PwpackTest, ChineseNumerals) {
  const std::vector<std::pair<std::u32string, long>> cases = {
      {U"一", 1},     {U"十", 10},        {U"十一", 11},       {U"二十", 20},    {U"九十九", 99},
      {U"一百", 100}, {U"一百零一", 101}, {U"一百二十", 120},  {U"一二〇", 120}, {U"廿一", 21},
      {U"001", 1},    {U"１２０", 120},   {U"兩千零五", 2005}, {U"—百", 100},    {U"八十—", 81},
      {U"", -1},      {U"甲", -1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parseChineseNumber(text), value) << utf::fromUtf32(text);
}

// parseHeading fills h and returns whether the line is a heading. The indent, the separator after
// the number and trailing spaces are dropped, while a full-width space inside the name stays.
TEST_F(PwpackTest, HeadingLines) {
  Heading h;
  ASSERT_TRUE(parseHeading("\u3000\u3000第一回\u3000宴桃園豪傑三結義\u3000斬黃巾英雄首立功 ", h));
  EXPECT_EQ(h.kind, U'回');
  EXPECT_EQ(h.number, 1);
  EXPECT_EQ(h.numberText, "第一回");
  EXPECT_EQ(h.name, "宴桃園豪傑三結義\u3000斬黃巾英雄首立功");
  EXPECT_FALSE(h.several);
  ASSERT_TRUE(parseHeading("第001回　甲 第002回　乙", h));
  // A second heading on the same line sets "several" and ends the first name, so the name is 甲 and
  // not the rest of the line. Lines of this kind come from tables of contents.
  EXPECT_TRUE(h.several);
  EXPECT_EQ(h.name, "甲");
  ASSERT_TRUE(parseHeading("第十二章：歸來", h));
  EXPECT_EQ(h.name, "歸來");
  ASSERT_TRUE(parseHeading("卷三", h));
  // With 卷 the unit may stand before the number, so 卷三 gives kind 卷 and number 3 without a leading
  // 第.
  EXPECT_EQ(h.kind, U'卷');
  EXPECT_EQ(h.number, 3);
  // Rejected in turn: another unit after the number, 卷 with no number behind it, text before 第, a
  // unit without a number, and a number without a unit.
  for (const char* no : {"第七名才女第三回", "卷驅狐，下卷驅鬼", "次第一回", "第回", "第一"})
    EXPECT_FALSE(parseHeading(no, h)) << no;
}

// firstParagraph ends in a line break because the cases reuse the body lines of the input text;
// the comparison adds the break to the paragraph, which has none.
struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> titles;
  std::string firstParagraph;
};

// A table of contents repeats the headings of the real chapters, so a heading alone does not start
// one. The listed copies have to vanish, and the chapters have to begin where the headings come
// again with their text.
TEST_F(PwpackTest, TablesOfContentsAreNotChapters) {
  const std::string body1 = "　　話說天下大勢，分久必合，合久必分。\n";
  const std::string body2 = "　　且說董卓字仲穎，隴西臨洮人也。\n";
  const std::string body3 = "　　卻說曹操領兵到來。\n";
  // A chapter title is the number as written, an en space (U+2000) and the name, whichever spacing
  // the novel used between them.
  const std::string t1 = "第一回\u2000宴桃園", t2 = "第二回\u2000怒鞭督郵", t3 = "第三回\u2000議溫明";
  // Some rows need more than matching lines. 第001回 in the list has to count as the same chapter as
  // 第一回 in the text, and a preface after the list must not become the text of chapter three. A
  // repeated number whose copies both have text is kept as two chapters, so no text is lost.
  const std::vector<SplitCase> cases = {
      {"two titles on a line",
       "《書》作者：某\n\n第一回　宴桃園 第二回　怒鞭督郵\n第三回　議溫明\n\n第一回　宴桃園\n" + body1 +
           "第二回　怒鞭督郵\n" + body2 + "第三回　議溫明\n" + body3,
       {t1, t2, t3},
       body1},
      {"headings that come again later, in other numerals",
       "《書》\n目錄\n第001回　宴桃園\n\n第002回　怒鞭督郵\n\n第003回　議溫明\n\n\n  第一回　宴桃園\n" +
           body1 + "  第二回　怒鞭督郵\n" + body2 + "  第三回　議溫明\n" + body3,
       {t1, t2, t3},
       body1},
      {"a run of headings with a preface after the last",
       "《書》\n    第一回 宴桃園\n    第二回 怒鞭督郵\n    第三回 議溫明\n\n "
       "前言\n　　這是一篇很長的前言，說的是這部書的來歷與版本。\n\n"
       " 第一回　宴桃園\n" +
           body1 + " 第二回　怒鞭督郵\n" + body2 + " 第三回　議溫明\n" + body3,
       {t1, t2, t3},
       body1},
      {"no table of contents",
       "第一回　宴桃園\n" + body1 + "第二回　怒鞭督郵\n" + body2 + "第三回　議溫明\n" + body3,
       {t1, t2, t3},
       body1},
      {"a chapter heading mentioned inside the text stays text",
       "第一回　宴桃園\n　　後文第五回中再說。\n第五名才女第三回出場。\n第二回　怒鞭督郵\n" + body2,
       {t1, t2},
       "　　後文第五回中再說。\n"},
      {"headings without names and of the 章 kind",
       "第一章\n　　甲。\n第二章\n　　乙。\n",
       {"第一章", "第二章"},
       "　　甲。\n"},
      {"a chapter title the file repeats by mistake keeps its text",
       "第一回　甲\n" + body1 + "第一回　乙\n" + body2,
       {"第一回\u2000甲", "第一回\u2000乙"},
       body1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto book = split(c.text);
    EXPECT_EQ(titles(book), c.titles);
    // The two assertions guard the indexing below: a split that found no chapter or no text stops
    // here with a message instead of reading past the end.
    ASSERT_FALSE(book.chapters.empty());
    ASSERT_FALSE(book.chapters[0].paragraphs.empty());
    EXPECT_EQ(book.chapters[0].paragraphs[0] + "\n", c.firstParagraph);
  }
}

// Whatever indent the source uses, spaces, a tab or none, prose comes out with two full-width
// spaces. The line indented by four keeps its four, which sets headings and verse apart. Trailing
// spaces are cut, and lines that are blank or hold just spaces are dropped.
TEST_F(PwpackTest, ParagraphsTakeTheHouseForm) {
  const std::string text =
      "《測試》作者：某甲\n"
      "第一回　開篇\n"
      "\u3000\u3000第一段，\u3000\n"
      "\n"
      "    第二段用空格縮排。\n"
      "\t第三段用定位字元。\n"
      "第四段沒有縮排。\n"
      "\u3000\u3000\u3000\u3000詩題\n"
      "\u3000\u3000\n"
      "第一卷　上部\n"
      "第二回　下一回\n"
      "\u3000\u3000末段。\n";
  const auto book = split(text);
  EXPECT_EQ(book.title, "測試");
  EXPECT_EQ(book.author, "某甲");
  ASSERT_EQ(book.chapters.size(), 2u);
  EXPECT_EQ(book.chapters[0].paragraphs,
            (std::vector<std::string>{"\u3000\u3000第一段，", "\u3000\u3000第二段用空格縮排。",
                                      "\u3000\u3000第三段用定位字元。", "\u3000\u3000第四段沒有縮排。",
                                      "\u3000\u3000\u3000\u3000詩題"}));
  // The volume line right before the next chapter opens that chapter.
  EXPECT_EQ(book.chapters[1].paragraphs,
            (std::vector<std::string>{"\u3000\u3000\u3000\u3000第一卷　上部", "\u3000\u3000末段。"}));
  // text() joins the paragraphs with line breaks and adds none at the end; this is the form later
  // tests find in the page files.
  EXPECT_EQ(book.chapters[1].text(), "\u3000\u3000\u3000\u3000第一卷　上部\n\u3000\u3000末段。");
}

// Eight of the twelve lines are flush left here, and each of them continues the indented line
// before it. In the test above, a single flush-left line among indented ones became a paragraph of
// its own.
TEST_F(PwpackTest, WrappedParagraphsAreJoined) {
  // Paragraphs begin indented; the lines after them are flush left.
  std::string text = "第一回　甲\n";
  for (int p = 0; p < 4; ++p)
    text += "    段落" + std::to_string(p) + "第一行，\n接著第二行，\n還有第三行。\n";
  const auto book = split(text);
  ASSERT_EQ(book.chapters.size(), 1u);
  ASSERT_EQ(book.chapters[0].paragraphs.size(), 4u);
  // The lines are joined without a space, because Chinese text has none at a line break and an
  // added one would show in the middle of a sentence.
  EXPECT_EQ(book.chapters[0].paragraphs[0], "\u3000\u3000段落0第一行，接著第二行，還有第三行。");
}

// A volume that opens with a list of names is cut where each name comes again on a line of its
// own. The list of 卷一 runs over two lines, 3 + 2 names, and 卷二 lists 3, which makes 8 chapters,
// each titled with its volume, U+2000 and the piece.
TEST_F(PwpackTest, VolumesWithAListOfPiecesAreCutIntoPieces) {
  const std::string text =
      "卷一\n\n考城隍 耳中人 屍變\n噴水 瞳人語\n\n考城隍\n\n    考城隍的故事。\n\n耳中人\n\n    "
      "耳中人的故事。\n\n"
      "屍變\n    屍變的故事。\n噴水\n    噴水的故事。\n瞳人語\n    瞳人語的故事。\n卷二\n\n甲篇 乙篇 "
      "丙篇\n\n甲篇\n    甲。\n"
      "乙篇\n    乙。\n丙篇\n    丙。\n";
  const auto book = split(text);
  EXPECT_EQ(titles(book), (std::vector<std::string>{"卷一\u2000考城隍", "卷一\u2000耳中人", "卷一\u2000屍變",
                                                    "卷一\u2000噴水", "卷一\u2000瞳人語", "卷二\u2000甲篇",
                                                    "卷二\u2000乙篇", "卷二\u2000丙篇"}));
  // The piece keeps its own text only: neither the line with its name nor the text of the next
  // piece belongs to it.
  EXPECT_EQ(book.chapters[1].paragraphs, std::vector<std::string>{"\u3000\u3000耳中人的故事。"});
}

TEST_F(PwpackTest, EncodingsAreDetected) {
  const std::string utf8 =
      "《三國演義》作者：羅貫中\n\n第一回　宴桃園豪傑三結義\n　　話說天下大勢，分久必合，合久必分。週末七國分"
      "爭，併入於秦。\n"
      "第二回　張翼德怒鞭督郵\n　　且說董卓字仲穎，隴西臨洮人也，官拜河東太守，自來驕傲。\n";
  const std::string simplified =
      "《三国演义》作者：罗贯中\n\n第一回　宴桃园豪杰三结义\n　　话说天下大势，分久必合，合久必分。周末七国分"
      "争，并入于秦。\n"
      "第二回　张翼德怒鞭督邮\n　　且说董卓字仲颖，陇西临洮人也，官拜河东太守，自来骄傲。\n";
  struct Case {
    std::string text;  // UTF-8 source of the fixture
    const char* encoding;
  };
  // The traditional text serves for UTF-8 and Big5 and the simplified one for GB18030, so each
  // encoding is tried on the script it is normally used for.
  for (const Case& c : {Case{utf8, "UTF-8"}, Case{utf8, "BIG5-HKSCS"}, Case{simplified, "GB18030"}}) {
    SCOPED_TRACE(c.encoding);
    const std::string raw =
        std::string(c.encoding) == "UTF-8" ? c.text : encoding::convert(c.text, "UTF-8", c.encoding);
    const Bytes bytes(raw.begin(), raw.end());
    EXPECT_EQ(decodeNovel(bytes).encoding, c.encoding);
    files::writeBytes(path("novel.txt"), bytes);
    const Result r = pw({"book", path("novel.txt"), path("out"), "--id", "sgyy"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string list = files::readText(path("out/sgyy/chapters.txt"));
    const auto book = split(c.text);
    // The expected files come from splitting the UTF-8 source directly, so a wrongly detected
    // encoding shows up as different characters in the titles or in the page.
    EXPECT_EQ(list, book.title + "\n" + book.chapters[0].title + "\n" + book.chapters[1].title + "\n");
    EXPECT_EQ(files::readText(path("out/sgyy/book/page_1.txt")), book.chapters[0].text());
  }
  // A UTF-8 byte-order mark and CR LF line ends are dropped.
  const std::string withBom = "\xEF\xBB\xBF" + utf8;
  std::string crlf;
  // Doubles every line end to CR LF behind the byte-order mark. Decoding has to undo both, so that
  // the result equals the original text byte for byte.
  for (char ch : withBom) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  EXPECT_EQ(decodeNovel(Bytes(crlf.begin(), crlf.end())).text, utf8);
}

// Follows one novel the whole way: text file, book folder, packed archive, resource root, loader.
// A mismatch between what pwpack writes and what BookLoader expects would show up here.
TEST_F(PwpackTest, BookFolderLoadsThroughTheLoader) {
  write("novel.txt",
        "《小書》作者：無名\n\n簡介\n　　一部只有三回的小書。\n\n第一回　甲\n　　甲回的正文。\n第二回　乙\n　"
        "　乙回的正文。\n"
        "第三回　丙\n　　丙回的正文。\n");
  // --encipher-chapters=2 names chapter two by its number counted from 1, so page_2.txt alone is
  // enciphered and the summary says 3 chapters with 1 enciphered.
  const Result r = pw({"book", path("novel.txt"), path("out"), "--id", "tiny", "--category", "測試",
                       "--encipher-chapters=2", "--key", kBookKey});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("3 chapters (1 enciphered)"), std::string::npos) << r.out;
  EXPECT_EQ(files::readText(path("out/tiny/chapters.txt")),
            "小書\n第一回\u2000甲\n第二回\u2000乙\n第三回\u2000丙\n");
  const BookIntro intro = BookIntro::parse(files::readText(path("out/tiny/intro.txt")));
  EXPECT_EQ(intro.title, "小書");
  EXPECT_EQ(intro.writer, "無名");
  EXPECT_EQ(intro.catalog, "測試");
  // The text under the 簡介 heading becomes the description, without its indent or a line break, and
  // does not turn into a chapter.
  EXPECT_EQ(intro.description, "一部只有三回的小書。");
  EXPECT_TRUE(utf::startsWith(files::readText(path("out/tiny/book/page_2.txt")), "@vexlorn"));
  EXPECT_EQ(files::readText(path("out/tiny/book/page_1.txt")), "\u3000\u3000甲回的正文。");
  const Image cover = Image::decode(files::readBytes(path("out/tiny/cover.jpg")));
  ASSERT_FALSE(cover.empty());
  // No --cover was given, so pwpack draws one itself at this fixed size.
  EXPECT_EQ(cover.width(), 400);
  EXPECT_EQ(cover.height(), 640);
  const Bytes coverBytes = files::readBytes(path("out/tiny/cover.jpg"));
  EXPECT_EQ(coverBytes[0], 0xFF);  // JPEG
  EXPECT_EQ(coverBytes[1], 0xD8);

  files::createDirectories(path("res/books"));
  // The folder and the archive both carry the id: the loader finds tiny.pw by the entry's id and
  // then looks for paths that begin with tiny/.
  ASSERT_EQ(pw({"pack", path("out/tiny"), path("res/books/tiny.pw")}).rc, 0);
  ResourceStore::setRoot(path("res"));
  StaticData::bookItem = std::make_shared<BookEntry>();
  StaticData::bookItem->id = "tiny";
  StaticData::bookItem->existMode = BookExistMode::Internal;
  StaticData::loadBookChapterIndexs();
  EXPECT_EQ(StaticData::chapterCount, 3);
  // Index 1 is page_2.txt, the enciphered chapter, and index 2 a plain one. Both come back as
  // plain text, so a reader cannot tell which chapter was enciphered.
  EXPECT_EQ(BookLoader::LoadChapterText(StaticData::bookItem, 1), "\u3000\u3000乙回的正文。");
  EXPECT_EQ(BookLoader::LoadChapterText(StaticData::bookItem, 2), "\u3000\u3000丙回的正文。");

  // A given cover is used as it is; one that is no picture is refused; a rebuild replaces the folder.
  const Bytes png = [] {
    Image img = Image::create(5, 8);
    return img.encodePng();
  }();
  files::writeBytes(path("c.png"), png);
  // The same id is built again without --encipher-chapters. That page_2.txt is plain afterwards
  // shows that the folder was replaced as a whole and not written over in part.
  ASSERT_EQ(pw({"book", path("novel.txt"), path("out"), "--id", "tiny", "--cover", path("c.png")}).rc, 0);
  EXPECT_EQ(files::readBytes(path("out/tiny/cover.jpg")), png);
  EXPECT_FALSE(utf::startsWith(files::readText(path("out/tiny/book/page_2.txt")), "@vexlorn"));
  // The novel itself is offered as the cover and does not decode as a picture, so the command has
  // to fail before it touches the existing folder.
  EXPECT_EQ(pw({"book", path("novel.txt"), path("out"), "--id", "tiny", "--cover", path("novel.txt")}).rc, 1);
  EXPECT_EQ(files::readBytes(path("out/tiny/cover.jpg")), png);  // the old folder stays
  // A cover that is no regular file or is too large is refused from what the file system says, unread.
  ASSERT_EQ(::mkfifo(path("fifo.png").c_str(), 0644), 0);
  files::writeText(path("huge.png"), "");
  // truncate sets the length to 2 GiB without writing any data, so the size limit can be tested
  // without filling the disk.
  ASSERT_EQ(::truncate(path("huge.png").c_str(), 2LL << 30), 0);
  const struct {
    std::string cover;
    std::string message;
  } refused[] = {
      {"/dev/zero", "cannot read /dev/zero: not a regular file"},
      {path("fifo.png"), "cannot read " + path("fifo.png") + ": not a regular file"},
      {path("huge.png"), path("huge.png") + " is no cover: larger than 16 MiB"},
  };
  for (const auto& c : refused) {
    const Result r = pw({"book", path("novel.txt"), path("out"), "--id", "tiny", "--cover", c.cover});
    EXPECT_EQ(r.rc, 1) << c.cover;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(files::readBytes(path("out/tiny/cover.jpg")), png);
  // The novel has three chapters, so number 4 names none and the command refuses it instead of
  // ignoring it.
  EXPECT_EQ(
      pw({"book", path("novel.txt"), path("out"), "--id", "tiny", "--encipher-chapters=4", "--key", kBookKey})
          .rc,
      1);
  EXPECT_TRUE(leftovers(path("out")).empty());
}

// Both readers drop empty pieces, so a blank value would not stay blank. An empty title in
// intro.txt would turn the writer into the title, and an empty first line in chapters.txt would
// turn the first chapter into the book's name. Blank values therefore have to be replaced before
// writing.
TEST_F(PwpackTest, BlankTitleAndFieldsFallBackInsteadOfShiftingTheBook) {
  struct Case {
    const char* name;
    std::string firstLine;
    std::vector<std::string> options;
    BookIntro expected;
  };
  // A blank option falls back to what the novel says; then the title falls back to the file's
  // name, the author to 佚名 and the category to 古典小說. Full-width spaces count as blank too. The
  // last value of each row is not compared.
  const std::vector<Case> cases = {
      {"a title of spaces in the novel", "《　》作者：某甲", {}, {"kong", "某甲", "古典小說", ""}},
      {"blank options",
       "《書名》作者：某甲",
       {"--title", " ", "--author", "\u3000", "--category", "  "},
       {"書名", "某甲", "古典小說", ""}},
      {"blank everything", "《　》", {"--author", " "}, {"kong", "佚名", "古典小說", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file's name matters here: "kong" is the title expected once neither the options nor the
    // novel supply one.
    write("kong.txt", c.firstLine + "\n第一回　甲\n　　甲回。\n第二回　乙\n　　乙回。\n");
    std::vector<std::string> args = {"book", path("kong.txt"), path("out"), "--id", "k"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = pw(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(files::readText(path("out/k/chapters.txt")),
              std::string(c.expected.title) + "\n第一回\u2000甲\n第二回\u2000乙\n");
    const BookIntro intro = BookIntro::parse(files::readText(path("out/k/intro.txt")));
    EXPECT_EQ(intro.title, c.expected.title);
    EXPECT_EQ(intro.writer, c.expected.writer);
    EXPECT_EQ(intro.catalog, c.expected.catalog);
    // The wording of a generated description is left open, but it must not be empty, or the
    // introduction would have just three fields.
    EXPECT_FALSE(intro.description.empty());
  }
}

// The source folder holds one book as a folder, jia, and one already packed, yi.pw. server-tree
// has to turn both into enciphered archives and list them in one enciphered catalogue.
TEST_F(PwpackTest, ServerTreeServesEncipheredBooksWithMatchingDigests) {
  write("novel.txt", "《甲書》作者：某\n第一回　一\n　　正文一。\n第二回　二\n　　正文二。\n");
  ASSERT_EQ(pw({"book", path("novel.txt"), path("books"), "--id", "jia"}).rc, 0);
  write("novel2.txt", "《乙書》作者：某\n第一章　一\n　　正文。\n");
  ASSERT_EQ(pw({"book", path("novel2.txt"), path("work"), "--id", "yi"}).rc, 0);
  ASSERT_EQ(pw({"pack", path("work/yi"), path("books/yi.pw")}).rc, 0);

  const Result r = pw({"server-tree", path("books"), path("site"), "--key", kBookKey});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string ext = path("site/books/external");
  EXPECT_TRUE(files::isFile(ext + "/jia.pw"));
  EXPECT_TRUE(files::isFile(ext + "/yi.pw"));

  // The catalogue deciphers to a plain archive of external/<id>/intro.txt and md5.txt.
  const Bytes catalogue = StaticData::DecryptDES(files::readBytes(ext + "/books_intro.pw"), kBookKey);
  // DecryptDES hands back its input on failure, so an unchanged size would mean that the catalogue
  // was not enciphered with this key.
  ASSERT_NE(catalogue.size(), files::readBytes(ext + "/books_intro.pw").size());
  files::writeBytes(path("catalogue.pw"), catalogue);
  for (const std::string id : {"jia", "yi"}) {
    SCOPED_TRACE(id);
    const std::string digest = BookLoader::LoadText("external", id, "md5.txt", path("catalogue.pw"));
    // The digest is taken over the enciphered file as it is served, so a downloaded file can be
    // checked as it arrives, before it is deciphered.
    EXPECT_EQ(digest, StaticData::md5File(ext + "/" + id + ".pw"));
    // md5.txt holds the bare digest. A line break at its end would make a direct comparison with a
    // computed digest fail.
    EXPECT_EQ(digest.find('\n'), std::string::npos);
    EXPECT_NE(r.out.find(id + " " + digest + "\n"), std::string::npos);
    EXPECT_FALSE(BookIntro::parse(BookLoader::LoadText("external", id, "intro.txt", path("catalogue.pw")))
                     .title.empty());
    // The served book reads through the downloaded-book path.
    EXPECT_FALSE(BookLoader::LoadExternalText(id, "book/page_1.txt", ext + "/" + id + ".pw").empty());
  }
  // Unpacking restores external/<id> for each book, so the folder count equals the number of books
  // served.
  FileCompresser::DecompressAll(path("catalogue.pw"), path("data/books"));
  EXPECT_EQ(files::listDirectories(path("data/books/external")).size(), 2u);

  // A rebuild in which one book fails names it and leaves the served tree as it was, so no served book
  // is left whose digest the catalogue does not hold.
  // Compared by digest: the files are binary.
  const auto digests = [&] {
    std::map<std::string, std::string> m;
    for (const auto& [rel, content] : tree(path("site"))) m[rel] = StaticData::md5Encode(content);
    return m;
  };
  // Taken before anything changes. The novel is then altered, so a jia.pw that was replaced
  // despite the failure in zz.pw would give a different digest.
  const std::map<std::string, std::string> before = digests();
  write("novel.txt", "《甲書》作者：某\n第一回　一\n　　改過的正文。\n");
  ASSERT_EQ(pw({"book", path("novel.txt"), path("books"), "--id", "jia"}).rc, 0);
  write("books/zz.pw", "not an archive");
  const Result failed = pw({"server-tree", path("books"), path("site"), "--key", kBookKey});
  EXPECT_EQ(failed.rc, 1);
  EXPECT_NE(failed.err.find("zz.pw"), std::string::npos) << failed.err;
  EXPECT_EQ(digests(), before);
  // The broken archive goes first, so that the failures below can come from the ids alone.
  files::removeFile(path("books/zz.pw"));

  // Ids the reader cannot take: a key of its settings (the book's record would overwrite that state) or
  // a name that is no plain id. Refused by name, the tree left as it was.
  for (const std::string id : {"filters", "readedBooks", "policy", "knownFilters", "a.b"}) {
    SCOPED_TRACE(id);
    // The bytes are those of an archive accepted above, so the file's new name is what is being
    // refused; the message is checked for the id to make sure.
    files::writeBytes(path("books/" + id + ".pw"), files::readBytes(path("books/yi.pw")));
    const Result refused = pw({"server-tree", path("books"), path("site"), "--key", kBookKey});
    EXPECT_EQ(refused.rc, 1);
    EXPECT_NE(refused.err.find("book id \"" + id + "\" refused"), std::string::npos) << refused.err;
    EXPECT_EQ(digests(), before);
    // Removed in each round, so that the next one meets a single bad id and its message can be
    // matched to it.
    files::removeFile(path("books/" + id + ".pw"));
  }
}

// The executable itself: exit codes and exact bytes on stdout.
TEST_F(PwpackTest, ExecutableWritesEntryBytesToStdout) {
  // The tests above call pwpack::run directly. This one starts the built program, to cover what
  // happens between run and the process: arguments, exit status and raw output.
  const std::string exe = std::string(LANTAI_APPS_DIR) + "/pwpack/pwpack";
  if (!files::isFile(exe)) GTEST_SKIP() << "pwpack not built";
  // The length is given because a zero byte stands in the middle: 3 + 1 + 3 + 1 + 1 = 9. The zero,
  // the 0xFF and the final line break would show output that was cut short, converted or given an
  // extra line end.
  const std::string bytes("bin\0ary\xff\n", 9);
  write("box/data.bin", bytes);
  // Runs the command through the shell with both streams sent to files, which each call
  // overwrites. Returns the exit code, or -1 when the shell did not exit normally, so a crash
  // cannot pass for an expected code.
  auto sh = [&](const std::string& cmd) {
    const int status = std::system((cmd + " >" + path("stdout") + " 2>" + path("stderr")).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(sh(exe + " pack '" + path("box") + "' '" + path("box.pw") + "'"), 0);
  ASSERT_EQ(sh(exe + " cat '" + path("box.pw") + "' box/data.bin"), 0);
  EXPECT_EQ(files::readText(path("stdout")), bytes);
  EXPECT_EQ(sh(exe + " cat '" + path("box.pw") + "' box/none"), 1);
  EXPECT_NE(files::readText(path("stderr")).find("no entry box/none"), std::string::npos);
  // Started without arguments, the program has to pass on the same code 2 that run gives for an
  // empty command line.
  EXPECT_EQ(sh(exe), 2);
}

}  // namespace
}  // namespace lantai::test
