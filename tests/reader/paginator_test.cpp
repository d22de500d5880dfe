// The paginator on its own, against the real book font, whose CJK advances the test measures first: every
// ideograph has the same advance A, so page and line counts follow from H, L and W exactly.
#include "reader/Paginator.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/Log.h"
#include "base/Utf.h"
#include "platform/FontMetrics.h"
#include "platform/Runtime.h"

namespace lantai {
namespace {

const std::string kIdeoSpace = "\xE3\x80\x80";  // U+3000
const std::string kMarker = kIdeoSpace + kIdeoSpace + kIdeoSpace + kIdeoSpace;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// n paragraphs of one ideograph each: one line per paragraph.
std::string oneCharLines(int n) {
  return repeat("\xE4\xB8\x80\n", n);
}  // 一

// A chapter's text and what the paginator made of it.
struct Chapter {
  std::string content;
  std::vector<Paginator::Page> pages;
};

class PaginatorTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 30;  // with f = 2: L = 60

  void SetUp() override {
    Runtime::reset();
    font = Font::defaultFont();
    advance = FontMetrics::advance(font, U'\u4E00', kSize);
    ASSERT_GT(advance, 0);
    ASSERT_EQ(FontMetrics::advance(font, U'\u4E8C', kSize), advance) << "CJK ideographs share one advance";
    TextStyle style;
    style.font = font;
    style.fontSize = kSize;
    style.alignment = TextAnchor::MiddleLeft;
    pages.setPageStyle(style);
    pages.setPageRect({0, 0, 760, 1100});
    pages.setPageWidth(static_cast<float>(advance * 20));
    pages.setLineSpaceFactor(2);
  }

  static Chapter chapter(std::string text) { return Chapter{std::move(text), {}}; }
  void calculatePages(Chapter& c) { pages.calculatePages(c.content, c.pages); }

  // Runs the pagination a line at a time to its end; returns the number of pages it began on the way.
  int runFlow(Chapter& c) {
    Paginator::Flow flow = pages.flow(c.content, c.pages);
    int begun = 0;
    for (auto step = flow.next(); step != Paginator::Flow::Step::End; step = flow.next())
      if (step == Paginator::Flow::Step::NewPage) ++begun;
    return begun;
  }

  Font font;
  int advance = 0;
  Paginator pages;
};

std::vector<size_t> lineCounts(const Chapter& c) {
  std::vector<size_t> out;
  for (const auto& p : c.pages) out.push_back(p.lines.size());
  return out;
}

TEST_F(PaginatorTest, EmptyChapterIsOnePageWithoutLines) {
  auto c = chapter("");
  calculatePages(c);
  ASSERT_EQ(c.pages.size(), 1u);
  EXPECT_TRUE(c.pages[0].lines.empty());

  auto a = chapter("");
  EXPECT_EQ(runFlow(a), 0);
  ASSERT_EQ(a.pages.size(), 1u);
  EXPECT_TRUE(a.pages[0].lines.empty());
}

TEST_F(PaginatorTest, BothFormsGiveEveryPageAsManyLinesAsFit) {
  // H = 1100, L = 60: n = 18. A chapter opened (the flow) and one typeset again after a change of setting
  // (the one call) have the same page breaks.
  for (const bool rules : {false, true}) {
    SCOPED_TRACE(rules ? "rules" : "no rules");
    pages.setOptions({rules, false});
    auto c = chapter(oneCharLines(18 + 18 + 4));
    calculatePages(c);
    EXPECT_EQ(lineCounts(c), (std::vector<size_t>{18, 18, 4}));
    auto a = chapter(oneCharLines(18 + 18 + 4));
    runFlow(a);
    EXPECT_EQ(lineCounts(a), (std::vector<size_t>{18, 18, 4}));
  }
}

TEST_F(PaginatorTest, LinesKeepTheirOwnSizeAndAlignmentOverThePageStyle) {
  auto c = chapter(kMarker + "\xE5\x9B\x9E\n\xE4\xB8\x80");  // heading 回, then text 一
  calculatePages(c);
  ASSERT_EQ(c.pages[0].lines.size(), 2u);
  const TextStyle heading = pages.lineStyle(c.pages[0].lines[0]);
  const TextStyle text = pages.lineStyle(c.pages[0].lines[1]);
  EXPECT_EQ(heading.alignment, TextAnchor::MiddleCenter);
  EXPECT_EQ(text.alignment, TextAnchor::MiddleLeft);
  EXPECT_EQ(text.fontSize, kSize);
  EXPECT_EQ(text.font, pages.pageStyle().font);
  c.pages[0].lines[1].fontSize = 99;
  EXPECT_EQ(pages.lineStyle(c.pages[0].lines[1]).fontSize, 99);
  EXPECT_EQ(pages.pageStyle().fontSize, kSize);
  EXPECT_EQ(pages.pageStyle().alignment, TextAnchor::MiddleLeft);
}

TEST_F(PaginatorTest, PagesTypesetAgainInTheirOldStorageAreThoseOfAFreshStart) {
  // Typeset again in one call, the pages' lines are rewritten where they stand: whether the old pages were
  // fewer or more, held headings or had a line's style changed, the new ones are those typeset from nothing
  // a line at a time.
  const std::string text = kMarker + "\xE5\x9B\x9E\n" + repeat(repeat("\xE4\xB8\x80", 47) + "\n", 30) +
                           kMarker + "\xE4\xBA\x8C\n" +
                           oneCharLines(25);  // heading 回, text, heading 二, short lines
  for (const bool rules : {false, true}) {
    SCOPED_TRACE(rules ? "rules" : "no rules");
    pages.setOptions({rules, false});
    pages.setPageRect({0, 0, 760, 1100});
    auto c = chapter(text);
    // Sizes up and down, and last a page shallower than a line (every line opens a page of its own).
    for (const int size : {kSize, kSize / 2, kSize * 2, kSize, 0}) {
      SCOPED_TRACE(size);
      if (!c.pages.empty() && !c.pages[0].lines.empty()) c.pages[0].lines[0].fontSize = 99;
      if (size > 0) {
        pages.setFontSize(size);
      } else {
        pages.setFontSize(kSize);
        pages.setPageRect({0, 0, 760, 50});
      }
      calculatePages(c);
      // The same text from nothing, a line at a time.
      Paginator fresh;
      fresh.setPageStyle(pages.pageStyle());
      fresh.setPageRect(pages.pageRect());
      fresh.setPageWidth(pages.pageWidth());
      fresh.setLineSpaceFactor(pages.lineSpaceFactor());
      fresh.setOptions(pages.options());
      std::vector<Paginator::Page> expected;
      Paginator::Flow flow = fresh.flow(c.content, expected);
      while (flow.next() != Paginator::Flow::Step::End) {
      }
      ASSERT_EQ(c.pages.size(), expected.size());
      for (size_t p = 0; p < expected.size(); ++p) {
        ASSERT_EQ(c.pages[p].lines.size(), expected[p].lines.size()) << "page " << p;
        for (size_t l = 0; l < expected[p].lines.size(); ++l) {
          const Paginator::Line& a = c.pages[p].lines[l];
          const Paginator::Line& b = expected[p].lines[l];
          EXPECT_EQ(a.str, b.str);
          EXPECT_EQ(a.byteBegin, b.byteBegin);
          EXPECT_EQ(a.fontSize, b.fontSize);
          EXPECT_EQ(a.heading, b.heading);
          EXPECT_EQ(a.spread, b.spread);
          EXPECT_EQ(a.halfMarks, b.halfMarks);
          EXPECT_EQ(a.paragraphEnd, b.paragraphEnd);
        }
      }
    }
  }
}

// Extension B ideographs the book font draws (classical texts have them): four UTF-8 bytes, a surrogate
// pair in UTF-16.
const std::string kExtB[] = {"\xF0\xA0\xAE\x9F", "\xF0\xA4\x8B\xAE", "\xF0\xA9\xB8\xBD"};

TEST_F(PaginatorTest, WidthTestIsStrictForEveryCharacter) {
  for (const std::string& c : kExtB) {
    size_t at = 0;
    ASSERT_EQ(FontMetrics::advance(font, utf::next(c, at), kSize), advance) << "full-width like 一";
  }
  struct Case {
    const char* name;
    int chars;
    int widthDelta;                   // W = 10 A + delta
    std::vector<size_t> lineLengths;  // in characters
  };
  const Case cases[] = {
      {"exactly W stays on one line", 10, 0, {10}},
      {"one pixel less breaks before the last", 10, -1, {9, 1}},
      {"one character more wraps it", 11, 0, {10, 1}},
      {"long paragraph", 25, 0, {10, 10, 5}},
  };
  // The same breaks whether the text has characters beyond the BMP (here every third one) or not.
  for (const bool beyondBmp : {false, true}) {
    for (const Case& tc : cases) {
      SCOPED_TRACE(std::string(tc.name) + (beyondBmp ? ", with Extension B" : ""));
      pages.setPageWidth(static_cast<float>(advance * 10 + tc.widthDelta));
      std::string text;
      for (int i = 0; i < tc.chars; ++i)
        text += beyondBmp && i % 3 == 1 ? kExtB[(i / 3) % 3] : std::string("\xE4\xB8\x80");
      auto c = chapter(text);
      calculatePages(c);
      ASSERT_EQ(c.pages.size(), 1u);
      std::vector<size_t> lengths;
      std::string joined;
      for (const auto& l : c.pages[0].lines) {
        lengths.push_back(utf::toUtf32(l.str).size());
        joined += l.str;
        EXPECT_LE(pages.lineStyle(l).singleLineWidth(l.str), pages.pageWidth())
            << "nothing of the line is cut off";
      }
      EXPECT_EQ(lengths, tc.lineLengths);
      EXPECT_EQ(joined, text) << "no character is lost or split";
    }
  }
  EXPECT_TRUE(Paginator::validChar(u'\u4E00'));
  EXPECT_FALSE(Paginator::validChar(0xD840));
  EXPECT_FALSE(Paginator::validChar(0xDC00));
}

TEST_F(PaginatorTest, HeadingRule) {
  struct Case {
    const char* name;
    std::string paragraph;
    bool heading;
  };
  // 4 markers + 27 ideographs = 31 code units; one more makes 32.
  const std::string title31 = kMarker + repeat("\xE4\xB8\x80", 26) + kIdeoSpace;
  const std::string title32 = kMarker + repeat("\xE4\xB8\x80", 28);
  const Case cases[] = {
      {"31 code units with the marker, trailing space stripped", title31, true},
      {"32 code units is text", title32, false},
      {"three ideographic spaces is text", kIdeoSpace + kIdeoSpace + kIdeoSpace + "\xE4\xB8\x80", false},
  };
  pages.setPageWidth(static_cast<float>(advance * 40));
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto c = chapter(tc.paragraph);
    calculatePages(c);
    ASSERT_EQ(c.pages[0].lines.size(), 1u);
    const auto& line = c.pages[0].lines[0];
    if (tc.heading) {
      EXPECT_EQ(line.str, utf::trim(tc.paragraph));
      EXPECT_EQ(pages.lineStyle(line).alignment, TextAnchor::MiddleCenter);
    } else {
      EXPECT_EQ(line.str, tc.paragraph) << "text keeps its leading spaces";
      EXPECT_EQ(pages.lineStyle(line).alignment, TextAnchor::MiddleLeft);
    }
  }
}

TEST_F(PaginatorTest, WideHeadingShrinksToTheLargestSizeThatFitsAndKeepsItsSlot) {
  pages.setPageWidth(static_cast<float>(advance * 10));
  const std::string title = repeat("\xE5\x9B\x9E", 20);  // 20 ideographs: twice W at the page size
  auto c = chapter(kMarker + title + "\n" + oneCharLines(17));
  calculatePages(c);
  const auto& heading = c.pages[0].lines[0];
  EXPECT_EQ(heading.str, title);
  EXPECT_LT(heading.fontSize, kSize);
  EXPECT_LE(pages.lineStyle(heading).singleLineWidth(title), pages.pageWidth());
  TextStyle bigger = pages.lineStyle(heading);
  bigger.fontSize += 1;
  EXPECT_GT(bigger.singleLineWidth(title), pages.pageWidth());
  // The heading still takes a whole line: with it 17 text lines fill the first page.
  EXPECT_EQ(lineCounts(c), (std::vector<size_t>{18}));
}

TEST_F(PaginatorTest, HeadingSizeIsTheLargestThatFitsFromAnyStartingSize) {
  const std::string title = repeat("\xE5\x9B\x9E", 20);
  // What trying every size downwards from the page size gives.
  auto tryEach = [&](float width) {
    TextStyle st = pages.pageStyle();
    for (int s = kSize; s >= 1; --s) {
      st.fontSize = s;
      if (st.singleLineWidth(title) <= width) return s;
    }
    return 1;
  };
  struct Case {
    const char* name;
    float width;
  };
  const Case cases[] = {
      {"fits at the page size", static_cast<float>(advance * 20)},
      {"just under the page size", static_cast<float>(advance * 20 - 1)},
      {"half", static_cast<float>(advance * 10)},
      {"a third, odd pixels", static_cast<float>(advance * 7 + 3)},
      {"no size fits", 3},
  };
  // Sizes far above the page size come from a hand-edited record; the search stays short for them.
  const int starts[] = {kSize, 10'000'000, 1'000'000'000};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    const int expected = tryEach(tc.width);
    pages.setPageWidth(tc.width);
    for (int start : starts) {
      if (start > kSize && expected == kSize) continue;  // larger sizes may fit too
      SCOPED_TRACE(start);
      TextStyle style = pages.pageStyle();
      style.fontSize = start;
      Paginator::RunningSize rz{0, 0};
      const Paginator::Line line = pages.calculateHeadingLine(style, 60, kMarker + title, rz);
      EXPECT_EQ(line.fontSize, expected);
      EXPECT_EQ(rz.y, 60);
    }
  }
}

TEST_F(PaginatorTest, CharacterWiderThanTheLineIsALineOfItsOwnAndLogged) {
  pages.setPageWidth(static_cast<float>(advance - 1));
  Log::Capture log;
  auto c = chapter("\xE4\xB8\x80\xE4\xBA\x8C\n\xE4\xB8\x89\n" + kExtB[0] + kExtB[1]);  // 一二, 三, two Ext B
  calculatePages(c);
  std::vector<std::string> lines;
  for (const auto& l : c.pages[0].lines) lines.push_back(l.str);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"\xE4\xB8\x80", "\xE4\xBA\x8C", "\xE4\xB8\x89", kExtB[0], kExtB[1]}));
  EXPECT_TRUE(log.contains(format("{0} : {1}", static_cast<float>(advance), "\xE4\xBA\x8C")));
  EXPECT_TRUE(log.contains(format("{0} : {1}", static_cast<float>(advance), kExtB[1])));
  EXPECT_EQ(log.lines().size(), 5u);
}

TEST_F(PaginatorTest, PagesHoldTheLinesCalculateOneLineMakesOneByOne) {
  // The flow measures the character a line stops before only once and starts the next line with it; the
  // lines must be those made from nothing a line at a time, whatever stands at the break: Latin letters,
  // characters beyond the BMP, characters wider than the line, a character measured for the first time.
  const std::string text = repeat("\xE4\xB8\x80\xE4\xBA\x8C" + kExtB[0] + "ab \xE4\xB8\x89", 30) + "\n" +
                           repeat("W\xE5\x9B\x9E" + kExtB[1] + "\xE2\x80\x94", 25) + "\n\n" +
                           repeat("\xE3\x80\x82\xE4\xB8\x80" + kExtB[2], 40) + "\xE4\xB8\x80";
  for (const int width :
       {advance - 1, advance, advance + 3, advance * 3 - 1, advance * 7 + 5, advance * 20}) {
    SCOPED_TRACE(width);
    pages.setPageWidth(static_cast<float>(width));
    pages.setPageRect({0, 0, 760, 100000});
    auto c = chapter(text);
    Log::Capture quiet;
    calculatePages(c);
    std::vector<std::string> expected;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string_view rest = std::string_view(text).substr(start, end - start);
      Paginator::RunningSize rz{0, 0};
      while (!rest.empty()) expected.push_back(pages.calculateOneLine(pages.pageStyle(), 60, rest, rz).str);
      start = end + 1;
    }
    std::vector<std::string> got;
    for (const auto& p : c.pages)
      for (const auto& l : p.lines) got.push_back(l.str);
    EXPECT_EQ(got, expected);
  }
}

TEST_F(PaginatorTest, BlankLinesTakeNoSpace) {
  auto c = chapter("\xE4\xB8\x80\n\n\n\xE4\xBA\x8C\n");
  calculatePages(c);
  ASSERT_EQ(c.pages.size(), 1u);
  EXPECT_EQ(c.pages[0].lines.size(), 2u);
}

TEST_F(PaginatorTest, TextLineConsumesItsCharactersFromTheText) {
  pages.setPageWidth(static_cast<float>(advance * 2));
  std::string_view rest = "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89";  // 一二三
  Paginator::RunningSize rz{0, 60};
  Paginator::Line line = pages.calculateOneLine(pages.pageStyle(), 60, rest, rz);
  EXPECT_EQ(line.str, "\xE4\xB8\x80\xE4\xBA\x8C");
  EXPECT_EQ(rest, "\xE4\xB8\x89");
  EXPECT_EQ(rz.x, 0);
  EXPECT_EQ(rz.y, 120);
}

TEST_F(PaginatorTest, FewestPagesIsNeverMoreThanThePagesMade) {
  // The loading screen decides from it that a chapter is long; it must never call a usual one long.
  struct Case {
    const char* name;
    std::string text;
    bool tight;          // a plain text: the bound comes close to the real count
    int widthDelta = 0;  // W = 20 A, or A + delta when not 0
  };
  const Case cases[] = {
      {"one character a line", oneCharLines(18 * 30), true},
      {"long paragraphs", repeat(kIdeoSpace + kIdeoSpace + repeat("\xE4\xB8\x80", 230) + "\n", 40), true},
      {"punctuation at line ends", repeat("一二三，「回」。", 600), false},
      {"headings and blank lines", repeat(kMarker + "\xE5\x9B\x9E\n\n\xE4\xB8\x80\n", 200), false},
      {"Latin words", repeat("the quick brown fox jumps over the lazy dog ", 900), false},
      {"characters wider than the line", repeat("\xE4\xB8\x80", 400), false, -3},
  };
  for (const bool rules : {false, true}) {
    for (const bool vertical : {false, true}) {
      pages.setOptions({rules, vertical});
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (rules ? ", line rules" : "") + (vertical ? ", vertical" : ""));
        pages.setPageWidth(static_cast<float>(c.widthDelta != 0 ? advance + c.widthDelta : advance * 20));
        auto chp = chapter(c.text);
        runFlow(chp);
        const size_t fewest = pages.fewestPages(c.text);
        EXPECT_LE(fewest, chp.pages.size());
        if (c.tight && !vertical) {
          EXPECT_GE(fewest * 10, chp.pages.size() * 9);
        }
      }
    }
  }
}

TEST_F(PaginatorTest, FlowBeginsEachPageInAStepOfItsOwn) {
  // A caller that waits a frame at every new page gets one page a frame.
  auto a = chapter(oneCharLines(18 * 30));
  Paginator::Flow flow = pages.flow(a.content, a.pages);
  int lines = 0, begun = 0;
  for (auto step = flow.next(); step != Paginator::Flow::Step::End; step = flow.next()) {
    if (step == Paginator::Flow::Step::Line) {
      ++lines;
      continue;
    }
    ++begun;
    // The new page is there, still empty: the line that opens it is placed by the next step.
    ASSERT_EQ(a.pages.size(), static_cast<size_t>(begun) + 1);
    EXPECT_TRUE(a.pages.back().lines.empty());
    EXPECT_EQ(a.pages[a.pages.size() - 2].lines.size(), 18u);
  }
  EXPECT_EQ(begun, 29);
  EXPECT_EQ(lines + begun, 18 * 30);
  EXPECT_EQ(lineCounts(a), std::vector<size_t>(30, 18));
}

TEST_F(PaginatorTest, LinesKnowTheirByteOffsetsAndPagesAreFoundByThem) {
  pages.setPageWidth(static_cast<float>(advance * 4));
  // A heading, a paragraph of three lines, a blank line, one of two with Extension B, 13 more: 19 lines.
  const std::string text = kMarker + "\xE5\x9B\x9E\n" + repeat("\xE4\xB8\x80", 10) + "\n\n" +
                           repeat(kExtB[0] + "\xE4\xBA\x8C", 3) + "\n" + oneCharLines(13);
  auto c = chapter(text);
  calculatePages(c);
  ASSERT_EQ(lineCounts(c), (std::vector<size_t>{18, 1}));
  EXPECT_EQ(c.pages[0].lines[0].byteBegin, 0) << "a heading's offset is its paragraph's";
  size_t lineStarts = 0;
  for (size_t p = 0; p < c.pages.size(); ++p) {
    for (const auto& l : c.pages[p].lines) {
      const auto at = static_cast<size_t>(l.byteBegin);
      if (!l.heading) {
        EXPECT_EQ(text.compare(at, l.str.size(), l.str), 0) << "a text line starts at its offset";
      }
      EXPECT_EQ(Paginator::pageOfByteOffset(c.pages, at), static_cast<int>(p));
      ++lineStarts;
    }
  }
  EXPECT_EQ(lineStarts, 19u);
  EXPECT_EQ(Paginator::pageByteBegin(c.pages, 1), static_cast<size_t>(c.pages[1].lines[0].byteBegin));
  EXPECT_EQ(Paginator::pageOfByteOffset(c.pages, text.size()), 1)
      << "past the last line start: the last page";
  EXPECT_EQ(Paginator::pageByteBegin(c.pages, 2), 0u) << "no such page";
}

}  // namespace
}  // namespace lantai
