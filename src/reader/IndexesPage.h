#pragma once
// The chapter index: a full-screen list of the open book's chapter titles over the reading page, with the
// book title on top. Dragging scrolls it, a tap on a title chooses that chapter; each row shows where in
// the book its chapter begins. A second list, 書籤 (a tab beside the title), holds the book's bookmarks
// newest first: a tap opens one, a long press or its delete mark removes it. Reads the pointer from the
// raw GUI events so that a drag never chooses a row.
#include <functional>
#include <string>
#include <vector>

#include "base/Types.h"
#include "platform/Image.h"
#include "platform/TextStyle.h"
#include "reader/RowList.h"
#include "ui/Momentum.h"

namespace lantai {

class IndexesPage {
 public:
  // One row per chapter, kept small: a book of 100 000 chapters held 20 MiB of rows, each with its own
  // copy of the title and of the style. The title is the chapter list's, converted as it is drawn
  // (rowText), and the style is the index style with the row's colours (rowStyle).
  struct IndexItem {
    Rect r;  // in the index area's coordinates, as last painted
    bool visible = false;
  };
  std::string rowText(int row) const;
  TextStyle rowStyle(int row) const;

  IndexesPage();

  Rect mTitleRect;
  Rect mIndexesRect;
  TextStyle mTitleStyle;
  TextStyle mIndexStyle;
  Image mBackgroundTex;
  Image mIndexBackground;
  std::vector<IndexItem> mIndexItems;
  bool mVisible = false;
  Color mNormalColor = Color::black();
  Color mSelectedColor = Color::cyan();
  std::string mBookTitle;
  bool mMouseDown = false;
  int mTappedIndex = -1;
  int mCurrentChapterIndex = -1;
  float mIndexOffsetY = 0;    // pixels: top of row 0 relative to the top of the index area
  float mIndexSpaceing = 60;  // design units: row height
  std::function<void(int)> onChapterIndexClicked;
  Momentum mMomentum;  // the glide after a flick

  // The bookmarks list, set by the reader: one row per bookmark, newest first.
  struct BookmarkRow {
    std::string label;   // the page's first line
    std::string detail;  // chapter, place in the book, when it was made
  };
  std::vector<BookmarkRow> mBookmarkRows;
  bool mShowingBookmarks = false;
  RowList mBookmarkList;  // in the index area, 100 design units a row
  Rect mChaptersTabRect;
  Rect mBookmarksTabRect;
  // The percent of the book each chapter begins at, set by the reader; negative or missing: not known.
  std::vector<float> mChapterPercents;
  std::function<void(int)> onBookmarkClicked;  // row
  std::function<void(int)> onBookmarkRemoved;  // row
  static constexpr float kLongPressSeconds = 0.6f;
  // A bookmark row's delete mark, in screen pixels.
  Rect bookmarkDeleteRect(int row) const;

  void buildChapterIndexes();
  // The rectangles and sizes for the scale of this moment (made so, and again when the screen changes).
  void relayout();
  void showIndexesPage(const Image& tex, bool dark, int chpIndex);
  void onDarModeChanged(const Image& tex, bool dark);
  void hide() { mVisible = false; }
  bool visible() const { return mVisible; }
  void draw();
  void drawIndexs();

  // The lowest scroll offset: the last row ends at the bottom of the index area.
  float lowestOffset() const;

 private:
  // The current row's text colour: cyan where it stands out from the row, else the scheme's accent,
  // darkened until it does.
  Color currentRowColor() const;
  int rowCount() const;
  float rowHeight() const;
  void scrollBy(float delta);
  void drawHeader();
  void drawTabs();
  void drawChapterPercent(int row, const IndexItem& item, const TextStyle& style);
  void drawBookmarks();
  bool mPressOnDelete = false;
  double mPressTime = 0;
  TextStyle mPercentStyle;
};

}  // namespace lantai
