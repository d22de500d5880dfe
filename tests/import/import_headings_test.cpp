// Heading lines in all the forms real novel files use, the lines that only look like them, and the
// numerals inside.
#include <gtest/gtest.h>

#include <tuple>

#include "base/Utf.h"
#include "import/Headings.h"

namespace lantai::test {
namespace {

TEST(HeadingsTest, Numerals) {
  // Digits set down place by place (一二〇) and with units (一百二十) must both give 120, and 兩千零五 is 2 *
  // 1000 + 5. A dash where 一 belongs counts as 1, so 八十— is 81. -1 stands for no numeral, as with
  // empty text or 甲.
  const std::vector<std::pair<std::u32string, long>> cases = {
      {U"一", 1},         {U"十", 10},        {U"十一", 11},      {U"二十", 20},       {U"九十九", 99},
      {U"一百", 100},     {U"一百零一", 101}, {U"一百二十", 120}, {U"一二〇", 120},    {U"一二零", 120},
      {U"一一五", 115},   {U"廿一", 21},      {U"卅", 30},        {U"兩", 2},          {U"貳拾參", 23},
      {U"壹佰零伍", 105}, {U"001", 1},        {U"１２０", 120},   {U"兩千零五", 2005}, {U"—百", 100},
      {U"八十—", 81},     {U"", -1},          {U"甲", -1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parseChineseNumber(text), value) << utf::fromUtf32(text);
  // The round trip crosses the tens, the hundreds and the first thousand. ASSERT stops at the
  // first number that does not come back.
  for (long n = 1; n <= 1200; ++n) ASSERT_EQ(parseChineseNumber(utf::toUtf32(chineseNumeral(n))), n) << n;
  // The round trip would accept any spelling the parser can read, so these pin the exact one: 零
  // fills the empty tens place of 105, and 110 keeps its 一 before 十.
  EXPECT_EQ(chineseNumeral(87), "八十七");
  EXPECT_EQ(chineseNumeral(105), "一百零五");
  EXPECT_EQ(chineseNumeral(110), "一百一十");
}

TEST(HeadingsTest, LinesThatAreHeadings) {
  struct Case {
    const char* line;
    HeadingForm form;
    // 0 where no counter character follows the number, as in 論真仙第一 or 楔子.
    char32_t kind;
    // -1 where there is no numeral to read: the openers and 卷下.
    long number;
    // Spaces inside the number are dropped (第 一 回 gives 第一回), but digits keep their width, so 第２話
    // stays as written.
    const char* numberText;
    const char* name;
    // Chapter text that runs on after the title; empty when the line is a heading and nothing
    // else.
    const char* rest;
  };
  using F = HeadingForm;
  const std::vector<Case> cases = {
      {"\u3000\u3000第一回\u3000宴桃園豪傑三結義\u3000斬黃巾英雄首立功 ", F::Numbered, U'回', 1, "第一回",
       "宴桃園豪傑三結義\u3000斬黃巾英雄首立功", ""},
      {"第一回紂王女媧宮進香", F::Numbered, U'回', 1, "第一回", "紂王女媧宮進香", ""},
      {"第 一 回", F::Numbered, U'回', 1, "第一回", "", ""},
      {"第五十六  回　神宗帝下詔旌賢", F::Numbered, U'回', 56, "第五十六回", "神宗帝下詔旌賢", ""},
      {"第一一○回　劉裕北伐", F::Numbered, U'回', 110, "第一一○回", "劉裕北伐", ""},
      {"第十二章：歸來", F::Numbered, U'章', 12, "第十二章", "歸來", ""},
      {"第三節 出山", F::Numbered, U'節', 3, "第三節", "出山", ""},
      {"第九則", F::Numbered, U'則', 9, "第九則", "", ""},
      {"第一傳 於少保齠年出類", F::Numbered, U'傳', 1, "第一傳", "於少保齠年出類", ""},
      {"第廿一齣　驚夢", F::Numbered, U'齣', 21, "第廿一齣", "驚夢", ""},
      {"第２話", F::Numbered, U'話', 2, "第２話", "", ""},
      {"第一回　古桐台五美撫瑤琴　白囗「上艹下術」亭八女寫春扇", F::Numbered, U'回', 1, "第一回",
       "古桐台五美撫瑤琴　白囗「上艹下術」亭八女寫春扇", ""},
      // A couplet title with the first words of the chapter glued to it.
      {"第三十二回　晏蛾兒逾牆殉節　群公子大鬧朝堂話說齊桓公背了管仲遺言，復用豎刁、雍巫、開方三人，專權用事"
       "。",
       F::Numbered, U'回', 32, "第三十二回", "晏蛾兒逾牆殉節　群公子大鬧朝堂",
       "話說齊桓公背了管仲遺言，復用豎刁、雍巫、開方三人，專權用事。"},
      {"卷三", F::Volume, U'卷', 3, "卷三", "", ""},
      {"卷之一　進香客莽看金剛經", F::Volume, U'卷', 1, "卷之一", "進香客莽看金剛經", ""},
      {"卷一 閨房記樂", F::Volume, U'卷', 1, "卷一", "閨房記樂", ""},
      {"卷下", F::Volume, U'卷', -1, "卷下", "", ""},
      {"論真仙第一", F::Suffixed, 0, 1, "第一", "論真仙", ""},
      {"伏魔羅漢第二尊", F::Suffixed, U'尊', 2, "第二尊", "伏魔羅漢", ""},
      {"楔子", F::Opener, 0, -1, "楔子", "", ""},
      {" 《序》 ", F::Opener, 0, -1, "序", "", ""},
      {"尾聲", F::Opener, 0, -1, "尾聲", "", ""},
      {"後記", F::Opener, 0, -1, "後記", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A new Heading for each line, so no field can pass the checks with a value left by the line
    // before.
    Heading h;
    ASSERT_TRUE(parseHeading(c.line, h));
    EXPECT_EQ(h.form, c.form);
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(h.number, c.number);
    EXPECT_EQ(h.numberText, c.numberText);
    EXPECT_EQ(h.name, c.name);
    EXPECT_EQ(h.rest, c.rest);
    // The space between the halves of a couplet must not make the line count as two headings.
    EXPECT_FALSE(h.several);
  }
  // Brackets round the number, 正文 before it, a volume on the same line.
  const std::vector<std::tuple<const char*, const char*, const char*, const char*>> wrapped = {
      {"【第一回】 宴桃園", "第一回", "宴桃園", ""},      {"（第十二章）歸來", "第十二章", "歸來", ""},
      {"正文 第一章 開端", "第一章", "開端", ""},         {"卷一　第三回　甲乙", "第三回", "甲乙", "卷一"},
      {"第二卷 第一回 丙丁", "第一回", "丙丁", "第二卷"},
  };
  for (const auto& [line, numberText, name, volume] : wrapped) {
    SCOPED_TRACE(line);
    Heading h;
    ASSERT_TRUE(parseHeading(line, h));
    EXPECT_EQ(h.form, HeadingForm::Numbered);
    EXPECT_EQ(h.numberText, numberText);
    EXPECT_EQ(h.name, name);
    EXPECT_EQ(h.volume, volume);
  }
  Heading h;
  // Two numbered headings on one line: the fields describe the first, and its name ends before the
  // second begins, so it is 甲 and not the rest of the line.
  ASSERT_TRUE(parseHeading("第001回　甲 第002回　乙", h));
  EXPECT_TRUE(h.several);
  EXPECT_EQ(h.name, "甲");
}

TEST(HeadingsTest, SentencesThatBeginLikeHeadingsAreNot) {
  // Some differ from a heading by little: 第六回合 has one character more than 第六回, 第回 lacks the
  // numeral, and 第一 lacks the name that makes 論真仙第一 a heading. 序曰 opens a sentence, though 序 alone
  // is an opener.
  for (const char* line :
       {"第四回中既將此事說明，此回便不再提。", "第六回合，兩人不分勝負。", "第六回又輪到秋痕，秋痕說的是：",
        "第三日，眾人又來。", "第七名才女第三回", "卷驅狐，下卷驅鬼", "次第一回", "第回", "第一",
        "第二回　他說：「我不去。」你看如何。", "此乃天下第一等的好事，眾人都說是。",
        "序曰：天下之事，不可不察。"}) {
    Heading h;
    EXPECT_FALSE(parseHeading(line, h)) << line;
  }
}

}  // namespace
}  // namespace lantai::test
