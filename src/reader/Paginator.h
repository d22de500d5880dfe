#pragma once
// Typesetting of a chapter into lines and pages from the whole-pixel advances of the font (no platform
// wrapping). Inputs: the page style (font and size), the page rectangle, the line width inside it, the
// line-space factor and the options (the typesetting rules, columns, the script shown). Output: pages of
// lines, each line with its own size and alignment over the page style (lineStyle), its byte offset in the
// chapter and how its characters are spaced; placeLine says where each is drawn.
//
// A line breaks before the first character that no longer fits (a line whose advances add up to exactly its
// length stays whole), and always takes at least one character. A paragraph of fewer than 32 UTF-16 code
// units that begins with four ideographic spaces is a heading: stripped, centred, and set at the largest
// size that fits on one line. Every line, heading or text, takes f × the font size across the page; a page
// holds the lines that fit within its depth (the first page as many as the others), and blank lines take no
// room.
//
// With the typesetting rules, as clreq describes them for Chinese: no line starts with a closing mark or
// ends with an opening one, —— and …… and Latin words and numbers are never split; two full-width marks in
// a row take a cell and a half; a quarter em separates ideographs from Latin letters and digits; in columns
// up to two digits stand upright in one cell; —— is one line of two ems. A break that offends is mended by
// keeping the next characters on the line with its full-width marks set at half width (from its end), else
// by moving characters to the next line, and every line but a paragraph's last is then spread evenly
// between its characters so that it ends flush with the line's length.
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
#include "platform/ScriptForms.h"
#include "platform/TextStyle.h"

namespace lantai {

class Paginator {
 public:
  // A line keeps what is its own (no copy of the page style: a line costs little more than measuring its
  // characters); lineStyle gives the style it is drawn in.
  struct Line {
    std::string str;
    // Byte offset in the chapter of the line's first character; a heading's is its paragraph's, spaces
    // included.
    int32_t byteBegin = 0;
    // Set by the typesetting rules: the space added between each two characters the line may be spread
    // between, and how many of its full-width marks, counted from its end, are set at half width.
    float spread = 0;
    int fontSize = 0;  // the size it is set at: the page's, or the heading's that fitted
    uint8_t halfMarks = 0;
    bool heading = false;       // centred along the line
    bool paragraphEnd = false;  // the last line of its paragraph (a heading is one)
  };
  struct Page {
    std::string content;  // unused by the line paginator
    std::vector<Line> lines;
  };
  struct Options {
    bool punctuationRules = false;  // the typesetting rules (line-start and line-end rules and the rest)
    bool verticalText = false;      // columns, top to bottom and right to left
    TextScript script = TextScript::Traditional;  // the characters shown, and so the forms of the marks
  };
  // Running size: length used on the line, depth used on the page.
  using RunningSize = Vec2;

  // Inputs. The style's font and size measure the text; the rectangle is the page area; the width is the
  // line width W inside it (the area's width less the side space); a line takes f × the font size.
  const TextStyle& pageStyle() const { return mPageStyle; }
  void setPageStyle(const TextStyle& style) {
    mPageStyle = style;
    ++mCacheEpoch;
  }
  void setFontSize(int size) {
    mPageStyle.fontSize = size;
    ++mCacheEpoch;
  }
  const Rect& pageRect() const { return mPageRect; }
  void setPageRect(const Rect& rect) { mPageRect = rect; }
  float pageWidth() const { return mPageWidth; }
  void setPageWidth(float width) { mPageWidth = width; }
  float lineSpaceFactor() const { return mPageLineSpaceFactor; }
  void setLineSpaceFactor(float f) { mPageLineSpaceFactor = f; }
  const Options& options() const { return mOptions; }
  void setOptions(const Options& options) {
    mOptions = options;
    ++mCacheEpoch;
  }

  // f × the font size: what every line takes across the page.
  float lineHeight() const;
  // Lines run the width W, or the page's height when set in columns; pages hold lines across the other way.
  float lineLength() const;
  float pageDepth() const;

  // The style a line of these pages is drawn in: the page style at the line's size, centred for a heading.
  TextStyle lineStyle(const Line& line) const;

  // Replaces pages with the pagination of text.
  void calculatePages(std::string_view text, std::vector<Page>& pages);

 private:
  struct AdvanceCache;
  // The character a line stopped before, measured: where it is in the text, its bytes and its advance.
  struct Carry {
    const char* at = nullptr;
    uint8_t length = 0;
    int advance = 0;
  };

 public:
  // The same pagination a line at a time, for a caller that spreads it over frames: the same pages. The
  // text and pages must outlive it.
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
    // In place: the pages' lines are rewritten where they stand (for a caller that looks at the pages only
    // once the text is used up); otherwise the pages are cleared and their lines lent to the new ones.
    Flow(Paginator& paginator, std::string_view text, std::vector<Page>& pages, bool inPlace = false);
    bool nextParagraph();
    void newPage();
    // The slot of the next line on the current page; the line that opens the next page moves there.
    Line& nextSlot();
    void carryToNewPage();
    void finishInPlace();

    Paginator& mPaginator;
    std::string_view mText;
    std::vector<Page>& mPages;
    float mLineHeight;
    float mPageDepth;
    int mFontSize;
    RunningSize mRz;
    std::string_view mRest;     // what of the current paragraph is not set yet
    size_t mNextParagraph = 0;  // byte offset of the next paragraph
    bool mMore = true;          // a paragraph is left after the current one
    bool mHeading = false;      // the current paragraph is a heading, not set yet
    Line mPending;
    bool mHasPending = false;
    Carry mCarry;
    AdvanceCache& textCache();
    AdvanceCache* mCache = nullptr;
    uint32_t mCacheEpoch = 0;
    Line& takeLine(std::vector<Line>& into);
    std::vector<Page> mSparePages;  // the pages replaced, and the next of their lines to reuse
    size_t mSparePage = 0, mSpareLine = 0;
    size_t mRecycled = 0;  // the spare pages before it have lent their line storage to new pages
    bool mInPlace;
    size_t mPageAt = 0, mLineAt = 0;  // in place: the current page and the lines set on it
  };
  // Clears pages and begins the pagination of text.
  Flow flow(std::string_view text, std::vector<Page>& pages);

  // The next text line of a paragraph, taken from the front of rest (which keeps what is left), measured
  // in the style's font at its size (a line is drawn in the page's font). A character wider than the line
  // is a line of its own, logged as "{0} : {1}" (width reached, rest).
  Line calculateOneLine(TextStyle style, float lineHeight, std::string_view& rest, RunningSize& rz);
  // A heading paragraph as one line: stripped, at the largest size up to the style's that fits (1 when
  // none does).
  Line calculateHeadingLine(TextStyle style, float lineHeight, std::string_view paragraph, RunningSize& rz);
  // Both add lineHeight to rz.y and set rz.x to 0.

  // Where each character of a line of these pages is drawn along it, and in which form; returns the length
  // the line takes as drawn (to the end of its last character that is not a space).
  float placeLine(const Line& line, std::vector<SetChar>& out);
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
  // Whole-pixel advances of characters at one font and size, and what the typesetting rules make of them,
  // filled on first use: a flat table over the BMP (the rest, rare even in classical texts, in a map), so
  // the text loop costs a table read a character.
  struct AdvanceCache {
    struct Key {
      Font font;
      int size = 0;
      bool vertical = false;  // advances down a column (VerticalText)
      bool rules = false;     // rows take the script's forms and their advances; kinds are filled
      TextScript script = TextScript::Traditional;
      friend bool operator==(const Key&, const Key&) = default;
    } key;
    static constexpr int16_t kUnmeasured = 32767;  // wider than any line
    std::unique_ptr<int16_t[]> bmp;
    std::unique_ptr<uint8_t[]> kinds;
    struct Beyond {
      int16_t advance;
      uint8_t kind;
    };
    std::unordered_map<char32_t, Beyond> beyond;
    std::unordered_map<char32_t, float> halfShift;  // marks: where the ink of the half-width form is drawn
    int advance(char32_t cp) {
      if (cp < 0x10000) {
        const int16_t a = bmp[cp];
        return a != kUnmeasured ? a : fill(cp).advance;
      }
      return fill(cp).advance;
    }
    uint8_t kind(char32_t cp) {
      if (cp < 0x10000 && bmp[cp] != kUnmeasured) return kinds[cp];
      return fill(cp).kind;
    }
    Beyond fill(char32_t cp);
    void reset(const Key& k);
  };
  AdvanceCache& advances(const TextStyle& style) { return advances(style.font, style.effectiveFontSize()); }
  // A null font is the skin's default.
  AdvanceCache& advances(const Font& font, int size);
  // A line's: the page's font at the line's size.
  AdvanceCache& lineAdvances(const Line& line) { return advances(mPageStyle.font, line.fontSize); }
  AdvanceCache& findAdvances(const Font& font, int size);

  // One character of a line as the typesetting rules set it.
  struct SetRecord {
    uint32_t byte;  // offset in the text
    char32_t cp;
    uint8_t kind;
    uint8_t tcy;          // upright digits in a column: 1 the first of the cell, 2 the second
    bool spreadable;      // the line may be spread at the boundary before it
    bool squeezedBefore;  // set half a cell closer to the character before it
    float gap;            // added at the boundary before it
    float width;          // its own advance along the line
  };
  // Whether the mark at k may be set at half width in a line of the records up to `end`.
  static bool halvable(const std::vector<SetRecord>& recs, size_t k, size_t end);
  // The characters of text from `from` as the rules set them, up to three past the length `fill` or the end.
  void setRecords(std::string_view text, size_t from, float fill, AdvanceCache& cache, float em,
                  std::vector<SetRecord>& out);
  // calculateOneLine into a line whose size is set, measured by cache, reusing its text's storage. A flow
  // passes its carry so that the character a line stops before is measured once.
  void fillTextLine(Line& line, AdvanceCache& cache, float lineHeight, std::string_view& rest,
                    RunningSize& rz, Carry* carry = nullptr);
  void setLineWithRules(Line& line, AdvanceCache& cache, float lineHeight, std::string_view& rest,
                        RunningSize& rz);
  void setPlainLine(Line& line, AdvanceCache& cache, float lineHeight, std::string_view& rest,
                    RunningSize& rz, Carry* carry);

  TextStyle mPageStyle;
  Rect mPageRect;
  float mPageWidth = 0;
  float mPageLineSpaceFactor = 2;
  Options mOptions;
  std::vector<std::unique_ptr<AdvanceCache>> mAdvanceCaches;
  size_t mAdvanceCacheNext = 0;
  AdvanceCache* mLastCache = nullptr;
  // Moves on when a cache is made or given another key, and when the inputs change: a flow's cache is
  // good while it stands.
  uint32_t mCacheEpoch = 1;
  std::vector<SetRecord> mRecords;  // scratch of the line being set
  std::vector<SetRecord> mPlaceRecords;
  std::vector<bool> mHalf;
};

}  // namespace lantai
