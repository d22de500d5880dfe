#pragma once
// Typesetting of a chapter into lines and pages from the whole-pixel advances of the font (no platform
// wrapping). Inputs: the page style (font and size), the page rectangle, the line width inside it, the
// line-space factor and the options (line-start and line-end rules, columns). Output: pages of lines, each
// line with its own style copy, its byte offset in the chapter and, where the line rules hold marks at half
// width, where those marks are drawn.
//
// A line breaks before the first character that no longer fits (a line whose advances add up to exactly its
// length stays whole), and always takes at least one character. A paragraph of fewer than 32 UTF-16 code
// units that begins with four ideographic spaces is a heading: stripped, centred, and set at the largest
// size that fits on one line. Every line, heading or text, takes f × the font size across the page; a page
// holds the lines that fit within its depth, and blank lines take no room.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Types.h"
#include "platform/FontMetrics.h"
#include "platform/TextStyle.h"

namespace lantai {

class Paginator {
 public:
  struct Line {
    std::string str;
    TextStyle style;  // the line's own copy of the page style
    // Byte offset in the chapter of the line's first character; a heading's is its paragraph's, spaces
    // included.
    int32_t byteBegin = 0;
    // Where the last character, and the one before it, are drawn from the line's start when the line sets
    // them at half their advance (line-end rules); negative: drawn in sequence.
    float lastAt = -1;
    float penultAt = -1;
    bool paragraphEnd = false;  // the last line of its paragraph (a heading is one)
  };
  struct Page {
    std::string content;  // unused by the line paginator
    std::vector<Line> lines;
  };
  struct Options {
    bool punctuationRules = false;  // line-start and line-end rules (LineRules)
    bool verticalText = false;      // columns, top to bottom and right to left
  };
  // Running size: length used on the line, depth used on the page.
  using RunningSize = Vec2;

  // Inputs. The style's font and size measure the text; the rectangle is the page area; the width is the
  // line width W inside it (the area's width less the side space); a line takes f × the font size.
  const TextStyle& pageStyle() const { return mPageStyle; }
  void setPageStyle(const TextStyle& style) { mPageStyle = style; }
  void setFontSize(int size) { mPageStyle.fontSize = size; }
  const Rect& pageRect() const { return mPageRect; }
  void setPageRect(const Rect& rect) { mPageRect = rect; }
  float pageWidth() const { return mPageWidth; }
  void setPageWidth(float width) { mPageWidth = width; }
  float lineSpaceFactor() const { return mPageLineSpaceFactor; }
  void setLineSpaceFactor(float f) { mPageLineSpaceFactor = f; }
  const Options& options() const { return mOptions; }
  void setOptions(const Options& options) { mOptions = options; }

  // f × the font size: what every line takes across the page.
  float lineHeight() const;
  // Lines run the width W, or the page's height when set in columns; pages hold lines across the other way.
  float lineLength() const;
  float pageDepth() const;

  // Replaces pages with the pagination of text. The first page holds one line fewer than the others:
  // it starts as if a line were on it.
  void calculatePages(std::string_view text, std::vector<Page>& pages);

  // The same pagination a line at a time, for a caller that spreads it over frames; here every page holds
  // as many lines as fit. The text and pages must outlive it.
  class Flow {
   public:
    enum class Step {
      Line,     // a line was placed
      NewPage,  // a page was begun for a line that did not fit; that line is placed on it by the next step
      End,      // the text is used up
    };
    Step next();

   private:
    friend class Paginator;
    Flow(Paginator& paginator, std::string_view text, std::vector<Page>& pages, float startDepth);
    bool nextParagraph();

    Paginator& mPaginator;
    std::string_view mText;
    std::vector<Page>& mPages;
    float mLineHeight;
    float mPageDepth;
    RunningSize mRz;
    std::string_view mRest;     // what of the current paragraph is not set yet
    size_t mNextParagraph = 0;  // byte offset of the next paragraph
    bool mMore = true;          // a paragraph is left after the current one
    bool mHeading = false;      // the current paragraph is a heading, not set yet
    Line mPending;
    bool mHasPending = false;
  };
  // Clears pages and begins the pagination of text.
  Flow flow(std::string_view text, std::vector<Page>& pages);

  // The next text line of a paragraph, taken from the front of rest (which keeps what is left). A
  // character wider than the line is a line of its own, logged as "{0} : {1}" (width reached, rest).
  Line calculateOneLine(TextStyle style, float lineHeight, std::string_view& rest, RunningSize& rz);
  // A heading paragraph as one line: stripped, at the largest size up to the style's that fits (1 when
  // none does).
  Line calculateHeadingLine(TextStyle style, float lineHeight, std::string_view paragraph, RunningSize& rz);
  // Both add lineHeight to rz.y and set rz.x to 0.

  // The length the line takes along itself as drawn, in pixels.
  float lineAdvance(const Line& line);

  // True when the UTF-16 code unit is measured (not a surrogate half).
  static bool validChar(char16_t ch);
  // A number of pages the text is sure to fill at least, found from its advances without breaking lines.
  size_t fewestPages(std::string_view text);

  // The byte offset of the first character of a page (0 for an empty or missing page), and the page that
  // holds a byte offset: the last one that starts at or before it.
  static size_t pageByteBegin(const std::vector<Page>& pages, int page);
  static int pageOfByteOffset(const std::vector<Page>& pages, size_t byteOffset);

 private:
  // Whole-pixel advances of characters at one font and size, filled on first use: the text loop asks the
  // font for each character once per size instead of once per occurrence.
  struct AdvanceCache {
    Font font;
    int size = 0;
    std::array<std::unique_ptr<int16_t[]>, 256> blocks;  // the BMP, by high byte
    std::unordered_map<char32_t, int16_t> supplementary;
    bool vertical = false;  // advances down a column (VerticalText)
    int advance(char32_t cp);
    void reset(const Font& f, int s, bool v);
  };
  AdvanceCache& advances(const TextStyle& style);
  // Where a mark held at half its advance at the end of a line is drawn: its ink inside the half cell.
  float heldMarkAt(const TextStyle& style, char32_t cp, float used, float advance) const;

  TextStyle mPageStyle;
  Rect mPageRect;
  float mPageWidth = 0;
  float mPageLineSpaceFactor = 2;
  Options mOptions;
  std::vector<AdvanceCache> mAdvanceCaches;
  size_t mAdvanceCacheNext = 0;
};

}  // namespace lantai
