// Line-start and line-end rules against the real book font, in rows and in columns: every ideograph and
// full-width mark advances by the same A, so each case sets a line length in A and says where the lines
// break. The whole of a long novel then checks that no broken line starts with a closing mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Utf.h"
#include "platform/FontMetrics.h"
#include "platform/Runtime.h"
#include "platform/ScriptForms.h"
#include "platform/VerticalText.h"
#include "reader/LineRules.h"
#include "reader/Paginator.h"

namespace lantai {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string k10 = repeat("一", 10);
const std::string k9 = repeat("一", 9);
const std::string k8 = repeat("一", 8);

class LineRulesTest : public ::testing::TestWithParam<bool> {  // param: columns
 protected:
  static constexpr int kSize = 30;

  void SetUp() override {
    Runtime::reset();
    font = Font::defaultFont();
    vertical = GetParam();
    TextStyle style;
    style.font = font;
    style.fontSize = kSize;
    style.alignment = TextAnchor::MiddleLeft;
    pages.setPageStyle(style);
    pages.setLineSpaceFactor(2);
    pages.setOptions({true, vertical});
    advance = measure(U'一');
    for (char32_t cp : {U'。', U'，', U'」', U'「', U'…'})
      EXPECT_EQ(measure(cp), advance) << std::hex << static_cast<uint32_t>(cp);
  }

  int measure(char32_t cp) const {
    return vertical ? VerticalText::advance(font, cp, kSize) : FontMetrics::advance(font, cp, kSize);
  }
  float length(const std::string& s) const {
    float sum = 0;
    for (size_t i = 0; i < s.size();) sum += static_cast<float>(measure(utf::next(s, i)));
    return sum;
  }
  // A line length of `halves` half advances; pages long enough for every case.
  void setLength(int halves) {
    const float length = static_cast<float>(advance * halves) / 2;
    pages.setPageRect(vertical ? Rect{0, 0, 2000, length} : Rect{0, 0, length, 2000});
    pages.setPageWidth(vertical ? 2000 : length);
  }

  std::vector<Paginator::Line> lines(const std::string& text) {
    std::vector<Paginator::Page> made;
    pages.calculatePages(text, made);
    std::vector<Paginator::Line> out;
    for (auto& p : made)
      for (auto& l : p.lines) out.push_back(l);
    return out;
  }

  Font font;
  bool vertical = false;
  int advance = 0;
  Paginator pages;
};

TEST_P(LineRulesTest, EachRuleAtTheLineEnd) {
  struct Case {
    const char* name;
    std::string text;
    int halves;  // line length in half advances
    std::vector<std::string> lines;
    bool held;  // the first line holds its last mark at half its advance
  };
  const Case cases[] = {
      {"a stop that fits at half width stays on the line", k10 + "。二二", 21, {k10 + "。", "二二"}, true},
      {"a closing quote likewise", k10 + "」二", 21, {k10 + "」", "二"}, true},
      {"a comma likewise, at the end of the paragraph", k10 + "，", 21, {k10 + "，"}, true},
      {"no room even at half width: one character moves", k10 + "。二二", 20, {k9, "一。二二"}, false},
      {"two closing marks: the first would start the next line, so one moves",
       k10 + "。」二",
       21,
       {k9, "一。」二"},
       false},
      {"two closing marks after a full line: both held at half width",
       k9 + "。」二",
       20,
       {k9 + "。」", "二"},
       true},
      {"an opening bracket never ends a line", k9 + "「二二", 20, {k9, "「二二"}, false},
      {"an opening bracket after the break is fine", k10 + "「二", 20, {k10, "「二"}, false},
      {"a dash is not split", k9 + "——二", 20, {k9, "——二"}, false},
      {"an ellipsis is not split", k9 + "……二", 20, {k9, "……二"}, false},
      {"a half-width comma cannot be held: one character moves", k10 + ",二", 20, {k9, "一,二"}, false},
      {"nothing to mend: the natural break", k10 + "二二", 20, {k10, "二二"}, false},
      {"marks only: no line becomes empty, the last one holds the paragraph's end",
       "。。。。。",
       4,
       {"。。", "。。。"},
       false},
      {"three characters to move: held with the mark before it at half width",
       repeat("一", 7) + "《二》，三",
       20,
       {repeat("一", 7) + "《二》，", "三"},
       true},
      {"one character a line: the mark cannot be mended", "一。", 2, {"一", "。"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setLength(c.halves);
    const auto got = lines(c.text);
    std::vector<std::string> texts;
    for (const auto& l : got) texts.push_back(l.str);
    EXPECT_EQ(texts, c.lines);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].halfMarks > 0, c.held);
    const float limit = static_cast<float>(advance * c.halves) / 2;
    for (size_t i = 0; i < got.size(); ++i) {
      const Paginator::Line& l = got[i];
      EXPECT_FALSE(l.str.empty());
      // Inside the line, and flush with its end unless it ends the paragraph or has nothing to spread.
      const float used = pages.lineAdvance(l);
      EXPECT_LE(used, limit + 0.01f) << l.str;
      if (!l.paragraphEnd && utf::toUtf32(l.str).size() > 1) {
        EXPECT_NEAR(used, limit, 0.01f) << l.str;
      }
      EXPECT_EQ(l.paragraphEnd, i + 1 == got.size());
    }
  }
}

// How the rules set characters within a line: its length as drawn, in advances A, quarter ems q and the
// advances of the Latin letters and digits it holds.
TEST_P(LineRulesTest, MarksPairsWordsAndDigitsAreSetAsTheRulesSay) {
  setLength(200);
  const float a = static_cast<float>(advance);
  const float q = a / 4;
  const float x = static_cast<float>(measure(U'A'));
  const float d1 = static_cast<float>(measure(U'1')), d2 = static_cast<float>(measure(U'2')),
              d3 = static_cast<float>(measure(U'3'));
  struct Case {
    const char* name;
    std::string text;
    TextScript script;
    float rows, columns;  // the expected length
  };
  const Case cases[] = {
      {"a colon and an opening quote take a cell and a half", "一：「一", TextScript::Traditional, 3.5f * a,
       3.5f * a},
      {"a closing and an opening quote likewise", "一」「一", TextScript::Traditional, 3.5f * a, 3.5f * a},
      {"a centred stop before a closing quote keeps its cell", "一。」一", TextScript::Traditional, 4 * a,
       4 * a},
      {"a Simplified stop sits to one side, so it pairs", "一。」一", TextScript::Simplified, 3.5f * a,
       3.5f * a},
      {"a quarter em around a Latin letter", "一A一", TextScript::Traditional, 2 * a + x + 2 * q,
       2 * a + x + 2 * q},
      {"two digits: upright in one cell in a column", "一12一", TextScript::Traditional,
       2 * a + d1 + d2 + 2 * q, 3 * a},
      {"one digit likewise", "一1一", TextScript::Traditional, 2 * a + d1 + 2 * q, 3 * a},
      {"three digits lie turned", "一123一", TextScript::Traditional, 2 * a + d1 + d2 + d3 + 2 * q,
       2 * a + d1 + d2 + d3 + 2 * q},
      {"no rules: advances alone", "一：「一。」A12", TextScript::Traditional, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Paginator::Options o{true, vertical, c.script};
    if (c.rows < 0) o.punctuationRules = false;
    pages.setOptions(o);
    const auto got = lines(c.text);
    ASSERT_EQ(got.size(), 1u);
    const float expected = c.rows < 0 ? length(c.text) : vertical ? c.columns : c.rows;
    EXPECT_NEAR(pages.lineAdvance(got[0]), expected, 0.01f);
  }
  pages.setOptions({true, vertical});

  // —— is drawn as one glyph of two ems; two digits of a column as one upright cell.
  std::vector<SetChar> placed;
  pages.placeLine(lines("一——一12")[0], placed);
  ASSERT_EQ(placed.size(), 6u);
  EXPECT_EQ(placed[1].form, SetChar::Form::PairFirst);
  EXPECT_EQ(placed[2].form, SetChar::Form::Covered);
  EXPECT_NEAR(placed[3].at, 3 * a, 0.01f) << "the dashes take two cells";
  EXPECT_EQ(placed[4].form, vertical ? SetChar::Form::UprightPair : SetChar::Form::Own);
  EXPECT_EQ(placed[5].form, vertical ? SetChar::Form::Covered : SetChar::Form::Own);
}

TEST_P(LineRulesTest, LatinWordsAndNumbersAreNeverBroken) {
  struct Case {
    const char* name;
    std::string text;
    int halves;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the word moves whole", repeat("一", 8) + "Matteo", 20, {repeat("一", 8), "Matteo"}},
      {"and the bracket before it", repeat("一", 7) + "（Matteo", 20, {repeat("一", 7), "（Matteo"}},
      {"a number too", repeat("一", 9) + "1449年", 20, {repeat("一", 9), "1449年"}},
      {"a space ends a line and hangs",
       repeat("一", 4) + "Matteo Ricci",
       18,
       {repeat("一", 4) + "Matteo ", "Ricci"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setLength(c.halves);
    std::vector<std::string> texts;
    for (const auto& l : lines(c.text)) texts.push_back(l.str);
    EXPECT_EQ(texts, c.lines);
  }
}

// A line about one character long that two closing marks must share. In rows, where each mark's ink fits
// in half its cell, both share the line (in one advance both at half width); in columns a mark whose upright
// ink fills its cell keeps it and the next starts a line. Either way no line as drawn runs past its length.
TEST_P(LineRulesTest, TwoMarksAloneOnAShortLineAreBothHeldInside) {
  for (const std::string marks : {"！』", "：：", "，。", "。）", "、」"}) {
    for (int halves : {2, 3}) {
      SCOPED_TRACE(marks + " in " + std::to_string(halves) + " half advances");
      setLength(halves);
      const auto got = lines(marks + "一");
      ASSERT_GE(got.size(), 1u);
      if (!vertical) {
        EXPECT_EQ(got[0].str, marks);
        if (halves == 2) {
          EXPECT_EQ(got[0].halfMarks, 2);
        }
      }
      for (const Paginator::Line& l : got) {
        std::vector<SetChar> placed;
        EXPECT_LE(pages.placeLine(l, placed), static_cast<float>(advance * halves) / 2 + 0.01f) << l.str;
      }
    }
  }
}

TEST_P(LineRulesTest, OffBreaksWhereverTheLineIsFull) {
  pages.setOptions({false, vertical});
  setLength(21);
  const auto got = lines(k10 + "。二二");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].str, k10);
  EXPECT_EQ(got[1].str, "。二二");
  EXPECT_EQ(got[0].halfMarks, 0);
  EXPECT_EQ(got[0].spread, 0) << "nor spread";
}

// Every line of the novel, at three sizes, in the reader's page geometry at 1080 x 2340.
TEST_P(LineRulesTest, EveryLineOfSgyyKeepsTheRulesAndEndsFlush) {
  const std::string path = std::string(LANTAI_CORPUS_DIR) + "/sgyy.txt";
  if (!files::isFile(path)) GTEST_SKIP() << "skipped: corpus not found";
  const std::string content = files::readText(path);
  std::vector<Paginator::Page> made;
  for (int size : {36, 58, 91}) {
    SCOPED_TRACE(size);
    pages.setFontSize(size);
    pages.setPageRect({0, 0, 1026, 2010.9375f});
    pages.setPageWidth(1026);
    pages.calculatePages(content, made);
    const float limit = pages.lineLength();
    const int perPage = static_cast<int>(pages.pageDepth() / (2.0f * static_cast<float>(size)));
    size_t lines = 0, held = 0, bad = 0, wide = 0, ragged = 0, split = 0;
    for (const auto& p : made) {
      EXPECT_LE(static_cast<int>(p.lines.size()), perPage);
      for (size_t i = 0; i < p.lines.size(); ++i) {
        const Paginator::Line& l = p.lines[i];
        ++lines;
        if (l.halfMarks > 0) ++held;
        // Inside the line length as drawn, and flush with it unless it ends its paragraph.
        const float used = pages.lineAdvance(l);
        if (used > limit + 0.01f && ++wide <= 5)
          ADD_FAILURE() << "a line of " << used << " past " << limit << ": " << l.str;
        if (!l.paragraphEnd && used < limit - 0.01f && ++ragged <= 5)
          ADD_FAILURE() << "a line of " << used << " short of " << limit << ": " << l.str;
        if (!l.paragraphEnd) {
          // Never broken inside a Latin word or number.
          const std::string_view after =
              std::string_view(content).substr(static_cast<size_t>(l.byteBegin) + l.str.size(), 4);
          size_t a = 0;
          const char32_t next = after.empty() ? U' ' : utf::next(after, a);
          const std::u32string cps = utf::toUtf32(l.str);
          if (LineRules::inWord(cps.back()) && LineRules::inWord(next) && ++split <= 5)
            ADD_FAILURE() << "a word split after " << l.str;
        }
        const bool continued = l.byteBegin > 0 && content[static_cast<size_t>(l.byteBegin) - 1] != '\n';
        if (!continued) continue;
        size_t at = 0;
        const char32_t first = utf::next(l.str, at);
        const std::string_view before(content.data(), static_cast<size_t>(l.byteBegin));
        size_t back = before.size();
        while (back > 0 && (static_cast<unsigned char>(before[back - 1]) & 0xC0) == 0x80) --back;
        size_t k = back - 1;
        const char32_t previous = utf::next(content, k);
        if (!LineRules::mayBreak(previous, first) && ++bad <= 5)
          ADD_FAILURE() << "a broken line starts with " << l.str.substr(0, 12) << " after U+" << std::hex
                        << static_cast<uint32_t>(previous);
      }
    }
    EXPECT_EQ(bad, 0u);
    EXPECT_GT(held, 0u) << "some marks are held at half width";
    EXPECT_GT(lines, 1000u);
    EXPECT_EQ(wide, 0u);
    EXPECT_EQ(ragged, 0u);
    EXPECT_EQ(split, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(RowsAndColumns, LineRulesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Columns" : "Rows"; });

}  // namespace
}  // namespace lantai
