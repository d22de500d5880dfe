// The introduction file: fields split at ";", empty pieces dropped, four fields, nothing trimmed.
#include <gtest/gtest.h>

#include "content/BookIntro.h"

namespace lantai::test {
namespace {

// Rows pass through BookIntro::parse, and the four fields are compared one by one under the row's
// name, so a failure shows both the row and the field. Dropping empty pieces means ";;甲" puts 甲 in
// the title, and a missing writer would move the category up into its place.
TEST(BookIntroTest, SplitsIntoFourUntrimmedFields) {
  struct Case {
    const char* name;
    std::string text;
    BookIntro expected;
  };
  const std::vector<Case> cases = {
      {"plain", "三國演義;羅貫中;歷史;東漢末年", {"三國演義", "羅貫中", "歷史", "東漢末年"}},
      {"two separators in a row", "三國演義;;羅貫中;歷史;簡介", {"三國演義", "羅貫中", "歷史", "簡介"}},
      {"leading and trailing separators", ";;甲;乙;丙;丁;;", {"甲", "乙", "丙", "丁"}},
      {"a fifth field is ignored", "甲;乙;丙;丁;戊", {"甲", "乙", "丙", "丁"}},
      {"a final line break belongs to the description", "甲;乙;丙;簡介\n", {"甲", "乙", "丙", "簡介\n"}},
      {"spaces are kept", " 甲 ; 乙;丙 ;\n丁", {" 甲 ", " 乙", "丙 ", "\n丁"}},
      {"full-width semicolon is an ordinary character", "甲；乙;作者;類;簡", {"甲；乙", "作者", "類", "簡"}},
      {"fewer fields leave the rest empty", "甲;乙", {"甲", "乙", "", ""}},
      {"empty", "", {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BookIntro got = BookIntro::parse(c.text);
    EXPECT_EQ(got.title, c.expected.title);
    EXPECT_EQ(got.writer, c.expected.writer);
    EXPECT_EQ(got.catalog, c.expected.catalog);
    EXPECT_EQ(got.description, c.expected.description);
  }
}

// toText has to replace ";" inside a field with the full-width "；", which parse treats as an
// ordinary character. Otherwise "書;名" would read back as title 書 and writer 名, pushing the real
// writer into the catalog.
TEST(BookIntroTest, WrittenTextReadsBackAndCannotGrowFields) {
  const BookIntro intro{"書;名", "作者", "類別", "第一句;第二句\n"};
  const BookIntro back = BookIntro::parse(intro.toText());
  EXPECT_EQ(back.title, "書；名");
  EXPECT_EQ(back.writer, "作者");
  EXPECT_EQ(back.catalog, "類別");
  EXPECT_EQ(back.description, "第一句；第二句\n");
}

}  // namespace
}  // namespace lantai::test
