// Typesetting against the real book font, whose CJK advances the test measures first: every ideograph has
// the same advance A, so page and line counts follow from H, L and W exactly.
#include <gtest/gtest.h>

#include <string>

#include "base/Log.h"
#include "base/Utf.h"
#include "platform/FontMetrics.h"
#include "platform/FrameTask.h"
#include "platform/Runtime.h"
#include "reader/AllPages.h"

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

class PaginatorTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 30;  // with f = 2: L = 60

  void SetUp() override {
    Runtime::reset();
    font = Font::defaultFont();
    advance = FontMetrics::advance(font, U'\u4E00', kSize);
    ASSERT_GT(advance, 0);
    ASSERT_EQ(FontMetrics::advance(font, U'\u4E8C', kSize), advance) << "CJK ideographs share one advance";
    pages.mPageStyle.font = font;
    pages.mPageStyle.fontSize = kSize;
    pages.mPageStyle.alignment = TextAnchor::MiddleLeft;
    pages.mPageRect = {0, 0, 760, 1100};
    pages.mPageWidth = static_cast<float>(advance * 20);
    pages.mPageLineSpaceFactor = 2;
  }

  AllPages::Chapter chapter(std::string text) {
    AllPages::Chapter c;
    c.content = std::move(text);
    return c;
  }

  // Runs the asynchronous form to its end, recording the progress at every page break.
  std::vector<float> runAsync(AllPages::Chapter& chp, int maxSteps = 1000) {
    std::vector<float> progress;
    TaskRunner runner;
    pages.mLoadingProgress = 0;
    const int id = runner.start(pages.calculatePagesAsync(chp));
    for (int i = 0; runner.running(id) && i < maxSteps; ++i) {
      progress.push_back(pages.mLoadingProgress);
      runner.step();
    }
    EXPECT_FALSE(runner.running(id));
    return progress;
  }

  Font font;
  int advance = 0;
  AllPages pages;
};

std::vector<size_t> lineCounts(const AllPages::Chapter& c) {
  std::vector<size_t> out;
  for (const auto& p : c.pages) out.push_back(p.lines.size());
  return out;
}

TEST_F(PaginatorTest, EmptyChapterIsOnePageWithoutLines) {
  auto c = chapter("");
  pages.calculatePages(c);
  ASSERT_EQ(c.pages.size(), 1u);
  EXPECT_TRUE(c.pages[0].lines.empty());

  auto a = chapter("");
  runAsync(a);
  ASSERT_EQ(a.pages.size(), 1u);
  EXPECT_TRUE(a.pages[0].lines.empty());
}

TEST_F(PaginatorTest, FirstPageHoldsOneLineFewerOnlyInTheOneCallForm) {
  // H = 1100, L = 60: n = 18.
  auto c = chapter(oneCharLines(17 + 18 + 5));
  pages.calculatePages(c);
  EXPECT_EQ(lineCounts(c), (std::vector<size_t>{17, 18, 5}));

  auto a = chapter(oneCharLines(18 + 18 + 4));
  runAsync(a);
  EXPECT_EQ(lineCounts(a), (std::vector<size_t>{18, 18, 4}));
}

TEST_F(PaginatorTest, LinesKeepTheirOwnStyleCopies) {
  auto c = chapter(kMarker + "\xE5\x9B\x9E\n\xE4\xB8\x80");  // heading 回, then text 一
  pages.calculatePages(c);
  ASSERT_EQ(c.pages[0].lines.size(), 2u);
  EXPECT_EQ(c.pages[0].lines[0].style.alignment, TextAnchor::MiddleCenter);
  EXPECT_EQ(c.pages[0].lines[1].style.alignment, TextAnchor::MiddleLeft);
  c.pages[0].lines[1].style.fontSize = 99;
  EXPECT_EQ(pages.mPageStyle.fontSize, kSize);
  EXPECT_EQ(pages.mPageStyle.alignment, TextAnchor::MiddleLeft);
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
      pages.mPageWidth = static_cast<float>(advance * 10 + tc.widthDelta);
      std::string text;
      for (int i = 0; i < tc.chars; ++i)
        text += beyondBmp && i % 3 == 1 ? kExtB[(i / 3) % 3] : std::string("\xE4\xB8\x80");
      auto c = chapter(text);
      pages.calculatePages(c);
      ASSERT_EQ(c.pages.size(), 1u);
      std::vector<size_t> lengths;
      std::string joined;
      for (const auto& l : c.pages[0].lines) {
        lengths.push_back(utf::toUtf32(l.str).size());
        joined += l.str;
        EXPECT_LE(l.style.singleLineWidth(l.str), pages.mPageWidth) << "nothing of the line is cut off";
      }
      EXPECT_EQ(lengths, tc.lineLengths);
      EXPECT_EQ(joined, text) << "no character is lost or split";
    }
  }
  EXPECT_TRUE(AllPages::validChar(u'\u4E00'));
  EXPECT_FALSE(AllPages::validChar(0xD840));
  EXPECT_FALSE(AllPages::validChar(0xDC00));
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
  pages.mPageWidth = static_cast<float>(advance * 40);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto c = chapter(tc.paragraph);
    pages.calculatePages(c);
    ASSERT_EQ(c.pages[0].lines.size(), 1u);
    const auto& line = c.pages[0].lines[0];
    if (tc.heading) {
      EXPECT_EQ(line.str, utf::trim(tc.paragraph));
      EXPECT_EQ(line.style.alignment, TextAnchor::MiddleCenter);
    } else {
      EXPECT_EQ(line.str, tc.paragraph) << "text keeps its leading spaces";
      EXPECT_EQ(line.style.alignment, TextAnchor::MiddleLeft);
    }
  }
}

TEST_F(PaginatorTest, WideHeadingShrinksToTheLargestSizeThatFitsAndKeepsItsSlot) {
  pages.mPageWidth = static_cast<float>(advance * 10);
  const std::string title = repeat("\xE5\x9B\x9E", 20);  // 20 ideographs: twice W at the page size
  auto c = chapter(kMarker + title + "\n" + oneCharLines(17));
  pages.calculatePages(c);
  const auto& heading = c.pages[0].lines[0];
  EXPECT_EQ(heading.str, title);
  EXPECT_LT(heading.style.fontSize, kSize);
  EXPECT_LE(heading.style.singleLineWidth(title), pages.mPageWidth);
  TextStyle bigger = heading.style;
  bigger.fontSize += 1;
  EXPECT_GT(bigger.singleLineWidth(title), pages.mPageWidth);
  // The heading still takes a whole line: 1 + 16 lines fill the first page, the 17th text line moves on.
  EXPECT_EQ(lineCounts(c), (std::vector<size_t>{17, 1}));
}

TEST_F(PaginatorTest, HeadingSizeIsTheLargestThatFitsFromAnyStartingSize) {
  const std::string title = repeat("\xE5\x9B\x9E", 20);
  // What trying every size downwards from the page size gives.
  auto tryEach = [&](float width) {
    TextStyle st = pages.mPageStyle;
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
    pages.mPageWidth = tc.width;
    for (int start : starts) {
      if (start > kSize && expected == kSize) continue;  // larger sizes may fit too
      SCOPED_TRACE(start);
      TextStyle style = pages.mPageStyle;
      style.fontSize = start;
      AllPages::RunningSize rz{0, 0};
      const AllPages::Line line = pages.calculateOneLine(style, 60, kMarker + title, rz);
      EXPECT_EQ(line.style.fontSize, expected);
      EXPECT_EQ(rz.y, 60);
    }
  }
}

TEST_F(PaginatorTest, CharacterWiderThanTheLineIsALineOfItsOwnAndLogged) {
  pages.mPageWidth = static_cast<float>(advance - 1);
  Log::Capture log;
  auto c = chapter("\xE4\xB8\x80\xE4\xBA\x8C\n\xE4\xB8\x89\n" + kExtB[0] + kExtB[1]);  // 一二, 三, two Ext B
  pages.calculatePages(c);
  std::vector<std::string> lines;
  for (const auto& l : c.pages[0].lines) lines.push_back(l.str);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"\xE4\xB8\x80", "\xE4\xBA\x8C", "\xE4\xB8\x89", kExtB[0], kExtB[1]}));
  EXPECT_TRUE(log.contains(format("{0} : {1}", static_cast<float>(advance), "\xE4\xBA\x8C")));
  EXPECT_TRUE(log.contains(format("{0} : {1}", static_cast<float>(advance), kExtB[1])));
  EXPECT_EQ(log.lines().size(), 5u);
}

TEST_F(PaginatorTest, BlankLinesTakeNoSpace) {
  auto c = chapter("\xE4\xB8\x80\n\n\n\xE4\xBA\x8C\n");
  pages.calculatePages(c);
  ASSERT_EQ(c.pages.size(), 1u);
  EXPECT_EQ(c.pages[0].lines.size(), 2u);
}

TEST_F(PaginatorTest, ReferenceFormConsumesTheLineFromTheText) {
  pages.mPageWidth = static_cast<float>(advance * 2);
  std::string rest = "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89";  // 一二三
  AllPages::RunningSize rz{0, 60};
  AllPages::Line line = pages.calculateOneLine(pages.mPageStyle, 60, rest, rz);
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
      pages.setTypesetting(rules, vertical);
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (rules ? ", line rules" : "") + (vertical ? ", vertical" : ""));
        pages.mPageWidth = static_cast<float>(c.widthDelta != 0 ? advance + c.widthDelta : advance * 20);
        auto chp = chapter(c.text);
        runAsync(chp, 100000);
        const float lineHeight = pages.mPageLineSpaceFactor * static_cast<float>(kSize);
        const size_t fewest = pages.fewestPages(c.text, lineHeight, pages.pageDepth());
        EXPECT_LE(fewest, chp.pages.size());
        if (c.tight && !vertical) {
          EXPECT_GE(fewest * 10, chp.pages.size() * 9);
        }
      }
    }
  }
}

TEST_F(PaginatorTest, AsyncProgressCountsPagesAndStopsAt98) {
  auto a = chapter(oneCharLines(18 * 30));
  const std::vector<float> progress = runAsync(a);
  ASSERT_EQ(a.pages.size(), 30u);
  // One yield per page break: 29 of them, so one page per frame.
  ASSERT_EQ(progress.size(), 29u);
  EXPECT_EQ(progress[0], 82);
  EXPECT_EQ(progress[1], 83);
  for (float p : progress) EXPECT_LE(p, 98);
  EXPECT_EQ(progress.back(), 98);
}

}  // namespace
}  // namespace lantai
