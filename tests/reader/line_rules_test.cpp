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
      {"two closing marks after a full line: two characters move",
       k9 + "。」二",
       20,
       {k8, "一。」二"},
       false},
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
    EXPECT_EQ(got[0].lastAt >= 0, c.held);
    const float limit = static_cast<float>(advance * c.halves) / 2;
    for (const auto& l : got) {
      EXPECT_FALSE(l.str.empty());
      // Inside the line: a held mark counts half its advance, and its drawing place leaves its ink inside.
      const float used = l.lastAt >= 0 ? l.lastAt + static_cast<float>(advance) / 2 : length(l.str);
      EXPECT_LE(used, limit) << l.str;
    }
    if (c.held) {
      // Drawn no later than in sequence, and no earlier than half a cell before.
      const std::string& held = got[0].str;
      size_t lastStart = held.size() - 3;  // the held marks are three bytes each
      const float inSequence = length(held.substr(0, lastStart));
      const float halves = got[0].penultAt >= 0 ? 1.0f : 0.5f;
      EXPECT_LE(got[0].lastAt, inSequence);
      EXPECT_GE(got[0].lastAt, inSequence - static_cast<float>(advance) * halves);
    }
  }
}

// A line about one character long that two closing marks must share: both are held at half width, the
// first from the line's start. A place before the start read as "drawn in sequence", so the first mark was
// drawn whole and the line ran past its length.
TEST_P(LineRulesTest, TwoMarksAloneOnAShortLineAreBothHeldInside) {
  for (const std::string marks : {"！』", "：：", "，。", "。）", "、」"}) {
    for (int halves : {2, 3}) {
      SCOPED_TRACE(marks + " in " + std::to_string(halves) + " half advances");
      setLength(halves);
      const auto got = lines(marks + "一");
      ASSERT_GE(got.size(), 1u);
      EXPECT_EQ(got[0].str, marks);
      if (got[0].penultAt < 0) {
        // Only the last mark held: the first is drawn in sequence, whole.
        EXPECT_GE(got[0].lastAt, static_cast<float>(advance) / 2);
        EXPECT_LE(got[0].lastAt + static_cast<float>(advance) / 2, static_cast<float>(advance * halves) / 2);
      } else {
        EXPECT_LE(got[0].penultAt, got[0].lastAt);
        EXPECT_LE(got[0].lastAt + static_cast<float>(advance) / 2, static_cast<float>(advance * halves) / 2);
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
  EXPECT_LT(got[0].lastAt, 0);
}

// Every line of the novel, at three sizes, in the reader's page geometry at 1080 x 2340.
TEST_P(LineRulesTest, NoLineOfSgyyStartsWithAClosingMark) {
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
    size_t lines = 0, held = 0, bad = 0, wide = 0;
    for (const auto& p : made) {
      EXPECT_LE(static_cast<int>(p.lines.size()), perPage);
      for (size_t i = 0; i < p.lines.size(); ++i) {
        const Paginator::Line& l = p.lines[i];
        ++lines;
        if (l.lastAt >= 0) ++held;
        // Inside the line length, at the line's own size (a heading may be set smaller); a held mark
        // counts from where it is drawn.
        const int lineSize = l.style.fontSize;
        float used = 0;
        float lastAdvance = 0;
        for (size_t at = 0; at < l.str.size();) {
          const char32_t cp = utf::next(l.str, at);
          lastAdvance = static_cast<float>(vertical ? VerticalText::advance(font, cp, lineSize)
                                                    : FontMetrics::advance(font, cp, lineSize));
          used += lastAdvance;
        }
        if (l.lastAt >= 0) used = l.lastAt + lastAdvance / 2;
        if (used > limit && ++wide <= 5)
          ADD_FAILURE() << "a line of " << used << " past " << limit << ": " << l.str;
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
  }
}

INSTANTIATE_TEST_SUITE_P(RowsAndColumns, LineRulesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Columns" : "Rows"; });

}  // namespace
}  // namespace lantai
