#pragma once
// The bookshelf: the reading list (packaged books and the downloaded books in the reading history) and
// the downloadable list from the book server, both ordered by the reading history and filtered by the
// category selection. A tap on a cover opens the book or downloads it; the bar switches lists, opens the
// filter page and resumes the last book.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Types.h"
#include "library/BookInfoItem.h"
#include "library/BookListMode.h"
#include "library/CoverCache.h"
#include "platform/FrameTask.h"
#include "platform/Runtime.h"
#include "platform/TextStyle.h"
#include "state/BookExistMode.h"
#include "ui/Momentum.h"

namespace lantai {

class AsyncOperation;
class FiltersPage;
class StoreBottomBar;

class BookList : public Controller {
 public:
  // A download's completion: a message on failure, none on success.
  using DownloadDone = std::function<void(const std::optional<std::string>&)>;

  BookList();
  ~BookList() override;

  void start() override;
  void onScreenResized() override;

  void showInternalList();
  void showExternalList();
  FrameTask buildReadedBookList(std::function<void()> done);
  void resortByReadTime();
  void rebuildItemsByFilters();
  void onBookItemPressed(int i);
  // False when there is no book to resume.
  bool resumeRead();
  void onBarButtonClicked(const std::string& str);
  // For every GUI event while the shelf is shown.
  void draw();
  void nextScene();
  FrameTask loadSceneImpl();

  // Entries from the packaged list, from a book's archive and from the catalogue.
  void buildInternalBookList();
  void buildBookItem(BookInfoItem& item);
  void buildExBookItems();
  static BookExistMode checkBookExistMode(const BookInfoItem& item, const std::string& md5);

  // Downloads from the book server.
  FrameTask GetExternalBooks(DownloadDone done);
  FrameTask GetExternalBook(BookInfoItemPtr item, DownloadDone done);

  // Removes what an interrupted download or catalogue unpack left under the books folder (*.tmp-*).
  static void removeUnfinishedDownloads();

  // The book server's base address (setting "bookServerUrl") without a trailing "/"; empty when unset.
  static std::string bookServerUrl();

  // Read access for tests and the host.
  BookListMode listMode() const { return mListMode; }
  bool externalBookDownloading() const { return mExternalBookDownloading; }
  // The reading list is still being built (its first rows may be shown already).
  bool listBuilding() const { return mListBuilding; }
  float indexOffsetY() const { return mIndexOffsetY; }
  const Rect& conentRect() const { return mConentRect; }
  const std::string& backgroundText() const { return mBackgroundText; }
  // The line above the bar as drawn: an import's progress while one runs, else backgroundText().
  std::string statusText() const;
  // A line for the user above the bar (a file dropped on the window that could not be imported).
  void showStatus(const std::string& text) { mBackgroundText = text; }
  StoreBottomBar* bottomBar() const { return mBottomBar.get(); }
  FiltersPage* filtersPage() const { return mFiltersPage.get(); }
  const std::shared_ptr<AsyncOperation>& loadingTask() const { return mLoadingTask; }
  const std::vector<std::string>& allFilters() const { return mAllFilters; }
  const std::vector<BookInfoItemPtr>& allBookItems() const { return mAllBookItems; }
  const std::vector<BookInfoItemPtr>& currentBookItems() const { return mCurrentBookItems; }
  const std::vector<BookInfoItemPtr>& readedBookItems() const { return mReadedBookItems; }
  const std::vector<BookInfoItemPtr>& internalBookItems() const { return mInternalBookItems; }
  const CoverCache& coverCache() const { return mCovers; }
  // The shown rows [first, last) that reach into the content area, widened by `beyond` rows either side.
  std::pair<size_t, size_t> rowsInView(size_t beyond = 0) const;

  // Building the reading list takes up to this much of a frame (at least one entry a frame: tests set 0
  // for exactly one); the rows are shown once they fill the screen and kRowsBeyondScreen more.
  static constexpr std::chrono::microseconds kDefaultBuildFrameBudget{6000};
  static inline std::chrono::microseconds buildFrameBudget = kDefaultBuildFrameBudget;
  static constexpr size_t kRowsBeyondScreen = 2;
  static constexpr std::chrono::milliseconds kRowsJoinEvery{250};
  // Covers that come into view are decoded up to this much of a frame (one at least).
  static constexpr std::chrono::milliseconds kCoverFrameBudget{3};

  // The control that brings a novel in ("import a novel"), above the list at the top right, in pixels.
  static Rect importRect();

  static constexpr float mIndexHeight = 0.45f;
  static constexpr float mIndexSplitBarHeight = 0.05f;
  static constexpr float mIndexSpacing = 0.5f;

 private:
  void onReadedBookListBuilt();
  void onExternalBooksDownloaded(const std::optional<std::string>& e);
  void drawBackground();
  void drawBookItems();
  void drawImportControl();
  BookInfoItemPtr newEntry();
  // The entry of a downloaded book of the history whose archive is on the device and readable, or none.
  BookInfoItemPtr downloadedHistoryEntry(const std::string& id);
  // Adds a category to the category list; one never met before is selected too (a category the user
  // deselected stays deselected).
  void addFilter(const std::string& category);
  // An empty selection becomes the whole category list.
  void followFiltersIfEmpty();
  void openBook(const BookInfoItemPtr& item);
  // What a row's height and spacing are fractions of (pixels).
  float rowUnit() const;
  // mCurrentBookItems from mAllBookItems by the category selection, each at its row, scrolled to offset.
  void placeRows(float offset);
  // Rows that fit on the content area at once (a part of one counted whole).
  size_t rowsOnScreen() const;
  // Shows the reading-list entries built so far in their order (the first time: the rows appear).
  void showRowsSoFar();
  // Covers of the rows in view and a few beyond, decoded until the time given.
  void loadCoversOnScreen(std::chrono::steady_clock::time_point until);

  BookListMode mListMode = BookListMode::Internal;
  bool mMouseDown = false;
  bool mExternalBookDownloading = false;
  bool mListBuilding = false;
  float mIndexOffsetY = 0;
  Rect mConentRect;
  float mRowUnit = 0;
  std::string mBackgroundText;
  TextStyle mLoadingStyle;
  TextStyle mSplitBarStyle;
  TextStyle mBackgroundTextStyle;
  std::unique_ptr<StoreBottomBar> mBottomBar;
  std::shared_ptr<AsyncOperation> mLoadingTask;
  std::vector<std::string> mAllFilters;
  std::vector<BookInfoItemPtr> mAllBookItems;
  std::vector<BookInfoItemPtr> mCurrentBookItems;
  std::vector<BookInfoItemPtr> mReadedBookItems;
  std::vector<BookInfoItemPtr> mInternalBookItems;
  std::unique_ptr<FiltersPage> mFiltersPage;
  Momentum mMomentum;                      // the glide of the list after a flick
  std::vector<std::string> mCatalogueIds;  // book ids in the order of the last catalogue's file table
  CoverCache mCovers;
};

}  // namespace lantai
