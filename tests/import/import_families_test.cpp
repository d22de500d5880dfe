// Stages 2 and 3 of the splitter: which lines are tables of contents, and which heading lines are the
// chapters (the family whose numbers rise through the text, over gaps and unread members).
#include <gtest/gtest.h>

#include "import/ContentsLists.h"
#include "import/HeadingFamilies.h"
#include "import/NovelLines.h"

namespace lantai::test {
namespace {

// One body paragraph on a single line, set in by two U+3000 spaces. It holds neither 第 nor 回, so
// the layouts can put it between headings as chapter text without adding a heading of that form.
const std::string kProse =
    "\u3000\u3000話說天下大勢，分久必合，合久必分。卻說那人聽了，心中大喜，便與眾人商議。次日天明，眾將各引本"
    "部人馬"
    "出城。且說城中百姓聞知此事，無不驚恐。";

// Gives the Chinese numeral for 0 to 99: 7 is 七, 14 is 十四, 20 is 二十 and 47 is 四十七. From 110 on, n
// / 10 would index past the end of d, so a caller must reduce n first.
std::string numeral(int n) {
  static const char* const d[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
  return n <= 10  ? d[n]
         : n < 20 ? std::string("十") + d[n - 10]
                  : std::string(d[n / 10]) + "十" + (n % 10 ? d[n % 10] : "");
}

// Line indexes count from 0 over every entry of lines, prose and blank ones included, so an entry
// added to a layout shifts the expected numbers after it.
struct Case {
  const char* name;
  std::vector<std::string> lines;
  std::vector<size_t> contents;       // lines marked as contents
  std::vector<std::string> chapters;  // "line:number:title" of each chapter found
};

std::string joined(const std::vector<std::string>& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\n";
  return t;
}

TEST(HeadingFamiliesTest, ContentsAndChaptersOfLayouts) {
  const std::string p = kProse;
  const std::vector<Case> cases = {
      {"a contents list, then the chapters",
       {"目錄", "第一回　甲", "第二回　乙", "第三回　丙", "", "第一回　甲", p, "第二回　乙", p, "第三回　丙",
        p},
       {0, 1, 2, 3},
       {"5:1:第一回\u2000甲", "7:2:第二回\u2000乙", "9:3:第三回\u2000丙"}},
      {"two entries a line",
       {"第一回　甲 第二回　乙", "第一回　甲", p, "第二回　乙", p},
       {0},
       {"1:1:第一回\u2000甲", "3:2:第二回\u2000乙"}},
      {"gaps of any size hold the chain",
       {"第一回　甲", p, "第二回　乙", p, "第九回　丙", p, "第九十回　丁", p, "第九十一回　戊", p},
       {},
       {"0:1:第一回\u2000甲", "2:2:第二回\u2000乙", "4:9:第九回\u2000丙", "6:90:第九十回\u2000丁",
        "8:91:第九十一回\u2000戊"}},
      {"a variant member (迴) found by its number",
       {"第一回　甲", p, "第二迴　乙", p, "第三回　丙", p, "第四回　丁", p},
       {},
       {"0:1:第一回\u2000甲", "2:2:第二迴\u2000乙", "4:3:第三回\u2000丙", "6:4:第四回\u2000丁"}},
      {"a member glued to the end of the line before",
       {"第一回　甲", p, p + "第二回　乙", p, "第三回　丙", p},
       {},
       {"0:1:第一回\u2000甲", "2:2:第二回\u2000乙", "4:3:第三回\u2000丙"}},
      {"a body sentence that begins like a heading is no member",
       {"第一回　甲", p, "第三回中既將此事說明，此處不再重提。", p, "第二回　乙", p, "第三回　丙", p},
       {},
       {"0:1:第一回\u2000甲", "4:2:第二回\u2000乙", "6:3:第三回\u2000丙"}},
      {"volumes number their chapters anew: the volume is the titles' level",
       {"第一卷", "第一回　甲", p, "第二回　乙", p, "第二卷", "第一回　丙", p, "第二回　丁", p},
       {},
       {"1:1:第一卷\u3000第一回\u2000甲", "3:2:第一卷\u3000第二回\u2000乙", "6:1:第二卷\u3000第一回\u2000丙",
        "8:2:第二卷\u3000第二回\u2000丁"}},
      {"一、 as a family",
       {"一、甲", p, "二、乙", p, "三、丙", p},
       {},
       {"0:1:一、\u2000甲", "2:2:二、\u2000乙", "4:3:三、\u2000丙"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = joined(c.lines);
    const NovelLines lines(text);
    const std::vector<uint8_t> contents = markContents(lines);
    std::vector<size_t> marked;
    // Turns the per-line flags into ascending line indexes, the form in which the cases state
    // them.
    for (size_t i = 0; i < contents.size(); ++i)
      if (contents[i]) marked.push_back(i);
    EXPECT_EQ(marked, c.contents);
    std::vector<std::string> found;
    for (const auto& s : findChapters(lines, contents, 0, lines.size()).starts)
      found.push_back(std::to_string(s.line) + ":" + std::to_string(s.number) + ":" + s.title);
    EXPECT_EQ(found, c.chapters);
  }
}

TEST(HeadingFamiliesTest, ALongChainSurvivesGapsAndUnreadMembers) {
  // 120 chapters whose numbers skip now and then (…96, 100, 105 …), a few in a variant form and a few glued
  // to the line before: every one is a chapter, none is merged into a neighbour.
  std::vector<std::string> lines;
  std::vector<long> numbers;
  long n = 0;
  for (int k = 0; k < 120; ++k) {
    // The numbers run 1 to 5, then 9, 10, 19, and reach 173 at the last chapter. They must stay
    // below 200, because the 第一百 prefix used from 100 on is fixed.
    n += k % 17 == 5 ? 4 : k % 29 == 7 ? 9 : 1;
    numbers.push_back(n);
    std::string h = "第" + numeral(static_cast<int>(n % 100)) + "回　名";
    // Builds the heading anew with its hundred: 102 gives 第一百零二回, where 零 fills the empty tens
    // place, and 113 gives 第一百十三回.
    if (n >= 100)
      h = "第一百" + (n % 100 ? (n % 100 < 10 ? "零" : "") + numeral(static_cast<int>(n % 100)) : "") +
          "回　名";
    // 回 and 迴 take three bytes each in UTF-8, so a count of 3 replaces exactly one character.
    if (k % 23 == 11) h.replace(h.find("回"), 3, "迴");
    // The last line is then the prose of the chapter before, so for k = 13, 44, 75 and 106 the
    // heading ends a paragraph.
    if (k % 31 == 13 && !lines.empty())
      lines.back() += h;
    else
      lines.push_back(h);
    lines.push_back(kProse);
  }
  const std::string text = joined(lines);
  const NovelLines nl(text);
  const auto starts = findChapters(nl, markContents(nl), 0, nl.size()).starts;
  // A wrong count ends the test here, which keeps numbers[k] in range below.
  ASSERT_EQ(starts.size(), numbers.size());
  for (size_t k = 0; k < starts.size(); ++k) EXPECT_EQ(starts[k].number, numbers[k]) << starts[k].title;
}

}  // namespace
}  // namespace lantai::test
