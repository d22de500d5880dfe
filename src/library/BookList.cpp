#include "library/BookList.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "base/Format.h"
#include "base/Log.h"
#include "library/BookImports.h"
#include "library/FiltersPage.h"
#include "library/StoreBottomBar.h"
#include "platform/FileDrop.h"
#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "platform/ResourceStore.h"
#include "platform/ScreenSwitch.h"
#include "shell/AdmobHandler.h"
#include "shell/BookStore.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai {

namespace {

void showWinBanner() {
  if (AdmobHandler::Instance) AdmobHandler::Instance->ShowWinBannerAd();
}
void hideWinBanner() {
  if (AdmobHandler::Instance) AdmobHandler::Instance->HideWinBannerAd();
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

BookList::BookList() = default;

BookList::~BookList() {
  // The open book's entry outlives the shelf (StaticData::bookItem): it must not call back into it.
  for (const auto* list : {&mAllBookItems, &mCurrentBookItems, &mReadedBookItems, &mInternalBookItems})
    for (const auto& e : *list) e->onBookItemPressed = nullptr;
}

void BookList::start() {
  mConentRect =
      Rector::scaleRect(0, 64, Rector::developWidth - 40, Rector::developHeight - 220, GUIAlign::Top);
  mRowUnit = rowUnit();

  mBottomBar = std::make_unique<StoreBottomBar>();
  mBottomBar->setVisible(true);
  mBottomBar->onBarButtonClicked = [this](const std::string& s) { onBarButtonClicked(s); };

  mLoadingStyle.font = BookStore::defaultFont;
  mLoadingStyle.normal.textColor = Color::white();
  mLoadingStyle.hover.textColor = Color::white();
  mLoadingStyle.alignment = TextAnchor::MiddleRight;

  mBackgroundTextStyle.normal.textColor = Color::white();
  mBackgroundTextStyle.alignment = TextAnchor::MiddleCenter;
  mBackgroundTextStyle.fontSize = Rector::fontSize(40);

  mSplitBarStyle.border = RectOffset{2, 2, 2, 2};
  const Image splitBar = UIStyles::UITexture("split_bar");
  mSplitBarStyle.normal.background = splitBar;
  mSplitBarStyle.hover.background = splitBar;

  buildInternalBookList();
  showInternalList();

  mFiltersPage = std::make_unique<FiltersPage>(mAllFilters);
}

float BookList::rowUnit() const {
  // Rows are sized by the list's width as the design's shape has it; a screen much wider than that (a
  // phone turned) sizes them by the list's height instead, so more than one row shows.
  return std::min(mConentRect.width,
                  mConentRect.height * (Rector::developWidth - 40) / (Rector::developHeight - 220));
}

void BookList::onScreenResized() {
  Rector::calcScale();
  const float unitBefore = mRowUnit;
  mConentRect =
      Rector::scaleRect(0, 64, Rector::developWidth - 40, Rector::developHeight - 220, GUIAlign::Top);
  mRowUnit = rowUnit();
  mBackgroundTextStyle.fontSize = Rector::fontSize(40);
  if (mBottomBar) mBottomBar->relayout();
  // The rows at the new size, the list scrolled to the same row.
  mMomentum.stop();
  placeRows(unitBefore > 0 ? mIndexOffsetY * mRowUnit / unitBefore : 0);
  if (mFiltersPage) {
    const bool shown = mFiltersPage->visible();
    mFiltersPage = std::make_unique<FiltersPage>(mAllFilters);
    if (shown) mFiltersPage->showFiltersPage();
  }
}

BookInfoItemPtr BookList::newEntry() {
  auto item = std::make_shared<BookInfoItem>();
  item->onBookItemPressed = [this](int i) { onBookItemPressed(i); };
  return item;
}

BookInfoItemPtr BookList::downloadedHistoryEntry(const std::string& id) {
  const std::string path = StaticData::booksTpPath + "/" + id + ".pw";
  if (StaticData::isInternalBook(id) || !StaticData::isSafeBookId(id) || !files::isFile(path)) return nullptr;
  auto item = newEntry();
  item->index = 0;
  item->id = id;
  item->pwPath = path;
  item->existMode = BookExistMode::Downloaded;
  try {
    buildBookItem(*item);
  } catch (const std::exception& e) {
    // One unreadable archive must not keep the whole list from being built.
    Log::error("book {0} skipped: {1}", id, e.what());
    return nullptr;
  }
  return item;
}

void BookList::addFilter(const std::string& category) {
  // A book without a category gets no filter row; it is shown whatever the selection.
  if (category.empty() || contains(mAllFilters, category)) return;
  mAllFilters.push_back(category);
  // Met for the first time, on any shelf of any run: selected, until the user deselects it.
  if (contains(StaticData::knownFilters, category)) return;
  StaticData::knownFilters.push_back(category);
  if (!contains(StaticData::filters, category)) StaticData::filters.push_back(category);
}

void BookList::followFiltersIfEmpty() {
  // Nothing selected at all: every category is shown.
  if (StaticData::filters.empty()) StaticData::filters = mAllFilters;
}

void BookList::showInternalList() {
  mListMode = BookListMode::Internal;
  mBackgroundText = StaticData::localString("downloading");
  showWinBanner();
  startTask(buildReadedBookList([this] { onReadedBookListBuilt(); }), "buildReadedBookList");
}

FrameTask BookList::buildReadedBookList(std::function<void()> done) {
  mReadedBookItems.clear();
  mExternalBookDownloading = true;
  mListBuilding = true;
  // The history as it is now (later growth is not seen), most recent first: the order of the rows, so the
  // first entries built fill the first screen. They are shown as soon as they fill it; the rest follow
  // within a budget a frame, the status line up until the list is whole.
  const std::vector<std::string> history(StaticData::readedBooks.rbegin(), StaticData::readedBooks.rend());
  auto frameStart = std::chrono::steady_clock::now();
  size_t shown = 0;  // entries on the rows shown
  auto shownAt = frameStart;
  for (const std::string& id : history) {
    if (BookInfoItemPtr item = downloadedHistoryEntry(id)) {
      mReadedBookItems.push_back(item);
      addFilter(item->catalog);
    }
    if (mExternalBookDownloading && mListMode == BookListMode::Internal &&
        mReadedBookItems.size() >= rowsOnScreen() + kRowsBeyondScreen) {
      showRowsSoFar();
      shown = mReadedBookItems.size();
    }
    if (std::chrono::steady_clock::now() - frameStart < buildFrameBudget) continue;
    // What was built joins the rows a few times a second (placing them sorts the whole list).
    if (!mExternalBookDownloading && mListMode == BookListMode::Internal && shown < mReadedBookItems.size() &&
        std::chrono::steady_clock::now() - shownAt >= kRowsJoinEvery) {
      showRowsSoFar();
      shown = mReadedBookItems.size();
      shownAt = std::chrono::steady_clock::now();
    }
    co_await nextFrame();
    frameStart = std::chrono::steady_clock::now();
  }
  mListBuilding = false;
  done();
}

size_t BookList::rowsOnScreen() const {
  const float pitch = mIndexSpacing * mRowUnit;
  return pitch > 0 ? static_cast<size_t>(std::ceil(mConentRect.height / pitch)) + 1 : 1;
}

void BookList::showRowsSoFar() {
  // The rows built so far, in their final order, the scroll position kept.
  const float offset = mIndexOffsetY;
  const bool first = mExternalBookDownloading;
  mExternalBookDownloading = false;
  resortByReadTime();
  placeRows(first ? 0 : offset);
  if (first) Log::info("shelf: first {0} rows shown", mCurrentBookItems.size());
}

void BookList::onReadedBookListBuilt() {
  // A build that ends after the user switched to the downloadable list must not replace that list (nor
  // show its rows while the catalogue is still on its way).
  if (mListMode != BookListMode::Internal) return;
  showRowsSoFar();
  Log::info("shelf: {0} books listed", mCurrentBookItems.size());
  hideWinBanner();
  mBackgroundText.clear();
}

void BookList::resortByReadTime() {
  // History books first, then the packaged ones; an id on both lists keeps the history's entry in the
  // first one's place.
  std::vector<BookInfoItemPtr> ordered;
  std::unordered_map<std::string, size_t> at;
  auto put = [&](const BookInfoItemPtr& e) {
    const auto [it, fresh] = at.try_emplace(e->id, ordered.size());
    if (fresh)
      ordered.push_back(e);
    else
      ordered[it->second] = e;
  };
  for (const auto& e : mReadedBookItems) put(e);
  for (const auto& e : mInternalBookItems) put(e);

  followFiltersIfEmpty();

  // Books of the history by their last reading, most recent first, ahead of the others in their order
  // (as moving each history id to the front in turn leaves them). Ranks are looked up: a history of
  // thousands of books sorts in n log n.
  std::unordered_map<std::string, size_t> lastRead;
  for (size_t i = 0; i < StaticData::readedBooks.size(); ++i) lastRead[StaticData::readedBooks[i]] = i + 1;
  auto rank = [&lastRead](const BookInfoItemPtr& e) {
    const auto it = lastRead.find(e->id);
    return it == lastRead.end() ? size_t{0} : it->second;
  };
  std::stable_sort(ordered.begin(), ordered.end(),
                   [&](const BookInfoItemPtr& a, const BookInfoItemPtr& b) { return rank(a) > rank(b); });
  mAllBookItems = std::move(ordered);
}

void BookList::rebuildItemsByFilters() {
  mMouseDown = false;
  mMomentum.stop();
  placeRows(0);
}

void BookList::placeRows(float offset) {
  mCurrentBookItems.clear();
  const float cw = mConentRect.width;
  const float unit = mRowUnit;
  int k = 0;
  for (const auto& e : mAllBookItems) {
    if (!e->catalog.empty() && !contains(StaticData::filters, e->catalog)) continue;
    e->index = k;
    e->rect = Rect{0, static_cast<float>(k) * mIndexSpacing * unit, cw, mIndexHeight * unit};
    mCurrentBookItems.push_back(e);
    ++k;
  }
  // Kept where the rows still reach it, else the nearest offset that shows rows.
  const float total = mIndexSpacing * unit * static_cast<float>(k);
  mIndexOffsetY = std::clamp(offset, std::min(0.0f, mConentRect.height - total), 0.0f);
  // The first screen of a list shows with its covers.
  loadCoversOnScreen(std::chrono::steady_clock::time_point::max());
}

void BookList::openBook(const BookInfoItemPtr& item) {
  StaticData::bookItem = item;
  StaticData::bookName = item->id;
  StaticData::loadBookConfig();
  StaticData::loadBookChapterIndexs();
  BookStore::pageIndex = StaticData::pageIndex;
  BookStore::chapterIndex = StaticData::chapterIndex;
  BookStore::charOffset = StaticData::charOffset;
}

void BookList::onBookItemPressed(int i) {
  if (i < 0 || static_cast<size_t>(i) >= mCurrentBookItems.size()) return;
  BookInfoItemPtr e = mCurrentBookItems[static_cast<size_t>(i)];
  switch (e->existMode) {
    case BookExistMode::Internal:
    case BookExistMode::Downloaded:
      StaticData::lastBook = e->id;
      openBook(e);
      startTask(loadSceneImpl(), "loadSceneImpl");
      break;
    case BookExistMode::Downloading:
      break;
    case BookExistMode::None:
    case BookExistMode::OutDated:
      mBackgroundText.clear();
      startTask(GetExternalBook(e,
                                [this](const std::optional<std::string>& msg) {
                                  if (!msg || msg->empty()) return;
                                  Log::info("{0}", *msg);
                                  // The user learns of a failed download as of a failed catalogue.
                                  mBackgroundText = StaticData::localString("downloadfailedretry");
                                }),
                "GetExternalBook");
      break;
  }
}

bool BookList::resumeRead() {
  BookInfoItemPtr candidate = mInternalBookItems.empty() ? nullptr : mInternalBookItems.front();
  bool found = false;
  for (const auto* list : {&mInternalBookItems, &mReadedBookItems}) {
    for (const auto& e : *list) {
      if (e->id == StaticData::lastBook) {
        candidate = e;
        found = true;
        break;
      }
    }
    if (found) break;
  }
  // The reading list may still be on its way: the last book read is known from the history already.
  if (!found)
    if (BookInfoItemPtr item = downloadedHistoryEntry(StaticData::lastBook)) candidate = item;
  if (!candidate) {
    Log::error("no book to resume");
    return false;
  }
  openBook(candidate);
  return true;
}

void BookList::onBarButtonClicked(const std::string& str) {
  if (str == "home") {
    mFiltersPage->hideFiltersPage();
    if (mListMode == BookListMode::External)
      showInternalList();
    else
      showExternalList();
  } else if (str == "catalog") {
    mFiltersPage->showFiltersPage();
    rebuildItemsByFilters();
    if (!mFiltersPage->visible()) StaticData::saveConfig();
  } else if (str == "resume") {
    if (resumeRead()) startTask(loadSceneImpl(), "loadSceneImpl");
  }
}

void BookList::showExternalList() {
  mListMode = BookListMode::External;
  mBackgroundText = StaticData::localString("downloading");
  showWinBanner();
  startTask(GetExternalBooks([this](const std::optional<std::string>& e) { onExternalBooksDownloaded(e); }),
            "GetExternalBooks");
}

void BookList::onExternalBooksDownloaded(const std::optional<std::string>& e) {
  // Back on the reading list meanwhile: that list's own build clears the busy flag.
  if (mListMode != BookListMode::External) return;
  mExternalBookDownloading = false;
  if (e) {
    Log::info("{0}", *e);
    mBackgroundText = StaticData::localString("downloadfailedretry");
    return;
  }
  buildExBookItems();
  rebuildItemsByFilters();
  hideWinBanner();
  mBackgroundText.clear();
}

void BookList::nextScene() {
  startTask(loadSceneImpl(), "loadSceneImpl");
}

FrameTask BookList::loadSceneImpl() {
  co_await seconds(0.2f);
  co_await ResourceStore::unloadUnused();
  std::shared_ptr<ScreenSwitch> op = ScreenSwitch::load("Book");
  mLoadingTask = op;
  co_await op;
}

void BookList::draw() {
  if (mLoadingTask) {
    const int percent = static_cast<int>(mLoadingTask->progress() * 100);
    ImmediateGui::label(Rector::scaleRect(-40, -30, 480, 32, GUIAlign::RightBottom),
                        format("{0} LOADING...", percent), mLoadingStyle);
    return;
  }
  drawBackground();
  if (!mExternalBookDownloading) drawBookItems();
  if (mListMode == BookListMode::Internal && !(mFiltersPage && mFiltersPage->visible())) drawImportControl();
  if (mFiltersPage && mFiltersPage->visible()) mFiltersPage->drawIndexs();
}

Rect BookList::importRect() {
  return Rector::scaleRect(-20, 6, 300, 52, GUIAlign::RightTop);
}

void BookList::drawImportControl() {
  TextStyle style;
  style.font = BookStore::defaultFont;
  style.fontSize = Rector::fontSize(30);
  style.alignment = TextAnchor::MiddleRight;
  style.normal.textColor = UIStyles::scheme.txtColor;
  style.hover.textColor = UIStyles::scheme.selecedColor;
  if (!ImmediateGui::button(importRect(), StaticData::localString("importnovel"), style)) return;
  // A phone cannot drop a file: where the host has a file chooser, the control opens it; elsewhere it
  // says how novels come in.
  if (FileDrop::canChoose())
    FileDrop::choose();
  else
    mBackgroundText = StaticData::localString("importhint");
}

void BookList::drawBackground() {
  const Scheme& scheme = UIStyles::scheme;
  ImmediateGui::color() = scheme.bkColor;
  ImmediateGui::drawTexture(Rector::screenRect(),
                            scheme.bkTexture ? scheme.bkTexture : ImmediateGui::whiteTexture());

  ImmediateGui::color() = scheme.bkColor + Color::grey() * 0.2f;
  const auto sw = static_cast<float>(Runtime::screenWidth());
  const auto sh = static_cast<float>(Runtime::screenHeight());
  ImmediateGui::drawTexture(Rector::scaleRect(0, 320, sw, sh, GUIAlign::Center), UIStyles::texMask,
                            ScaleMode::ScaleToFit);

  ImmediateGui::color() = Color::white();
  ImmediateGui::color() = scheme.txtColor;
  const Rect& bar = mBottomBar->rect();
  ImmediateGui::label(Rector::rect(0, 0, bar.width, bar.height, bar, GUIAlign::Bottom, GUIAlign::Top),
                      statusText(), mBackgroundTextStyle);

  ImmediateGui::color() = Color::white();
  mBottomBar->draw();
}

std::string BookList::statusText() const {
  std::string importing = BookImports::statusLine();
  return importing.empty() ? mBackgroundText : importing;
}

void BookList::drawBookItems() {
  const GuiEvent& ev = GuiEvent::current();
  const float cw = mConentRect.width;
  const float ch = mConentRect.height;
  const float total = mIndexSpacing * mRowUnit * static_cast<float>(mCurrentBookItems.size());
  const bool fits = ch >= total;
  const bool filtersShown = mFiltersPage && mFiltersPage->visible();
  if (fits) mIndexOffsetY = 0;

  auto scrollBy = [&](float d) {
    mIndexOffsetY += d;
    if (!fits) {
      if (mIndexOffsetY >= 0) mIndexOffsetY = 0;
      if (mIndexOffsetY <= ch - total) mIndexOffsetY = ch - total;
    }
  };
  if (ev.type == EventType::MouseDrag && !filtersShown) {
    mMouseDown = false;
    const float before = mIndexOffsetY;
    scrollBy(-ev.delta.y);
    mMomentum.track(mIndexOffsetY - before, Runtime::time());
    return;
  }

  bool drawRows = false;
  if (ev.type == EventType::Repaint) {
    // Once a frame: the glide after a flick, stopped where the list ends.
    if (mMomentum.moving()) {
      const float before = mIndexOffsetY;
      const float glide = mMomentum.step(Runtime::deltaTime(), Runtime::time());
      scrollBy(glide);
      if (glide != 0 && mIndexOffsetY == before) mMomentum.stop();
    }
    drawRows = true;
  } else if (ev.type == EventType::MouseDown && !mMouseDown && !filtersShown) {
    mMouseDown = true;
    // A press on a gliding list only stops it: no cover takes it.
    drawRows = !mMomentum.moving();
    mMomentum.stop();
  } else if (ev.type == EventType::MouseUp && !filtersShown) {
    mMouseDown = false;
    if (ImmediateGui::pressIsDrag()) mMomentum.release(Runtime::time());
    drawRows = true;
  }
  if (!drawRows) return;

  if (ev.type == EventType::Repaint) loadCoversOnScreen(std::chrono::steady_clock::now() + kCoverFrameBudget);
  // A cover's callback may start a download or a switch; the rows drawn are those of this event. Only the
  // rows that reach into the content area are laid out and drawn, each with ids of its own.
  const auto [first, last] = rowsInView();
  const std::vector<BookInfoItemPtr> rows(mCurrentBookItems.begin() + static_cast<std::ptrdiff_t>(first),
                                          mCurrentBookItems.begin() + static_cast<std::ptrdiff_t>(last));
  ImmediateGui::beginGroup(mConentRect);
  for (const auto& e : rows) {
    ImmediateGui::pushId(std::hash<std::string>{}(e->id));
    e->draw(mIndexOffsetY);
    ImmediateGui::popId();
    ImmediateGui::color() = UIStyles::scheme.frontColor;
    ImmediateGui::box(Rector::rect(0, mIndexOffsetY, 0.95f * cw, mIndexSplitBarHeight * mRowUnit, e->rect,
                                   GUIAlign::Top, GUIAlign::Bottom),
                      "", mSplitBarStyle);
    ImmediateGui::color() = Color::white();
  }
  ImmediateGui::endGroup();
}

std::pair<size_t, size_t> BookList::rowsInView(size_t beyond) const {
  // Rows stand at a fixed pitch from the top of the content area (rebuildItemsByFilters).
  const size_t n = mCurrentBookItems.size();
  const float pitch = mIndexSpacing * mRowUnit;
  if (n == 0 || !(pitch > 0)) return {0, n};
  const float top = -mIndexOffsetY;
  const float bottom = top + mConentRect.height;
  auto clampRow = [n](float v) { return static_cast<size_t>(std::clamp(v, 0.0f, static_cast<float>(n))); };
  // The separator under a row reaches down to the next one.
  size_t first = clampRow(std::floor(top / pitch));
  size_t last = clampRow(std::ceil(bottom / pitch));
  first = first > beyond ? first - beyond : 0;
  last = std::min(n, last + beyond);
  return {first, last};
}

void BookList::loadCoversOnScreen(std::chrono::steady_clock::time_point until) {
  // The rows on screen first, then a few either side, so scrolling finds them ready.
  const auto [first, last] = rowsInView();
  const auto [before, after] = rowsInView(kRowsBeyondScreen);
  std::vector<BookInfoItemPtr> wanted(mCurrentBookItems.begin() + static_cast<std::ptrdiff_t>(first),
                                      mCurrentBookItems.begin() + static_cast<std::ptrdiff_t>(last));
  for (size_t i = last; i < after; ++i) wanted.push_back(mCurrentBookItems[i]);
  for (size_t i = first; i-- > before;) wanted.push_back(mCurrentBookItems[i]);
  if (!mCurrentBookItems.empty()) {
    const float h = mCurrentBookItems.front()->rect.height;
    mCovers.setDrawSize(static_cast<int>(std::ceil(h * 80 / 128)), static_cast<int>(std::ceil(h)));
  }
  mCovers.want(wanted, until);
}

}  // namespace lantai
