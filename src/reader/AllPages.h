#pragma once
// The reading screen's controller: reads every chapter of the open book, has the chapter shown typeset into
// lines and pages (Paginator), keeps and moves the reading position, repaginates on option changes, draws
// the page with its sliding page turn, and owns the options bar and the chapter index.
// Sources: AllPages.cpp (controller, loading and navigation), Typesetting.cpp (the typesetting switches and
// the place kept across repagination), PageRendering.cpp (drawing and input), ReaderTools.cpp (search in
// the book, bookmarks, and the place in the whole book).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Types.h"
#include "platform/FrameTask.h"
#include "platform/Image.h"
#include "platform/Runtime.h"
#include "platform/TextStyle.h"
#include "reader/BookProgress.h"
#include "reader/BookSearch.h"
#include "reader/BottomBar.h"
#include "reader/IndexesPage.h"
#include "reader/Paginator.h"
#include "reader/SearchPage.h"
#include "state/StaticData.h"

namespace lantai {

class AllPages : public Controller {
 public:
  using Line = Paginator::Line;
  using Page = Paginator::Page;
  struct Chapter {
    int32_t index = 0;
    bool dirty = false;  // pages do not match the reading options: typeset again before it is shown
    // Views, not copies: into the chapter list and the book's inflated archive where the text is shown as
    // stored, else into the screen's own texts (mOwnedTexts). A book of 100 000 chapters held every title
    // three times and every text twice while it was read.
    std::string_view title;
    std::string_view content;
    std::vector<Page> pages;
  };
  enum class TurnPageEfxState { None = 0, Prev = 1, Next = 2 };

  AllPages();
  ~AllPages() override;

  // Screen hooks.
  void awake() override;
  void update() override;
  void onGUI() override;
  void onDestroy() override;
  void onApplicationQuit() override;
  void onScreenResized() override;

  // Moves of the position: taps, keys and the chapter index.
  void nextPage();
  void prevPage();
  void onChapterIndexClicked(int index);
  // Shows a page of the chapter shown at once, without the page turn.
  void showPage(int page);
  // The page turn as a frame of it stands: page `lastPage` of chapter `lastChapter` slid `offset` pixels
  // away over the page shown (a move starts it at 0 from the page it leaves). The title that slides with it
  // stays the one the last move left.
  void setTurnPageEfx(TurnPageEfxState st, float offset, int lastChapter, int lastPage);

  // The options bar's sliders and buttons.
  void onSideSpaceChanged(float fz);
  void onLineSpaceChanged(float fz);
  void onFontSizeChanged(float fz);
  void onBarButtonClicked(const std::string& str);
  // The "more" view, opened and closed by the bar and the back key.
  void showMoreMenu();
  void hideMoreMenu();
  // The position and the options into the book's record.
  void saveConfig();

  // What the screen shows, for its tests and benchmarks.
  int32_t pageIndex() const { return mPageIndex; }
  int32_t chapterIndex() const { return mChapterIndex; }
  float loadingProgress() const { return mLoadingProgress; }
  const std::vector<Chapter>& chapters() const { return mChapters; }
  // Chapters whose text has been read so far (the chapter shown first, the others behind it).
  size_t chaptersRead() const {
    return static_cast<size_t>(std::count(mChapterRead.begin(), mChapterRead.end(), true));
  }
  const Paginator& paginator() const { return mPaginator; }
  const std::string& titleText() const { return mTitleText; }
  const std::string& indexText() const { return mIndexText; }
  const std::string& titleShown() const { return mTitleShown; }
  const std::string& lastTitleShown() const { return mLastTitleShown; }
  const Rect& titleRect() const { return mTitleRect; }
  const Rect& indexRect() const { return mIndexRect; }
  const TextStyle& titleStyle() const { return mTitleStyle; }
  const TextStyle& indexStyle() const { return mIndexStyle; }
  TurnPageEfxState turnPageEfxState() const { return mTurnPageEfxState; }
  float turnPageEfxOffset() const { return mTurnPageEfxOffset; }
  int32_t lastPageIndex() const { return mLastPageIndex; }
  int32_t lastChapterIndex() const { return mLastChapterIndex; }
  bool showingMoreMenu() const { return mShowingMoreMenu; }
  BottomBar& bottomBar() { return *mBottomBar; }
  IndexesPage& indexesPage() { return *mIndexesPage; }

  // The page area of the reading screen at the scale factors of the moment (Rector), the line width in it
  // less the side space, and the line-space factor of a line-space setting: the paginator's geometry, here
  // and in `pwpack typeset`.
  static Rect pageRectOfScreen();
  static float lineWidthOf(const Rect& pageRect, float sideSpace);
  static float lineSpaceFactorOf(float lineSpace) { return lineSpace + 2; }

  // The loading view's label: 90 to 99 while a book loads.
  static std::string loadingLabel(float progress);
  // The rows of the "more" view's switches for line-start rules and columns, in pixels.
  static Rect toggleRect(int row);

  // Why the book could not be opened, shown on the loading view before returning to the shelf.
  const std::string& loadingError() const { return mLoadingError; }

  // The reader's tools (ReaderTools.cpp). Search: the page over the reading page, opened fresh (an empty
  // entry that takes the keyboard; Ctrl+F) or as it was left (the bar's button, the way back from a hit).
  SearchPage& searchPage() { return *mSearchPage; }
  void openSearch(bool fresh);
  // Opens the page that holds the hit and marks it there, with a way back to the list.
  void openSearchHit(const BookSearch::Hit& hit);
  const std::optional<BookSearch::Hit>& searchHit() const { return mSearchHit; }
  // The way back to the hits is shown (the page shown holds the hit opened).
  bool backToResultsShown() const;
  Rect backToResultsRect() const;
  // Bookmarks: marks the page shown (Ctrl+D, the bar's button); false when it holds one already.
  bool addBookmark();
  bool pageHasBookmark() const { return mPageMarked; }
  void openBookmark(const Bookmark& b);
  void removeBookmark(size_t index);
  // Where the page shown ends in the whole book, in percent of its characters (one decimal); negative
  // while not every chapter is read.
  float bookPercent() const;
  // The place at a percent of the book: the chapter title and the percent; and opening the page there.
  std::string bookPointText(float percent);
  void openBookPoint(float percent);

 private:
  std::string mLoadingError;
  // Controller and navigation.
  void init();
  // The rectangles and sizes of the screen from the scale of this moment.
  void layoutScreen();
  // The book's options in the ranges of this screen: side and line space clamped, the font size chosen
  // shown as far as the font slider reaches.
  void applyOptions(float sideSpace, float lineSpace);
  // A resize, applied once the book is loaded: everything laid out again, the page's first character kept.
  void relayout();
  void loadConfig();
  FrameTask loadChaptersImpl();
  Chapter loadOneChapter(int index);
  // The texts of the chapters not read yet, behind the page shown, a frame's budget at a time.
  FrameTask readRestOfBook();
  // Reads a chapter's text into its place unless it is there; a failure raises when asked to, else the
  // chapter shows the notice of a missing one.
  void readChapter(int index, bool raise);
  bool chapterRead(int index) const {
    return index >= 0 && static_cast<size_t>(index) < mChapterRead.size() &&
           mChapterRead[static_cast<size_t>(index)];
  }
  std::string_view chapterTitle(int index);
  void rebuildOneChapter(int chpIndex);
  void rebuildPages();
  void nextChapter();
  void prevChapter();
  void startTurnPageEfx(TurnPageEfxState st);
  void onPageIndexChanged();
  void onBottomBarVisibleChanged(bool b);
  void onDarkModeChanged();
  void onEscapeKeyEvent();
  void showAds();
  FrameTask loadSceneImpl();
  // The screen the reader returns to: the shelf, or the first screen while there is no shelf.
  static std::string shelfScreenName();
  // The title as drawn: cut, with an ellipsis, where it would reach the page number.
  std::string titleBeforePageNumber(const std::string& title, const std::string& number) const;

  // Typesetting: the paginator's, over the chapter's text and pages; over frames a page a frame, raising
  // the loading progress.
  void calculatePages(Chapter& chp);
  FrameTask calculatePagesAsync(Chapter& chp);
  // Switches line-start rules and columns, repaginating and keeping the first character of the page.
  void setTypesetting(bool punctuationRules, bool verticalText);
  bool verticalText() const { return mPaginator.options().verticalText; }
  // The code point offset of the first character of the page shown, or -1 while nothing is paginated.
  int32_t shownCodePointOffset() const;

  // The reader's tools' hooks (ReaderTools.cpp): set-up from init; keys and taps of the tools from
  // inputHandler (true: they took this frame's input); the bar's tool buttons (true: the button was one);
  // the page over the others from onGUI; the hit's mark (in the text, or in the title line) and the
  // bookmark mark from drawPage; the place in
  // the book and the mark after every move; the chapter index's lists before it is shown.
  void initTools();
  bool toolsInput();
  bool toolsButton(const std::string& str);
  void drawTools();
  void drawSearchHighlight(const Page& page);
  void drawPageMarks();
  void drawTitleHighlight();
  static size_t hitTextOffset(const BookSearch::Hit& hit);
  void onToolsPageChanged();
  void prepareIndexesPage();
  FrameTask searchTask();
  // Shows the page holding a byte offset of a chapter, as a jump from the chapter index does.
  void openPlace(int chapter, size_t byteOffset, bool hideBar);
  // The code point range of the page shown: [first, end).
  std::pair<int64_t, int64_t> shownCodePointRange() const;
  // The counts of the chapters read so far (the book's length once all are).
  BookProgress& progress() const;
  static constexpr std::chrono::milliseconds kSearchFrameBudget{3};
  // The rectangle of line i of a page in the page's group: a row, or a column from the right.
  Rect lineRect(size_t i) const;

  // Drawing and input.
  void drawPage();
  void drawPageEffect();
  void drawMoreMenu();
  void drawLoading();
  void inputHandler();
  // Whether a press that starts now belongs to the page's zones and swipes (not to the bar, the index or
  // a switch of the more view).
  bool pressIsForThePage() const;
  void drawTypesettingToggles();
  // The lines of a page in the page rectangle (its group is open), in the scheme's text colour: rows, or
  // columns with the first on the right.
  void drawLines(const Page& page);
  // One line in its rectangle: a row, or a column from the top.
  void drawSetLine(const Rect& r, const Line& line);

  // The distinct characters of the chapter about to be shown, in text order, rendered a few a frame while
  // the book loads, so that drawing its first page does not rasterise them all in one frame.
  void prepareGlyphs(std::string_view text);
  void warmGlyphs(int budget);
  static constexpr int kWarmGlyphsPerFrame = 20;  // about half a millisecond of rendering
  // The chapter opened is typeset in frames of up to kOpeningFrameBudget (nothing else is shown meanwhile);
  // the rest of the book is read behind the page shown in frames of up to kLoadingFrameBudget.
  static constexpr std::chrono::milliseconds kOpeningFrameBudget{12};
  static constexpr std::chrono::milliseconds kLoadingFrameBudget{4};

  // State, in declaration order.
  int32_t mPageIndex = 0;
  int32_t mChapterIndex = 0;
  int32_t mLastPageIndex = 0;
  int32_t mLastChapterIndex = 0;
  float mLoadingProgress = 0;
  float mTurnPageEfxOffset = 0;
  std::vector<Chapter> mChapters;
  std::vector<bool> mChapterRead;  // the chapter's text is in mChapters (the loading task reads them all)
  // What the chapters' views point into besides the chapter list: texts converted, deciphered or made
  // here (a deque keeps each in place), and the inflated archives the others lie in.
  std::deque<std::string> mOwnedTexts;
  std::vector<std::shared_ptr<const void>> mArchives;
  std::string_view ownText(std::string text);
  TurnPageEfxState mTurnPageEfxState = TurnPageEfxState::None;
  // The page style and rectangle, the line width and the line-space factor are the paginator's inputs.
  Paginator mPaginator;
  Rect mTitleRect;
  Rect mIndexRect;
  std::string mTitleText;
  std::string mIndexText;
  std::string mTitleShown;      // mTitleText as drawn: cut with an ellipsis before the page number
  std::string mLastTitleShown;  // the same for the page the turn slides away
  TextStyle mTitleStyle;
  TextStyle mIndexStyle;
  Image mCoverTex;
  Image mBackgroundTex;
  bool mShowingMoreMenu = false;
  std::unique_ptr<BottomBar> mBottomBar;      // made in init, after the scale factors
  std::unique_ptr<IndexesPage> mIndexesPage;  // made in init, after the scale factors
  // Code point offset in the shown chapter of the first character of the page to open at; negative: none.
  int32_t mCodePointOffset = -1;
  // The character a repagination keeps on the page shown, and the place it showed it at: while the reader
  // stays there, the next repagination keeps the same character (a slider drag repaginates at every step,
  // and a page start taken anew each time would creep back through the text).
  struct KeptPlace {
    int chapter = -1;
    int page = -1;
    size_t byteOffset = 0;
  } mKeptPlace;
  std::u32string mWarmGlyphs;
  size_t mWarmAt = 0;
  // The reader's tools.
  std::unique_ptr<SearchPage> mSearchPage;
  std::optional<BookSearch::Hit> mSearchHit;  // the hit opened last, marked on its page
  int mSearchTask = 0;
  mutable BookProgress mProgress;  // counted when first asked for
  bool mPageMarked = false;
  Image mBookmarkTex;
  bool mPlaceUnsaved = false;  // the page shown changed since the record was last written
  bool mResizePending = false;
  int32_t mChosenFontSize = 0;  // the font size the reader chose (0: none); the page shows it clamped
  // The press in progress: whether the page takes it, and where it went down (pointer convention, y up).
  struct Press {
    bool down = false;
    bool forPage = false;
    Vec2 at;
  } mPress;
};

}  // namespace lantai
