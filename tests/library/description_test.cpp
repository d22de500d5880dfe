// A shelf row's description: whole where it fits its rectangle, cut with "…" where it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "library/BookInfoItem.h"
#include "platform/FontMetrics.h"

namespace lantai {
namespace {

TEST(Description, ACutDescriptionEndsWithAnEllipsisWithinItsLines) {
  BookInfoItem item;
  item.style.font = Font::load("Noto Serif CJK TC");
  item.style.fontSize = 24;
  item.style.wordWrap = true;
  const float line = item.style.calcHeight("M", 1e6f);
  const std::string ellipsis = "\xE2\x80\xA6";
  std::string text;
  for (int i = 0; i < 200; ++i) text += "\xE6\x9B\xB8";  // 書
  struct Case {
    int chars;
    float lines;  // the rectangle's height in lines
    bool cut;
  } cases[] = {{10, 3, false}, {200, 3, true}, {200, 1, true}, {200, 2.6f, true}, {24, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chars << " characters in " << c.lines << " lines");
    item.description = text.substr(0, static_cast<size_t>(c.chars) * 3);
    const float width = 12.5f * 24;  // twelve characters a line
    const std::string& shown = item.shownDescription(width, c.lines * line);
    const bool endsCut = shown.size() >= 3 && shown.compare(shown.size() - 3, 3, ellipsis) == 0;
    EXPECT_EQ(endsCut, c.cut) << shown;
    if (!c.cut) {
      EXPECT_EQ(shown, item.description);
    }
    // What is shown lays out inside the rectangle's whole lines.
    EXPECT_LE(item.style.calcHeight(shown, width), std::max(1.0f, std::floor(c.lines)) * line + 0.5f);
    if (c.cut) {
      EXPECT_GT(item.style.calcHeight(shown + "\xE6\x9B\xB8", width), std::floor(c.lines) * line + 0.5f)
          << "and fills them: one more character takes another line";
    }
  }
}

}  // namespace
}  // namespace lantai
