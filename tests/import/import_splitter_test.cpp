// Chapter detection over whole texts in the layouts real novel files have: headings of every form, tables
// of contents of every form, volume levels, prefaces, slips in the numbering, texts without headings.
// Each result must also hold the invariants the survey checks.
#include <gtest/gtest.h>

#include <functional>

#include "base/Utf.h"
#include "import/BookSurvey.h"
#include "import/Headings.h"
#include "import/NovelImporter.h"
#include "import/NovelSplitter.h"

namespace lantai::test {
namespace {

// A paragraph of prose, different for every chapter, about 120 characters long.
std::string prose(int n) {
  static const char* const lines[] = {
      "話說天下大勢，分久必合，合久必分。",         "卻說那人聽了，心中大喜，便與眾人商議。",
      "次日天明，眾將各引本部人馬出城。",           "且說城中百姓聞知此事，無不驚恐。",
      "有詩為證：一片丹心照汗青，英雄何必問出身。", "不知後事如何，且聽下回分解。"};
  // The indent is two ideographic spaces, 6 bytes in UTF-8. Tests below cut it off with substr(6),
  // so a change here must be made there too.
  std::string s = "\u3000\u3000";
  // The starting sentence moves with n, so neighbouring chapters open differently, while n and n +
  // 6 give the same text. n must not be negative, since it ends up as an index.
  for (int i = 0; i < 6; ++i) s += lines[(n + i) % 6];
  return s + "\n";
}

// Three paragraphs with a blank line after the first, so a chapter's text holds both kinds of
// paragraph break.
std::string body(int n) {
  return prose(n) + "\n" + prose(n + 1) + prose(n + 2);
}

std::vector<std::string> titles(const NovelBook& b) {
  std::vector<std::string> t;
  for (const auto& c : b.chapters) t.push_back(c.title);
  return t;
}

// One text and the chapter titles it must give, in order; name only labels a failure.
struct Layout {
  const char* name;
  std::string text;
  std::vector<std::string> titles;
};

TEST(NovelSplitterTest, LayoutsOfRealFiles) {
  const std::string head = "《書名》作者：某甲\n\n";
  std::vector<Layout> cases;
  {
    std::string t = head + "目錄\n";
    // Steps by two because each pass writes two entries on one line. The entries are named 甲1 or 乙
    // and the real headings 名一 and so on, so a title taken from the table would show.
    for (int i = 1; i <= 4; i += 2)
      t += "第" + chineseNumeral(i) + "回　甲" + std::to_string(i) + " 第" + chineseNumeral(i + 1) +
           "回　乙\n";
    for (int i = 1; i <= 4; ++i)
      t += "第" + chineseNumeral(i) + "回　名" + chineseNumeral(i) + "\n" + body(i);
    // In the expected titles U+2000 stands between number and name, and U+3000 between a volume
    // and its chapter or between the halves of a couplet.
    cases.push_back({"two contents entries a line",
                     t,
                     {"第一回\u2000名一", "第二回\u2000名二", "第三回\u2000名三", "第四回\u2000名四"}});
  }
  {
    std::string t = head;
    // There is no 目錄 line to announce this table, and the second half of each couplet stands on a
    // deeply indented line of its own.
    for (int i = 1; i <= 3; ++i)
      t += " 第" + chineseNumeral(i) + "回 上句" + chineseNumeral(i) + "\n        下句" + chineseNumeral(i) +
           "\n \n";
    // In the text the number stands alone and the couplet takes the next two lines. A line holding
    // only an ideographic space parts it from the prose, and the halves come out joined as 上句一 and
    // 下句一 in one title.
    for (int i = 1; i <= 3; ++i)
      t += "第" + chineseNumeral(i) + "回 \n上句" + chineseNumeral(i) + "\n下句" + chineseNumeral(i) +
           "\n\u3000\n" + body(i);
    cases.push_back({"contents entries with their couplets; titles on the next lines",
                     t,
                     {"第一回\u2000上句一\u3000下句一", "第二回\u2000上句二\u3000下句二",
                      "第三回\u2000上句三\u3000下句三"}});
  }
  {
    std::string t = head + "目錄\n";
    for (int i = 1; i <= 3; ++i) t += "　 第00" + std::to_string(i) + "回　名\n";
    // One chapter is 第001回 in the table and 第  一  回 here. The title follows this line, without the
    // spaces round the numeral.
    for (int i = 1; i <= 3; ++i) t += "第  " + chineseNumeral(i) + "  回　名\n" + body(i);
    cases.push_back(
        {"zero-padded contents, spaced headings", t, {"第一回\u2000名", "第二回\u2000名", "第三回\u2000名"}});
  }
  {
    // Both misleading lines stand after the first chapter's prose, so accepting either would put
    // an extra title between 第一回 and 第二回.
    std::string t = head + "第一回　開篇\n" + body(1) +
                    "　　第四回中既將此事說明，此處不再重提。\n第六回合，兩人不分勝負。\n" +
                    "第二回　續篇\n" + body(2) + "第三回　終篇\n" + body(3);
    cases.push_back({"body lines that begin like headings",
                     t,
                     {"第一回\u2000開篇", "第二回\u2000續篇", "第三回\u2000終篇"}});
  }
  {
    std::string t = head;
    for (int v = 1; v <= 2; ++v) {
      t += "第" + chineseNumeral(v) + "卷\n";
      // The chapter number starts again at 1 in each volume, so only the volume's name in front
      // tells the two 第一回 apart. v * 2 + c runs 3, 4, 5, 6 and gives each chapter other prose.
      for (int c = 1; c <= 2; ++c) t += "第" + chineseNumeral(c) + "回　名\n" + body(v * 2 + c);
    }
    cases.push_back({"a volume level above chapters numbered anew",
                     t,
                     {"第一卷\u3000第一回\u2000名", "第一卷\u3000第二回\u2000名",
                      "第二卷\u3000第一回\u2000名", "第二卷\u3000第二回\u2000名"}});
  }
  {
    // The preface is six paragraphs long and must become a chapter of its own, not part of the
    // front matter.
    std::string t = head + "序\n" + body(7) + body(8) + "第一回　甲\n" + body(1) + "第二回　乙\n" + body(2);
    cases.push_back({"a preface before the first heading", t, {"序", "第一回\u2000甲", "第二回\u2000乙"}});
  }
  {
    // 後記 has no number, yet it must end 第二回 instead of being read as its last lines.
    std::string t =
        head + "楔子\n" + body(5) + "第一回　甲\n" + body(1) + "第二回　乙\n" + body(2) + "後記\n" + body(9);
    cases.push_back({"an opener and an afterword", t, {"楔子", "第一回\u2000甲", "第二回\u2000乙", "後記"}});
  }
  {
    std::string t = head + "第一回　甲\n" + body(1) + "第二回　乙\n" + body(2) + "第二回　丙\n" + body(3) +
                    "第四回　丁\n" + body(4);
    // The second 第二回 stands between 2 and 4, so its title is given the missing number, 第三回.
    cases.push_back({"a number repeated by slip",
                     t,
                     {"第一回\u2000甲", "第二回\u2000乙", "第三回\u2000丙", "第四回\u2000丁"}});
  }
  {
    std::string t =
        head + "第一回　甲\n" + body(1) + "第二回裡城囚西伯侯\n" + body(2) + "第三回　丙\n" + body(3);
    // 第二回裡 reads like the start of a sentence, but the headings around it are 1 and 3, which
    // leaves exactly this number open.
    cases.push_back({"a heading the line rules refuse, found by its number",
                     t,
                     {"第一回\u2000甲", "第二回\u2000裡城囚西伯侯", "第三回\u2000丙"}});
  }
  {
    std::string t = head + "第一回　晏蛾兒逾牆殉節　群公子大鬧朝堂話說齊桓公背了管仲遺言，復用豎刁三人。\n" +
                    body(1) + "第二回　周襄王避亂居鄭　晉文公守信降原\n" + body(2);
    // The title stops before 話說, where the narration starts, and what follows belongs to the
    // chapter's text. The space inside the couplet stays.
    cases.push_back(
        {"a heading glued to the first sentence",
         t,
         {"第一回\u2000晏蛾兒逾牆殉節　群公子大鬧朝堂", "第二回\u2000周襄王避亂居鄭　晉文公守信降原"}});
  }
  {
    std::string t = head + "論真仙第一\n" + body(1) + "論金丹第二\n" + body(2) + "論養性第三\n" + body(3);
    // The number is part of the line's end here, so the title is the line as it stands, with no
    // U+2000 put in.
    cases.push_back({"numerals after the title", t, {"論真仙第一", "論金丹第二", "論養性第三"}});
  }
  {
    std::string t = "警世通言\n\n";
    for (int i = 1; i <= 3; ++i) t += "警世通言第" + chineseNumeral(i) + "卷　名\n" + body(i);
    // The name in front of each number is left out of the titles, which begin with the number as
    // in any other book.
    cases.push_back(
        {"the book's name before every heading", t, {"第一卷\u2000名", "第二卷\u2000名", "第三卷\u2000名"}});
  }
  {
    std::string t = "四遊記\n\n卷上\n甲篇\n乙篇\n卷下\n丙篇\n丁篇\n\n\n甲篇\n" + body(1) + "乙篇\n" +
                    body(2) + "丙篇\n" + body(3) + "丁篇\n" + body(4);
    // The pieces have no numbers, and 卷上 and 卷下 stand only in the list. Each title must therefore
    // be found again in the text and take its volume from its place in the list.
    cases.push_back({"pieces named only in a list of titles",
                     t,
                     {"卷上\u2000甲篇", "卷上\u2000乙篇", "卷下\u2000丙篇", "卷下\u2000丁篇"}});
  }
  {
    std::string t = head;
    for (int v = 1; v <= 2; ++v)
      for (int c = 1; c <= 2; ++c)
        t += "卷" + chineseNumeral(v) + "　第" + chineseNumeral(c) + "回　名\n" + body(v * 2 + c);
    // Every heading repeats its volume, so 卷一 comes twice and must not open a new volume the
    // second time.
    cases.push_back({"a volume and its chapter on one line",
                     t,
                     {"卷一\u3000第一回\u2000名", "卷一\u3000第二回\u2000名", "卷二\u3000第一回\u2000名",
                      "卷二\u3000第二回\u2000名"}});
  }
  {
    std::string t = "某書\n\n";
    for (int i = 1; i <= 3; ++i) t += "正文 第" + chineseNumeral(i) + "章 名\n" + body(i);
    // 正文 before the number is a label of web texts and not part of the title.
    cases.push_back({"web text headings", t, {"第一章\u2000名", "第二章\u2000名", "第三章\u2000名"}});
  }
  {
    // Nothing but the return of 甲篇 shows where the list ends. One line of the list holds two
    // titles, and prose() is used because body() would bring in a blank line.
    std::string t =
        "聊齋\n卷一\n甲篇 乙篇\n丙篇\n甲篇\n" + prose(1) + "乙篇\n" + prose(2) + "丙篇\n" + prose(3);
    cases.push_back(
        {"a list of titles without blank lines", t, {"卷一\u2000甲篇", "卷一\u2000乙篇", "卷一\u2000丙篇"}});
  }
  {
    // The table runs straight into the text: its last entry, 卷一 and then the first chapter, whose number
    // comes again in the next volume.
    std::string t = head + "目錄\n";
    // v * 2 + c - 2 runs 1, 2, 3, 4: the table counts straight through, while the text below
    // starts again at 1 in each volume. The titles must follow the text.
    for (int v = 1; v <= 2; ++v)
      for (int c = 1; c <= 2; ++c) t += "第" + chineseNumeral(v * 2 + c - 2) + "回　名\n";
    for (int v = 1; v <= 2; ++v) {
      t += "卷" + chineseNumeral(v) + "\n";
      for (int c = 1; c <= 2; ++c) t += "第" + chineseNumeral(c) + "回　名\n" + body(v * 2 + c);
    }
    cases.push_back({"contents, then volumes that number their chapters anew",
                     t,
                     {"卷一\u3000第一回\u2000名", "卷一\u3000第二回\u2000名", "卷二\u3000第一回\u2000名",
                      "卷二\u3000第二回\u2000名"}});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NovelBook book = splitNovel(c.text);
    EXPECT_EQ(titles(book), c.titles);
    // An empty list means that the survey found no problem with the book held against its source.
    EXPECT_EQ(surveyBook(book, c.text), std::vector<std::string>{});
    // Only the texts that open with 《書名》 have a title to expect. For the others the value is
    // compared with itself.
    EXPECT_EQ(book.title, c.text.rfind("《書名》", 0) == 0 ? "書名" : book.title);
  }
}

// A long book of `count` chapters 第N回 with prose, numbered by number(i), each heading made by heading().
std::string chapters(int count, const std::function<std::string(int)>& heading) {
  std::string t;
  for (int i = 1; i <= count; ++i) t += heading(i) + "\n" + body(i);
  return t;
}

// Number and counter without a name or line break, for building both the source text and the
// expected titles.
std::string hui(long n) {
  return "第" + chineseNumeral(n) + "回";
}

// The layouts that lost text or hid chapters: every chapter found, none merged, nothing dropped. Each is
// judged by the survey too, which checks that no long line went missing.
TEST(NovelSplitterTest, LayoutsThatLostTextOrMergedChapters) {
  // Here title and author stand on two lines, unlike the one-line form used above.
  const std::string head = "《書名》\n作者：某甲\n\n";
  std::vector<Layout> cases;
  {
    // Numbers skipped by the source, by small and large gaps: the chain holds over them.
    const std::vector<long> numbers = {1, 2, 3, 5, 6, 10, 11, 12, 40, 41, 60, 61, 62, 63};
    std::string t = head;
    std::vector<std::string> titles;
    for (size_t k = 0; k < numbers.size(); ++k) {
      t += hui(numbers[k]) + "　名" + std::to_string(k) + "\n" + body(static_cast<int>(k));
      // The numbers stay as the source has them: 12 is followed by 40, not renumbered to 13. The
      // name carries the position k, so a lost or doubled chapter shows at once.
      titles.push_back(hui(numbers[k]) + "\u2000名" + std::to_string(k));
    }
    cases.push_back({"a source that skips heading numbers", t, titles});
  }
  {
    // 迴 for 回 in a few headings, and one glued to the end of the line before.
    std::string t = head, g;
    std::vector<std::string> titles;
    for (int i = 1; i <= 10; ++i) {
      // 4 and 7 get the variant character, and their titles keep it.
      const std::string h = i == 4 || i == 7 ? "第" + chineseNumeral(i) + "迴" : hui(i);
      // t ends with the line break of chapter 5. Turning that into a space puts the added sentence
      // and the heading of chapter 6 on the last line of chapter 5, where the heading has to be
      // found inside a line.
      if (i == 6)
        t.back() = ' ', t += "此事暫且按下不表。" + h + "　名\n" + body(i);
      else
        t += h + "　名\n" + body(i);
      titles.push_back(h + "\u2000名");
    }
    cases.push_back({"variant and glued headings", t, titles});
  }
  {
    std::string t = head + "校點記\n" + body(11) + "序一\n" + body(12) + "序二\n" + body(13) + "答問\n" +
                    body(14) + chapters(3, [](int i) { return hui(i) + "　名"; });
    // Four pieces stand before 第一回, and only two of them have 序 in their names. Each must stay an
    // entry of its own, not be folded into the first.
    cases.push_back(
        {"a series of prefaces",
         t,
         {"校點記", "序一", "序二", "答問", "第一回\u2000名", "第二回\u2000名", "第三回\u2000名"}});
  }
  {
    std::string t = head + "凡例\n" + body(11) + "弁言\n" + body(12) + "引起\n" + body(13) +
                    chapters(3, [](int i) { return hui(i) + "　名"; });
    cases.push_back({"凡例, 弁言, 引起",
                     t,
                     {"凡例", "弁言", "引起", "第一回\u2000名", "第二回\u2000名", "第三回\u2000名"}});
  }
  {
    // An opening chapter of the author's own, listed in the book's contents.
    std::string t = head + "目錄\n緣起首回\n第一回　甲\n第二回　乙\n第三回　丙\n\n緣起首回\n" + body(9) +
                    hui(1) + "　甲\n" + body(1) + hui(2) + "　乙\n" + body(2) + hui(3) + "　丙\n" + body(3);
    // 緣起首回 appears once in the table and once above its text, and must come out as one chapter in
    // front of 第一回.
    cases.push_back({"an opening chapter listed in the contents",
                     t,
                     {"緣起首回", "第一回\u2000甲", "第二回\u2000乙", "第三回\u2000丙"}});
  }
  {
    // 第一回 glued to the last line of the contents.
    std::string t = head +
                    "目錄\n第一回　陳大勇力擒劫獄人\n第二回　乙\n第三回　丙第一回　陳大勇力擒劫獄人\n" +
                    body(1) + hui(2) + "　乙\n" + body(2) + hui(3) + "　丙\n" + body(3);
    // The glued line is both the last entry of the table and the start of the book. 丙 must end
    // where the second 第一回 begins, and the chapter's text starts after that line.
    cases.push_back({"a first chapter glued to the contents",
                     t,
                     {"第一回\u2000陳大勇力擒劫獄人", "第二回\u2000乙", "第三回\u2000丙"}});
  }
  {
    std::string t = head + hui(1) + "　賈寶玉奇緣識金鎖　薛寶釵巧合認通靈話說襲人見寶玉去了，自己悶悶的。\n" +
                    body(1) + hui(2) + "　甲\n" + body(2) + hui(3) + "　丙\n" + body(3);
    cases.push_back({"a heading that runs on into the text",
                     t,
                     {"第一回\u2000賈寶玉奇緣識金鎖　薛寶釵巧合認通靈", "第二回\u2000甲", "第三回\u2000丙"}});
  }
  // std::function gives the lambdas, each of its own type, one common type. The same function
  // builds a form's source text and the line its expected title is read from.
  const std::vector<std::pair<const char*, std::function<std::string(int)>>> forms = {
      {"一、", [](int i) { return chineseNumeral(i) + "、名"; }},
      {"（一）", [](int i) { return "（" + chineseNumeral(i) + "）名"; }},
      {"卷之一", [](int i) { return "卷之" + chineseNumeral(i) + "　名"; }},
      {"Chapter 1", [](int i) { return "Chapter " + std::to_string(i) + " 名"; }},
      {"CHAPTER I",
       [](int i) {
         // Spelled out as far as IV, and any larger i would also give IV, so this form serves
         // books of at most four chapters.
         return std::string("CHAPTER ") + (i == 1 ? "I" : i == 2 ? "II" : i == 3 ? "III" : "IV") + "　名";
       }},
  };
  for (const auto& [name, heading] : forms) {
    std::vector<std::string> titles;
    for (int i = 1; i <= 4; ++i) {
      Heading h;
      ASSERT_TRUE(parseHeading(heading(i), h)) << heading(i);
      // The written form of the number comes from the line parser, for example 一、 or Chapter 1.
      // That way this checks how the splitter treats the form and not how the number is spelled.
      titles.push_back(h.numberText + "\u2000名");
    }
    cases.push_back({name, head + chapters(4, heading), titles});
  }
  {
    // The second book's title block is a level of its titles, not the tail of the first book's last chapter.
    std::string t = head + chapters(3, [](int i) { return hui(i) + "　名"; }) +
                    "\n\n《後書》\n作者：某乙\n\n" + chapters(2, [](int i) { return hui(i) + "　後"; });
    // The numbering starts again at 1 in the second book. Its name goes in front of its own
    // chapters only, and the first book's titles are left as they are.
    cases.push_back({"two novels in one file",
                     t,
                     {"第一回\u2000名", "第二回\u2000名", "第三回\u2000名", "後書\u3000第一回\u2000後",
                      "後書\u3000第二回\u2000後"}});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NovelBook book = splitNovel(c.text);
    EXPECT_EQ(titles(book), c.titles);
    EXPECT_EQ(surveyBook(book, c.text), std::vector<std::string>{});
    // Every text in this table opens with head, so title and author can be checked for all of
    // them. With two novels in the file, they are those of the first.
    EXPECT_EQ(book.title, "書名");
    EXPECT_EQ(book.author, "某甲");
  }
}

TEST(NovelSplitterTest, SiteAdvertsRepeatedThroughTheBookAreTakenOut) {
  const std::string ad = "本書首發於某某中文網，最新章節請訪問 www.example.com";
  std::string t = "《書名》\n作者：某甲\n\n";
  // The advert stands right under the heading, where other layouts have the chapter's title, so it
  // must not end up in a title either. One copy a chapter makes five.
  for (int i = 1; i <= 5; ++i) t += hui(i) + "　名\n" + ad + "\n" + body(i);
  // A line of the story that names a site once stays.
  t += "　　他說本書首發於某處，眾人皆笑。\n";
  const NovelBook book = splitNovel(t);
  ASSERT_EQ(book.chapters.size(), 5u);
  EXPECT_EQ(book.adverts, 5u);
  for (const auto& c : book.chapters)
    for (const auto& p : c.paragraphs) EXPECT_EQ(p.find("www.example.com"), std::string::npos) << c.title;
  // It shares 本書首發於 with the advert but stands once. It must still be the last paragraph, with its
  // indent.
  EXPECT_EQ(book.chapters.back().paragraphs.back(), "\u3000\u3000他說本書首發於某處，眾人皆笑。");
}

TEST(NovelSplitterTest, HardWrappedLinesAreJoinedIntoParagraphs) {
  // Lines of 20 characters without indents or blank lines; a paragraph ends where a line ends a sentence
  // short of the width.
  std::string t = "《書名》\n作者：某甲\n";
  std::vector<std::u32string> paragraphs;
  for (int i = 1; i <= 3; ++i) {
    t += hui(i) + "　名\n";
    for (int k = 0; k < 4; ++k) {
      // 7 bytes go: 6 of indent in front and the line break at the end. The text is turned to
      // UTF-32 so that the cuts below count characters and cannot split one.
      const std::u32string p = utf::toUtf32(prose(i * 4 + k).substr(6, prose(i * 4 + k).size() - 7));
      // Each paragraph has 103 characters, the same six sentences in some order, which makes five
      // full lines and a last one of 3. That short line, closed by 。, is the only sign that the
      // paragraph ends.
      for (size_t at = 0; at < p.size(); at += 20) t += utf::fromUtf32(p.substr(at, 20)) + "\n";
      // The expected paragraphs are kept for the middle chapter only, which has a heading both
      // before and after it.
      if (i == 2) paragraphs.push_back(p);
    }
  }
  const NovelBook book = splitNovel(t);
  ASSERT_EQ(book.chapters.size(), 3u);
  ASSERT_EQ(book.chapters[1].paragraphs.size(), paragraphs.size());
  // The joined paragraphs get the two-space indent although the source lines had none.
  for (size_t k = 0; k < paragraphs.size(); ++k)
    EXPECT_EQ(book.chapters[1].paragraphs[k], "\u3000\u3000" + utf::fromUtf32(paragraphs[k]));
  EXPECT_EQ(surveyBook(book, t), std::vector<std::string>{});
}

TEST(NovelSplitterTest, APrefaceOpensTheBookAndGivesTheDescription) {
  const std::string text =
      "《書名》作者：某甲\n\n前言\n" + body(3) + "第一回　甲\n" + body(1) + "第二回　乙\n" + body(2);
  const NovelBook book = splitNovel(text);
  ASSERT_EQ(book.chapters.size(), 3u);
  EXPECT_EQ(book.chapters[0].title, "前言");
  // Paragraphs are stored without their line break, so it is added back for the comparison.
  EXPECT_EQ(book.chapters[0].paragraphs[0] + "\n", prose(3));
  EXPECT_EQ(book.author, "某甲");
  // rfind at position 0 asks whether the description begins so. The 30 bytes after the indent are
  // ten characters of 3 bytes each, a piece that ends between characters.
  EXPECT_TRUE(book.description.rfind(prose(3).substr(6, 30), 0) == 0) << book.description;
}

TEST(NovelSplitterTest, ATextWithoutHeadingsIsCutAtParagraphEnds) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += prose(i);  // about 36 000 characters
  const NovelBook book = splitNovel(text);
  ASSERT_GE(book.chapters.size(), 3u);
  ASSERT_LE(book.chapters.size(), 5u);
  EXPECT_EQ(book.chapters[0].title, "第一節");
  EXPECT_EQ(book.chapters[1].title, "第二節");
  size_t paragraphs = 0;
  for (const auto& c : book.chapters) {
    paragraphs += c.paragraphs.size();
    // Counted in bytes, and CJK characters take 3, so this is above 6600 characters or so. It
    // holds for the last chapter too, so no short remainder may be left at the end.
    EXPECT_GT(c.text().size(), 20000u);
  }
  // 300 paragraphs go in and 300 must come out: a cut may fall only between paragraphs, never
  // inside one.
  EXPECT_EQ(paragraphs, 300u);
  EXPECT_EQ(surveyBook(book, text), std::vector<std::string>{});
}

TEST(NovelSplitterTest, ATextWithoutLineBreaksIsCutAtSentenceEnds) {
  std::string text;
  // Without indent and line break the pieces join into one line, so sentence ends are the only
  // places to cut.
  for (int i = 0; i < 300; ++i) text += prose(i).substr(6, prose(i).size() - 7);  // one line, no indent
  const NovelBook book = splitNovel(text);
  ASSERT_GE(book.chapters.size(), 3u);
  for (const auto& c : book.chapters) {
    ASSERT_FALSE(c.paragraphs.empty());
    // 。 is 3 bytes in UTF-8. The length is tested first because size() - 3 is unsigned and would
    // wrap round for a shorter paragraph.
    EXPECT_TRUE(c.paragraphs.back().size() > 3 &&
                c.paragraphs.back().substr(c.paragraphs.back().size() - 3) == "。")
        << c.title;
  }
  EXPECT_EQ(surveyBook(book, text), std::vector<std::string>{});
}

// One paragraph without punctuation or line ends: no title block, no author, a short description, and
// chapters of about 10 000 characters; the introduction's fields are cut as the shelf cuts them.
TEST(NovelSplitterTest, AParagraphWithoutPunctuationIsCutIntoChapters) {
  const std::u32string chars = U"天下大勢分久必合合久必分周末七國分爭併入於秦及秦滅之後楚漢分爭又併入於漢";
  std::u32string text;
  // 7919 has no factor in common with the 36 characters, so every one of them is used. 7919 % 36
  // is 35, so the text runs through them backwards and repeats after 36.
  for (size_t i = 0; i < 100000; ++i) text += chars[(i * 7919) % chars.size()];
  const std::string utf8 = utf::fromUtf32(text);
  const NovelBook book = splitNovel(utf8);
  // 100000 characters at about 10 000 a chapter make ten, with one more or less allowed.
  EXPECT_GE(book.chapters.size(), 9u);
  EXPECT_LE(book.chapters.size(), 11u);
  EXPECT_LE(utf::toUtf32(book.title).size(), 40u);
  EXPECT_LE(utf::toUtf32(book.author).size(), 24u);
  EXPECT_LE(utf::toUtf32(book.description).size(), 300u);
  size_t held = 0;
  for (const auto& c : book.chapters) held += utf::toUtf32(c.text()).size();
  // Not an equality, since a chapter's text can hold indents that the source lacks. Fewer
  // characters than the source would mean lost text.
  EXPECT_GE(held, text.size());
  NovelBook named = book;
  // All three fields get the whole text, far over every limit, so each is sure to be cut.
  named.title = named.author = named.description = utf8;
  const BookIntro intro = bookIntroFor(named, {}, "file");
  // Exact lengths, counted in characters: a field that is too long must fill its limit, not merely
  // stay under it.
  EXPECT_EQ(utf::toUtf32(intro.title).size(), kIntroNameLength);
  EXPECT_EQ(utf::toUtf32(intro.writer).size(), kIntroNameLength);
  EXPECT_EQ(utf::toUtf32(intro.description).size(), kIntroDescriptionLength);
  // The cut may only shorten the text: what is left is its unchanged beginning.
  EXPECT_TRUE(utf::startsWith(utf8, intro.description));
}

}  // namespace
}  // namespace lantai::test
