#pragma once
// The search of the book over the reading page: an entry with a search button on top, a line that says how
// the search stands (searching, how many hits in how many chapters, nothing found), and the list of hits,
// each with its chapter title and the hit in about 30 characters of its text, the hit marked. The list
// scrolls like the chapter index; a tap on a hit chooses it, as do Up or Down and Enter. Enter or the
// button searches for what the entry holds once it differs from the last search. The owner steps the
// search (stepSearch, within a frame budget) and opens the hit chosen.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/Types.h"
#include "platform/Image.h"
#include "platform/TextStyle.h"
#include "reader/BookSearch.h"
#include "reader/RowList.h"

namespace lantai {

class SearchPage {
 public:
  static constexpr size_t kMaxQuery = 10000;  // code points the entry takes

  SearchPage();  // rectangles from the scale factors of the moment
  // The rectangles and sizes again, for the scale of this moment (the screen changed size).
  void relayout();

  // The book, from the owner: the text of a chapter (nullptr while not read), its title, and the count.
  BookSearch::ChapterText chapterText;
  BookSearch::ChapterText chapterTitle;
  int chapterCount = 0;
  // A search was begun (the owner steps it from now on), and a hit was chosen.
  std::function<void()> onSearchStarted;
  std::function<void(const BookSearch::Hit&)> onHitChosen;

  // Shows the page; a fresh one has an empty entry and no hits. The entry asks for the keyboard.
  void show(bool fresh);
  void hide() { mVisible = false; }
  bool visible() const { return mVisible; }

  std::string& query() { return mQuery; }
  // Searches for the entry's text (trimmed); nothing happens for an empty one.
  void submit();
  // Up, Down and Enter: taken as the page's GUI events, in their order with the text typed (an input
  // method's last characters and the Enter after them may come in one frame).
  void handleKey(KeyCode key);
  // One budget's work of the search; true when there is none left.
  bool stepSearch(std::chrono::steady_clock::time_point deadline);
  const BookSearch* search() const { return mSearch.get(); }
  // The hit rows: the hits kept, in book order.
  int rowCount() const;
  int selected() const { return mSelected; }
  // Selects a row, scrolling it into view.
  void select(int row);
  void choose(int row);
  // The line above the list.
  std::string summary() const;
  // A row's texts as drawn (built when first shown).
  const BookSearch::Context& rowContext(int row);

  void draw();

  Rect mEntryRect;
  Rect mSearchButtonRect;
  Rect mSummaryRect;
  Rect mListRect;
  RowList mList;  // the hits, 112 design units a row

 private:
  void drawList();
  void drawRow(int row, const Rect& r);
  // Renders the characters of a row not drawn before into the glyph cache; a row is drawn only once they
  // are, a budget's worth of rows a frame, so that the first showing of many new characters (the hits of a
  // new search) takes several frames of a few milliseconds rather than one long one.
  void prepareRow(int row);
  // Half of it in a frame in which the search has spent its own budget.
  static constexpr std::chrono::microseconds kPrepareBudget{2000};
  uint64_t mSteppedFrame = 0;

  bool mVisible = false;
  std::string mQuery;
  std::unique_ptr<BookSearch> mSearch;
  SearchFolding mFolding;
  bool mFoldingLoaded = false;
  int mSelected = -1;
  std::unordered_map<int, BookSearch::Context> mContexts;
  std::unordered_set<int> mPreparedRows;
  TextStyle mEntryStyle;
  TextStyle mSummaryStyle;
  TextStyle mTitleStyle;
  TextStyle mTextStyle;
  Image mRowBackground;
  Image mSearchIcon;
};

}  // namespace lantai
