// Chapter detection over whole texts in the layouts real novel files have: headings of every form, tables
// of contents of every form, volume levels, prefaces, slips in the numbering, texts without headings.
// Each result must also hold the invariants the survey checks.
#include <gtest/gtest.h>

#include "import/BookSurvey.h"
#include "import/Headings.h"
#include "import/NovelSplitter.h"

namespace lantai::test {
namespace {

// A paragraph of prose, different for every chapter, about 120 characters long.
std::string prose(int n) {
  static const char* const lines[] = {
      "話說天下大勢，分久必合，合久必分。",         "卻說那人聽了，心中大喜，便與眾人商議。",
      "次日天明，眾將各引本部人馬出城。",           "且說城中百姓聞知此事，無不驚恐。",
      "有詩為證：一片丹心照汗青，英雄何必問出身。", "不知後事如何，且聽下回分解。"};
  std::string s = "\u3000\u3000";
  for (int i = 0; i < 6; ++i) s += lines[(n + i) % 6];
  return s + "\n";
}

std::string body(int n) {
  return prose(n) + "\n" + prose(n + 1) + prose(n + 2);
}

std::vector<std::string> titles(const NovelBook& b) {
  std::vector<std::string> t;
  for (const auto& c : b.chapters) t.push_back(c.title);
  return t;
}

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
    for (int i = 1; i <= 4; i += 2)
      t += "第" + chineseNumeral(i) + "回　甲" + std::to_string(i) + " 第" + chineseNumeral(i + 1) +
           "回　乙\n";
    for (int i = 1; i <= 4; ++i)
      t += "第" + chineseNumeral(i) + "回　名" + chineseNumeral(i) + "\n" + body(i);
    cases.push_back({"two contents entries a line",
                     t,
                     {"第一回\u2000名一", "第二回\u2000名二", "第三回\u2000名三", "第四回\u2000名四"}});
  }
  {
    std::string t = head;
    for (int i = 1; i <= 3; ++i)
      t += " 第" + chineseNumeral(i) + "回 上句" + chineseNumeral(i) + "\n        下句" + chineseNumeral(i) +
           "\n \n";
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
    for (int i = 1; i <= 3; ++i) t += "第  " + chineseNumeral(i) + "  回　名\n" + body(i);
    cases.push_back(
        {"zero-padded contents, spaced headings", t, {"第一回\u2000名", "第二回\u2000名", "第三回\u2000名"}});
  }
  {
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
      for (int c = 1; c <= 2; ++c) t += "第" + chineseNumeral(c) + "回　名\n" + body(v * 2 + c);
    }
    cases.push_back({"a volume level above chapters numbered anew",
                     t,
                     {"第一卷\u3000第一回\u2000名", "第一卷\u3000第二回\u2000名",
                      "第二卷\u3000第一回\u2000名", "第二卷\u3000第二回\u2000名"}});
  }
  {
    std::string t = head + "序\n" + body(7) + body(8) + "第一回　甲\n" + body(1) + "第二回　乙\n" + body(2);
    cases.push_back({"a preface before the first heading", t, {"序", "第一回\u2000甲", "第二回\u2000乙"}});
  }
  {
    std::string t =
        head + "楔子\n" + body(5) + "第一回　甲\n" + body(1) + "第二回　乙\n" + body(2) + "後記\n" + body(9);
    cases.push_back({"an opener and an afterword", t, {"楔子", "第一回\u2000甲", "第二回\u2000乙", "後記"}});
  }
  {
    std::string t = head + "第一回　甲\n" + body(1) + "第二回　乙\n" + body(2) + "第二回　丙\n" + body(3) +
                    "第四回　丁\n" + body(4);
    cases.push_back({"a number repeated by slip",
                     t,
                     {"第一回\u2000甲", "第二回\u2000乙", "第三回\u2000丙", "第四回\u2000丁"}});
  }
  {
    std::string t =
        head + "第一回　甲\n" + body(1) + "第二回裡城囚西伯侯\n" + body(2) + "第三回　丙\n" + body(3);
    cases.push_back({"a heading the line rules refuse, found by its number",
                     t,
                     {"第一回\u2000甲", "第二回\u2000裡城囚西伯侯", "第三回\u2000丙"}});
  }
  {
    std::string t = head + "第一回　晏蛾兒逾牆殉節　群公子大鬧朝堂話說齊桓公背了管仲遺言，復用豎刁三人。\n" +
                    body(1) + "第二回　周襄王避亂居鄭　晉文公守信降原\n" + body(2);
    cases.push_back(
        {"a heading glued to the first sentence",
         t,
         {"第一回\u2000晏蛾兒逾牆殉節　群公子大鬧朝堂", "第二回\u2000周襄王避亂居鄭　晉文公守信降原"}});
  }
  {
    std::string t = head + "論真仙第一\n" + body(1) + "論金丹第二\n" + body(2) + "論養性第三\n" + body(3);
    cases.push_back({"numerals after the title", t, {"論真仙第一", "論金丹第二", "論養性第三"}});
  }
  {
    std::string t = "警世通言\n\n";
    for (int i = 1; i <= 3; ++i) t += "警世通言第" + chineseNumeral(i) + "卷　名\n" + body(i);
    cases.push_back(
        {"the book's name before every heading", t, {"第一卷\u2000名", "第二卷\u2000名", "第三卷\u2000名"}});
  }
  {
    std::string t = "四遊記\n\n卷上\n甲篇\n乙篇\n卷下\n丙篇\n丁篇\n\n\n甲篇\n" + body(1) + "乙篇\n" +
                    body(2) + "丙篇\n" + body(3) + "丁篇\n" + body(4);
    cases.push_back({"pieces named only in a list of titles",
                     t,
                     {"卷上\u2000甲篇", "卷上\u2000乙篇", "卷下\u2000丙篇", "卷下\u2000丁篇"}});
  }
  {
    std::string t = head;
    for (int v = 1; v <= 2; ++v)
      for (int c = 1; c <= 2; ++c)
        t += "卷" + chineseNumeral(v) + "　第" + chineseNumeral(c) + "回　名\n" + body(v * 2 + c);
    cases.push_back({"a volume and its chapter on one line",
                     t,
                     {"卷一\u3000第一回\u2000名", "卷一\u3000第二回\u2000名", "卷二\u3000第一回\u2000名",
                      "卷二\u3000第二回\u2000名"}});
  }
  {
    std::string t = "某書\n\n";
    for (int i = 1; i <= 3; ++i) t += "正文 第" + chineseNumeral(i) + "章 名\n" + body(i);
    cases.push_back({"web text headings", t, {"第一章\u2000名", "第二章\u2000名", "第三章\u2000名"}});
  }
  {
    std::string t =
        "聊齋\n卷一\n甲篇 乙篇\n丙篇\n甲篇\n" + prose(1) + "乙篇\n" + prose(2) + "丙篇\n" + prose(3);
    cases.push_back(
        {"a list of titles without blank lines", t, {"卷一\u2000甲篇", "卷一\u2000乙篇", "卷一\u2000丙篇"}});
  }
  {
    // The table runs straight into the text: its last entry, 卷一 and then the first chapter, whose number
    // comes again in the next volume.
    std::string t = head + "目錄\n";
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
    EXPECT_EQ(surveyBook(book, c.text), std::vector<std::string>{});
    EXPECT_EQ(book.title, c.text.rfind("《書名》", 0) == 0 ? "書名" : book.title);
  }
}

TEST(NovelSplitterTest, APrefaceOpensTheBookAndGivesTheDescription) {
  const std::string text =
      "《書名》作者：某甲\n\n前言\n" + body(3) + "第一回　甲\n" + body(1) + "第二回　乙\n" + body(2);
  const NovelBook book = splitNovel(text);
  ASSERT_EQ(book.chapters.size(), 3u);
  EXPECT_EQ(book.chapters[0].title, "前言");
  EXPECT_EQ(book.chapters[0].paragraphs[0] + "\n", prose(3));
  EXPECT_EQ(book.author, "某甲");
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
    EXPECT_GT(c.text().size(), 20000u);
  }
  EXPECT_EQ(paragraphs, 300u);
  EXPECT_EQ(surveyBook(book, text), std::vector<std::string>{});
}

TEST(NovelSplitterTest, ATextWithoutLineBreaksIsCutAtSentenceEnds) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += prose(i).substr(6, prose(i).size() - 7);  // one line, no indent
  const NovelBook book = splitNovel(text);
  ASSERT_GE(book.chapters.size(), 3u);
  for (const auto& c : book.chapters) {
    ASSERT_FALSE(c.paragraphs.empty());
    EXPECT_TRUE(c.paragraphs.back().size() > 3 &&
                c.paragraphs.back().substr(c.paragraphs.back().size() - 3) == "。")
        << c.title;
  }
  EXPECT_EQ(surveyBook(book, text), std::vector<std::string>{});
}

}  // namespace
}  // namespace lantai::test
