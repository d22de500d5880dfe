// The survey of an imported book against its source: each broken invariant is named, and what the source
// itself does (skip a number, list its titles) is not held against the book.
#include <gtest/gtest.h>

#include "base/Utf.h"
#include "import/BookSurvey.h"
#include "import/Headings.h"

namespace lantai::test {
namespace {

// Prose different for every n, about 60 characters a paragraph.
std::string prose(int n) {
  static const char* const lines[] = {
      "話說天下大勢，分久必合，合久必分。", "卻說那人聽了，心中大喜，便與眾人商議。",
      "次日天明，眾將各引本部人馬出城。", "且說城中百姓聞知此事，無不驚恐。", "不知後事如何，且聽下回分解。"};
  std::string s = "\u3000\u3000";
  for (int i = 0; i < 3; ++i) s += lines[(n + i) % 5];
  // The sentences repeat after five, so the number at the end is what makes each paragraph unique.
  // There is no line break here; made() adds it for the source.
  return s + std::to_string(n);
}

// Takes the paragraphs prose(from) up to prose(from + paragraphs - 1), so a caller can keep
// chapters apart by their ranges.
NovelChapter chapter(const std::string& title, int from, int paragraphs) {
  NovelChapter c{title, {}};
  for (int p = 0; p < paragraphs; ++p) c.paragraphs.push_back(prose(from + p));
  return c;
}

// A source in which every chapter stands as heading and paragraphs, and its book.
struct Made {
  NovelBook book;
  std::string source;
};

// Each pair is a chapter's number and its count of paragraphs. Book and source are built side by
// side and agree, and a case then changes one of them to break a single rule.
Made made(const std::vector<std::pair<long, int>>& chapters, const std::string& head = "《書名》作者：某甲") {
  Made m;
  m.book.title = "書名";
  m.book.author = "某甲";
  m.source = head + "\n\n";
  // Counts on through all the chapters, so no two share a paragraph: {1, 3}, {2, 3} take 0 to 2
  // and 3 to 5.
  int at = 0;
  for (const auto& [number, paragraphs] : chapters) {
    const std::string title = "第" + chineseNumeral(number) + "回\u2000名" + chineseNumeral(number);
    m.book.chapters.push_back(chapter(title, at, paragraphs));
    m.source += "第" + chineseNumeral(number) + "回　名" + chineseNumeral(number) + "\n";
    for (int p = 0; p < paragraphs; ++p) m.source += prose(at + p) + "\n";
    at += paragraphs;
  }
  return m;
}

TEST(BookSurveyTest, EachBrokenInvariantIsNamed) {
  struct Case {
    const char* name;
    Made m;
    std::vector<std::string> problems;  // what each problem line begins with or holds, in order
  };
  std::vector<Case> cases;
  cases.push_back({"a healthy book", made({{1, 3}, {2, 3}, {3, 3}}), {}});
  cases.push_back({"one chapter", made({{1, 9}}), {"1 chapter(s), fewer than 2"}});
  {
    Made m = made({{1, 3}, {2, 3}, {3, 3}});
    // One CJK character is left, under the limit of 20. The source still has the old paragraphs,
    // so the loss of text is reported as a second problem.
    m.book.chapters[2].paragraphs = {"\u3000\u3000短。"};
    cases.push_back({"a chapter with almost no text",
                     m,
                     {"1 chapter(s) with fewer than 20 CJK characters: 3 (第三回", "the chapters hold"}});
  }
  {
    // The source has 第二回, the book goes from 1 to 3.
    Made m = made({{1, 3}, {2, 3}, {3, 3}});
    // The paragraphs of 第二回 are copied before it is erased, since they live in the chapter that
    // goes. No text is lost, so the jump from 1 to 3 is the only problem.
    m.book.chapters[0].paragraphs.insert(m.book.chapters[0].paragraphs.end(),
                                         m.book.chapters[1].paragraphs.begin(),
                                         m.book.chapters[1].paragraphs.end());
    m.book.chapters.erase(m.book.chapters.begin() + 1);
    cases.push_back(
        {"a chapter merged into the one before", m, {"chapter 2 (第三回\u2000名三) is numbered 3 after 1"}});
  }
  // The same kind of jump, from 2 to 5, but the source makes it too, so nothing is reported.
  cases.push_back({"a number the source itself skips", made({{1, 3}, {2, 3}, {5, 3}, {6, 3}}), {}});
  {
    // Only the source changes. Its old first lines are replaced by a title line and a preface, and
    // everything from 第一回 on is kept, so the preface is the one thing the book lacks.
    Made m = made({{1, 3}, {2, 3}, {3, 3}});
    m.source =
        "《書名》作者：某甲\n\n序\n\u3000\u3000古有四大奇書之目，曰盲左，曰屈騷，曰漆莊，曰腐遷。迨於後世，則"
        "坊傭襲四大"
        "奇書之名，而以三國水滸西遊冒之。嗚呼，果奇也乎哉！\n" +
        m.source.substr(m.source.find("第一回"));
    cases.push_back(
        {"a preface dropped", m, {"the chapters hold", "1 source line(s) of 40 CJK characters or more"}});
  }
  {
    // Eight chapters, one of which holds seven more: over 6 times the median and over 10 000 characters.
    std::vector<std::pair<long, int>> list;
    for (long n = 1; n <= 9; ++n) list.push_back({n, 40});
    Made m = made(list);
    // The fifth chapter grows from 40 to 40 + 6 * 40 = 280 paragraphs while the others keep 40.
    // That is about 7 times the median, past the limit of 6.
    for (int k = 0; k < 6; ++k) {
      Made more = made({{20 + k, 40}});
      m.book.chapters[4].paragraphs.insert(m.book.chapters[4].paragraphs.end(),
                                           more.book.chapters[0].paragraphs.begin(),
                                           more.book.chapters[0].paragraphs.end());
    }
    cases.push_back({"a run of chapters under one entry", m, {"1 chapter(s) over 6 times the median of"}});
  }
  {
    Made m = made({{1, 3}, {2, 3}, {3, 3}});
    // Three heading lines go into the second chapter. The report gives its position, its title and
    // the number of such lines: 2 (第二回 名二, 3).
    for (const char* line : {"第七回　甲", "第八回　乙", "第九回　丙"})
      m.book.chapters[1].paragraphs.push_back(std::string("\u3000\u3000\u3000\u3000") + line);
    cases.push_back(
        {"headings left in a chapter's text",
         m,
         {"1 chapter(s) with body lines that read as chapter headings: 2 (第二回\u2000名二, 3)"}});
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto problems = surveyBook(c.m.book, c.m.source, "file");
    // The count must match before the two lists are walked by one index, and it also catches a
    // problem that was not expected.
    ASSERT_EQ(problems.size(), c.problems.size()) << ::testing::PrintToString(problems);
    for (size_t i = 0; i < problems.size(); ++i)
      EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << problems[i];
  }
}

TEST(BookSurveyTest, TitleAndAuthorAreTheFilesOwn) {
  struct Case {
    const char* head;
    const char* title;
    // Empty when the book names nobody. That passes if the file names nobody either; where it has
    // a line such as 清 李綠園 著, the survey reports the author as 佚名.
    const char* author;
    const char* problem;  // "" for none
  };
  const std::vector<Case> cases = {
      {"《三國演義》作者：羅貫中", "三國演義", "羅貫中", ""},
      {"歧路燈\n清 李綠園 著", "歧路燈", "李綠園", ""},
      {"無題之書", "", "", ""},  // the file's name, and nobody named
      {"書\n五十一", "五十一", "", "is a number or a heading"},
      {"東西晉演義   明 楊爾增著", "東西晉演義   明 楊爾增著", "楊爾增", "holds the author"},
      {"歧路燈\n清 李綠園 著", "歧路燈", "", "the author is 佚名 where the file says 清 李綠園 著"},
      {"《鏡花緣》作者：李汝珍", "鏡花緣", "李汝珍（約1763一約1830年），字松石", "is a sentence"},
      {"《鏡花緣》作者：李汝珍", "花鏡緣", "李汝珍", "is not in the file's first lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    // Chapters and source agree, so the title and author set below are all that can raise a
    // problem.
    Made m = made({{1, 6}, {2, 6}}, c.head);
    m.book.title = c.title;
    m.book.author = c.author;
    const auto problems = surveyBook(m.book, m.source, "file");
    if (*c.problem == '\0') {
      EXPECT_EQ(problems, std::vector<std::string>{});
    } else {
      // Exactly one: a wrong title must not also raise a complaint about the author, or the other
      // way round.
      ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
  }
}

}  // namespace
}  // namespace lantai::test
