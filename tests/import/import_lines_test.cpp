// Stage 1 of the splitter: every line read once into its trimmed text, indent, flags and heading, and the
// site adverts a file repeats read as blank lines.
#include <gtest/gtest.h>

#include "import/NovelLines.h"
#include "import/SiteAdverts.h"

namespace lantai::test {
namespace {

TEST(NovelLinesTest, LinesAreClassifiedOnce) {
  struct Case {
    const char* line;
    const char* text;  // trimmed
    size_t indent, cjk;
    uint8_t flags;
    const char* heading;  // numberText of the heading it reads as, or nullptr
  };
  using L = NovelLines;
  const std::vector<Case> cases = {
      {"\u3000\u3000話說天下大勢，分久必合。  ", "話說天下大勢，分久必合。", 2, 10,
       L::kPunct | L::kEndsSentence | L::kIdeographicSpace, nullptr},
      {"第一回　宴桃園豪傑三結義", "第一回　宴桃園豪傑三結義", 0, 11, 0, "第一回"},
      {"  第 五十六 回  名", "第 五十六 回  名", 2, 6, 0, "第五十六回"},
      {"\u3000\u3000\u3000\u3000卷之三", "卷之三", 4, 3, L::kHeadingLayout | L::kIdeographicSpace, "卷之三"},
      {"一、名", "一、名", 0, 2, L::kPunct, "一、"},
      {"Chapter 12 Home", "Chapter 12 Home", 0, 0, 0, "Chapter 12"},
      {"他說：「好」", "他說：「好」", 0, 3, L::kPunct | L::kEndsSentence, nullptr},
      {"第四回中既將此事說明，此處不再重提。", "第四回中既將此事說明，此處不再重提。", 0, 16,
       L::kPunct | L::kEndsSentence, nullptr},
      {" \u3000 ", "", 3, 0, 0, nullptr},
  };
  std::string text;
  for (const auto& c : cases) text += std::string(c.line) + "\n";
  // Without the last break the text ends with the last case, so the line count can be compared
  // with the number of cases.
  text.pop_back();
  const NovelLines lines(text);
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.line);
    EXPECT_EQ(lines.text(i), c.text);
    EXPECT_EQ(lines[i].indent, c.indent);
    EXPECT_EQ(lines[i].cjk, c.cjk);
    EXPECT_EQ(lines[i].flags, c.flags);
    EXPECT_EQ(lines.blank(i), std::string(c.text).empty());
    if (c.heading) {
      ASSERT_NE(lines.heading(i), nullptr);
      EXPECT_EQ(lines.heading(i)->numberText, c.heading);
    } else {
      EXPECT_EQ(lines.heading(i), nullptr);
    }
  }
  EXPECT_EQ(lines.cjkBetween(0, 2), 21u);
}

TEST(NovelLinesTest, TheBooksNameBeforeEveryHeadingIsLookedThrough) {
  std::string text = "警世通言\n";
  for (int i = 1; i <= 3; ++i)
    text += "警世通言第" + std::string(i == 1 ? "一" : i == 2 ? "二" : "三") + "卷　名\n正文。\n";
  text += "某人第四回來此。\n";
  const NovelLines lines(text);
  for (size_t i : {1u, 3u, 5u}) {
    ASSERT_NE(lines.heading(i), nullptr) << i;
    EXPECT_EQ(lines.heading(i)->kind, U'卷');
  }
  EXPECT_EQ(lines.heading(7), nullptr);  // a name before one heading only is a sentence's subject
}

TEST(SiteAdvertsTest, OnlyAdvertsTheFileRepeatsAreTakenOut) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // Indexes into lines, in ascending order; empty when nothing is to be taken out.
    std::vector<size_t> adverts;
  };
  const std::string ad = "本書首發於某某中文網，最新章節請訪問 www.example.com";
  // Three copies are needed, and two are left alone. Copies are compared without regard to spaces
  // and numbers, so 第1章, 第22章 and 第３章 are one advert. Repetition is not enough without advert
  // wording, nor is a site's address inside a line of 60 + 9 + 60 = 129 characters.
  const std::vector<Case> cases = {
      {"repeated three times", {ad, "正文", ad, "正文", ad}, {0, 2, 4}},
      {"twice is not enough", {ad, "正文", ad}, {}},
      {"copies that differ in spaces and numbers",
       {"最新章節請訪問 www.x.com 第1章", "最新章節請訪問www.x.com 第22章",
        "最新章節請訪問  www.x.com 第３章"},
       {0, 1, 2}},
      {"a story's line that repeats but is no advert",
       {"且聽下回分解。", "且聽下回分解。", "且聽下回分解。"},
       {}},
      {"a long paragraph that names a site",
       {std::string(60, 'x') + "www.x.com" + std::string(60, 'y'),
        std::string(60, 'x') + "www.x.com" + std::string(60, 'y'),
        std::string(60, 'x') + "www.x.com" + std::string(60, 'y')},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The callback hands out views into c.lines, which outlives the call, so no line is copied.
    EXPECT_EQ(findSiteAdverts(c.lines.size(), [&](size_t i) { return std::string_view(c.lines[i]); }),
              c.adverts);
  }
  // In the lines, an advert reads as a blank line and is counted.
  const NovelLines lines(ad + "\n正文\n" + ad + "\n" + ad);
  // Every copy counts, the first one too.
  EXPECT_EQ(lines.adverts(), 3u);
  EXPECT_TRUE(lines.blank(0));
  // The flag tells an advert that reads as blank from a line that was empty in the file.
  EXPECT_TRUE(lines.has(0, NovelLines::kAdvert));
  EXPECT_FALSE(lines.blank(1));
}

}  // namespace
}  // namespace lantai::test
