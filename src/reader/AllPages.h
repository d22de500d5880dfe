#pragma once
// The reading screen's controller: reads every chapter of the open book, typesets the chapter shown into
// lines and pages (no platform wrapping), keeps and moves the reading position, repaginates on option
// changes, draws the page with its sliding page turn, and owns the options bar and the chapter index.
// Sources: AllPages.cpp (controller and navigation), Paginator.cpp (typesetting), PageRendering.cpp
// (drawing and input).
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Types.h"
#include "platform/FontMetrics.h"
#include "platform/FrameTask.h"
#include "platform/Image.h"
#include "platform/Runtime.h"
#include "platform/TextStyle.h"
#include "reader/BottomBar.h"
#include "reader/IndexesPage.h"

namespace lantai {

class AllPages : public Controller {
 public:
  struct Line {
    std::string str;
    TextStyle style;    // the line's own copy of the page style
    int32_t begin = 0;  // byte offset of the line's paragraph text in the chapter
    // Where the last character, and the one before it, are drawn from the line's start when the line
    // sets them at half their advance (line-end rules); negative: drawn in sequence.
    float lastAt = -1;
    float penultAt = -1;
  };
  struct Page {
    std::string content;  // unused by the line paginator
    std::vector<Line> lines;
  };
  struct Chapter {
    int32_t index = 0;
    bool dirty = false;
    std::string title;
    std::string content;
    std::vector<Page> pages;
  };
  enum class TurnPageEfxState { None = 0, Prev = 1, Next = 2 };
  // Running size of the paginator: width used on the line, height used on the page.
  using RunningSize = Vec2;

  AllPages();
  ~AllPages() override;

  // State, in declaration order.
  int32_t mPageIndex = 0;
  int32_t mChapterIndex = 0;
  int32_t mLastPageIndex = 0;
  int32_t mLastChapterIndex = 0;
  float mLoadingProgress = 0;
  float mTurnPageEfxOffset = 0;
  float mPageLineSpaceFactor = 2;
  float mPageWidth = 0;
  std::vector<Chapter> mChapters;
  TurnPageEfxState mTurnPageEfxState = TurnPageEfxState::None;
  Rect mPageRect;
  Rect mTitleRect;
  Rect mIndexRect;
  std::string mTitleText;
  std::string mIndexText;
  std::string mTitleShown;      // mTitleText as drawn: cut with an ellipsis before the page number
  std::string mLastTitleShown;  // the same for the page the turn slides away
  TextStyle mPageStyle;
  TextStyle mTitleStyle;
  TextStyle mIndexStyle;
  Image mCoverTex;
  Image mBackgroundTex;
  bool mShowingMoreMenu = false;
  std::unique_ptr<BottomBar> mBottomBar;      // made in init, after the scale factors
  std::unique_ptr<IndexesPage> mIndexesPage;  // made in init, after the scale factors
  // Why the book could not be opened, shown on the loading view before returning to the shelf.
  std::string mLoadingError;
  // Typesetting options of the book (off: the plain horizontal form).
  bool mPunctuationRules = false;
  bool mVerticalText = false;
  // Code point offset in the shown chapter of the first character of the page to open at; negative: none.
  int32_t mCharOffset = -1;
  // The character a repagination keeps on the page shown, and the place it showed it at: while the reader
  // stays there, the next repagination keeps the same character (a slider drag repaginates at every step,
  // and a page start taken anew each time would creep back through the text).
  struct KeptPlace {
    int chapter = -1;
    int page = -1;
    size_t offset = 0;
  } mKeptPlace;

  // Screen hooks.
  void awake() override;
  void update() override;
  void onGUI() override;
  void onDestroy() override;
  void onApplicationQuit() override;

  // Controller and navigation.
  void init();
  void loadConfig();
  void saveConfig();
  FrameTask loadChaptersImpl();
  Chapter loadOneChapter(int index);
  void rebuildOneChapter(int chpIndex);
  void rebuildPages();
  void nextPage();
  void prevPage();
  void nextChapter();
  void prevChapter();
  void startTurnPageEfx(TurnPageEfxState st);
  void onPageIndexChanged();
  void onChapterIndexClicked(int index);
  void onSideSpaceChanged(float fz);
  void onLineSpaceChanged(float fz);
  void onFontSizeChanged(float fz);
  void onBottomBarVisibleChanged(bool b);
  void onBarButtonClicked(const std::string& str);
  void onDarkModeChanged();
  void onEscapeKeyEvent();
  void showAds();
  FrameTask loadSceneImpl();

  // Typesetting.
  void calculatePages(Chapter& chp);
  FrameTask calculatePagesAsync(Chapter& chp);
  Line calculateOneLine(TextStyle style, float lineHeight, const std::string& str, RunningSize& rz);
  Line calculateOneLine(TextStyle style, float lineHeight, std::string& str, RunningSize& rz);
  static bool validChar(char16_t ch);
  // A number of pages the text is sure to fill at least, found from its advances without breaking lines.
  size_t fewestPages(std::string_view text, float lineHeight, float pageHeight);
  // Lines run the page's width, or its height when set in columns; pages hold lines across the other way.
  float lineLength() const;
  float pageDepth() const;
  // Switches line-start rules and columns, repaginating and keeping the first character of the page.
  void setTypesetting(bool punctuationRules, bool verticalText);

  // The place kept: the first character of a page, and the page that holds a character (byte offsets).
  static size_t pageStart(const Chapter& chp, int page);
  static int pageOfOffset(const Chapter& chp, size_t offset);
  // The code point offset of the first character of the page shown, or -1 while nothing is paginated.
  int32_t shownCharOffset() const;

  // Drawing and input.
  void drawPage();
  void drawPageEffect();
  void drawMoreMenu();
  void drawLoading();
  // The loading view's label: 90 to 99 while a book loads.
  static std::string loadingLabel(float progress);
  void inputHandler();
  void showMoreMenu();
  void hideMoreMenu();
  // The "more" view's switches for line-start rules and columns; their rows, in pixels.
  void drawTypesettingToggles();
  static Rect toggleRect(int row);

  // The screen the reader returns to: the shelf, or the first screen while there is no shelf.
  static std::string shelfScreenName();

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
  // The text line on a view of the paragraph, so long paragraphs are not copied at every line.
  Line textLine(TextStyle&& style, float lineHeight, std::string_view& str, RunningSize& rz);
  // The lines of a page in the page rectangle (its group is open), in the scheme's text colour.
  void drawLines(Page& page);
  // The same set in columns, the first on the right.
  void drawColumns(Page& page);
  // A line whose last marks are set at half their advance: they are drawn at penultAt and lastAt.
  void drawHeldLine(const Rect& r, const Line& line);
  // Where a mark held at half its advance at the end of a line is drawn: its ink inside the half cell.
  float heldMarkAt(const TextStyle& style, char32_t cp, float used, float advance) const;
  void clampPosition();
  // The title as drawn: cut, with an ellipsis, where it would reach the page number.
  std::string titleBeforePageNumber(const std::string& title, const std::string& number) const;

  std::vector<AdvanceCache> mAdvanceCaches;
  size_t mAdvanceCacheNext = 0;

  // The distinct characters of the chapter about to be shown, in text order, rendered a few a frame while
  // the book loads, so that drawing its first page does not rasterise them all in one frame.
  void prepareGlyphs(const std::string& text);
  void warmGlyphs(int budget);
  static constexpr int kWarmGlyphsPerFrame = 20;  // about half a millisecond of rendering
  // Loading takes one step (a chapter read, a page typeset) a frame up to these lengths; beyond them a frame
  // takes steps until the budget is spent.
  static constexpr int kChaptersOneAFrame = 1000;
  static constexpr size_t kPagesOneAFrame = 200;
  static constexpr std::chrono::milliseconds kLoadingFrameBudget{4};
  std::u32string mWarmGlyphs;
  size_t mWarmAt = 0;
};

}  // namespace lantai
