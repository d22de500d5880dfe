// The reading screen's tools: search in the book (its page, the task that steps it, the hit opened and
// marked on its page, the way back to the list), bookmarks (adding one, the mark on a page that holds one,
// the chapter index's list) and the place in the whole book (the bar's percent and book-wide slider, the
// chapter index's percents).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>

#include "base/Log.h"
#include "base/Utf.h"
#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "reader/AllPages.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai {

namespace {

constexpr int kLabelChars = 40;               // of a bookmark's label: a line of the page
constexpr int kPlaceTitleChars = 16;          // of a chapter title beside a percent
constexpr float kMarkAlpha = 0.35f;           // the hit's mark over the text
const char* const kSeparator = " \xC2\xB7 ";  // " · "

// Steps one character at a time with utf::next, so the cut never falls inside a multi-byte
// character. The ellipsis comes on top of n and is added only when text is left over: with n = 16,
// a title of 16 characters comes back unchanged, and one of 17 becomes 16 characters and the
// ellipsis.
std::string firstChars(std::string_view s, int n) {
  size_t cut = 0;
  for (int i = 0; i < n && cut < s.size(); ++i) utf::next(s, cut);
  return cut < s.size() ? std::string(s.substr(0, cut)) + "\xE2\x80\xA6" : std::string(s);
}

// Gives local time, or an empty string when the conversion or the formatting fails. strftime
// returns 0 when the result does not fit and then leaves the buffer unspecified, so buf is read
// only on a non-zero result.
std::string timeText(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  char buf[32];
  return std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local) ? std::string(buf) : std::string();
}

// Taken from the system clock and not the steady one, because timeText later turns the value into
// a calendar date.
int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Wires the search page, the bottom bar and the chapter index to this object. The callbacks
// capture this, so none of them may be called once it is gone.
void AllPages::initTools() {
  mSearchPage = std::make_unique<SearchPage>();
  mSearchPage->chapterCount = std::max(StaticData::chapterCount, 0);
  // A chapter not read yet has no text: the search waits there while the rest of the book is read.
  mSearchPage->chapterText = [this](int i) -> BookSearch::TextRef {
    return chapterRead(i) ? &mChapters[static_cast<size_t>(i)].content : nullptr;
  };
  // Unlike the text, a title is handed over whether or not its chapter has been read; only the
  // range is checked.
  mSearchPage->chapterTitle = [this](int i) -> BookSearch::TextRef {
    return i >= 0 && i < static_cast<int>(mChapters.size()) ? &mChapters[static_cast<size_t>(i)].title
                                                            : nullptr;
  };
  // The running task is stopped before another starts, so that two tasks never step the same
  // search. Forgetting the hit also takes away its mark and the way back to the results, both of
  // which depend on mSearchHit.
  mSearchPage->onSearchStarted = [this] {
    if (mSearchTask) tasks().stop(mSearchTask);
    mSearchHit.reset();
    mSearchTask = startTask(searchTask(), "search");
  };
  mSearchPage->onHitChosen = [this](const BookSearch::Hit& hit) { openSearchHit(hit); };
  mBottomBar->bookPointText = [this](float p) { return bookPointText(p); };
  mBottomBar->onBookPointChosen = [this](float p) { openBookPoint(p); };
  // A row number is an index into StaticData::bookmarks, which holds because prepareIndexesPage
  // builds the rows in the list's order.
  mIndexesPage->onBookmarkClicked = [this](int row) {
    if (row >= 0 && row < static_cast<int>(StaticData::bookmarks.size()))
      openBookmark(StaticData::bookmarks[static_cast<size_t>(row)]);
  };
  // Only a negative row is turned away here, before the cast would make it a huge index;
  // removeBookmark checks the upper end.
  mIndexesPage->onBookmarkRemoved = [this](int row) {
    if (row >= 0) removeBookmark(static_cast<size_t>(row));
  };
  mBookmarkTex = UIStyles::UITexture("bookmark");
}

// The deadline is worked out anew on each pass, so the time spent between frames is not charged to
// the search. The task ends when stepSearch returns true.
FrameTask AllPages::searchTask() {
  // A budget a frame, so that drawing keeps its frame however long the book.
  while (!mSearchPage->stepSearch(std::chrono::steady_clock::now() + kSearchFrameBudget))
    co_await nextFrame();
}

// Returns true when the tools have used the input, so that the caller can leave it alone. The
// search page is asked first: while it is visible, the shortcuts below do nothing.
bool AllPages::toolsInput() {
  if (mSearchPage->visible()) {
    // Its other keys are its GUI events.
    if (Input::getKeyDown(KeyCode::Escape)) mSearchPage->hide();
    return true;  // the page under it takes nothing
  }
  if (Input::getKeyDown(KeyCode::CtrlF)) {
    openSearch(true);
    return true;
  }
  if (Input::getKeyDown(KeyCode::CtrlD)) {
    addBookmark();
    return true;
  }
  // Escape leads back to the results only while the way back is on show; otherwise it falls
  // through to the caller with false.
  if (backToResultsShown()) {
    if (Input::getKeyDown(KeyCode::Escape)) {
      openSearch(false);
      return true;
    }
    // The way back is a button of its own: a press on it toggles no bar.
    if (Input::getMouseButtonDown(0) &&
        Rector::rectContainsTouchPosition(backToResultsRect(), Input::mousePosition()))
      return true;
  }
  return false;
}

bool AllPages::toolsButton(const std::string& str) {
  if (str == "search") {
    openSearch(false);
    return true;
  }
  if (str == "bookmark") {
    addBookmark();
    return true;
  }
  return false;
}

// The other overlays are put away before the search page is shown. backToResultsShown also counts
// on this, as it answers false while any of them is up.
void AllPages::openSearch(bool fresh) {
  hideMoreMenu();
  mIndexesPage->hide();
  if (mBottomBar->visible()) mBottomBar->setVisible(false);
  mSearchPage->show(fresh);
}

// Where a hit lies in its chapter's text: a hit in the title is the chapter's beginning.
size_t AllPages::hitTextOffset(const BookSearch::Hit& hit) {
  // In a title hit byteBegin counts from the start of the title, so it would point at an unrelated
  // place in the chapter's text.
  return hit.inTitle ? 0 : static_cast<size_t>(std::max(hit.byteBegin, 0));
}

// The hit stays in mSearchHit after the page is left, until another search starts or another hit
// is chosen. Turning back to its page therefore brings back the mark and the button.
void AllPages::openSearchHit(const BookSearch::Hit& hit) {
  mSearchPage->hide();
  mSearchHit = hit;
  openPlace(hit.chapter, hitTextOffset(hit), true);
}

// Opens the page that holds a byte offset of a chapter's text. With pages starting at bytes 0, 900
// and 1800, offset 1000 gives page index 1. A chapter number out of range is clamped to the
// nearest chapter, and onPageIndexChanged comes last, when both indexes are set.
void AllPages::openPlace(int chapter, size_t byteOffset, bool hideBar) {
  if (mChapters.empty()) return;
  chapter = std::clamp(chapter, 0, static_cast<int>(mChapters.size()) - 1);
  startTurnPageEfx(TurnPageEfxState::Next);
  mChapterIndex = chapter;
  // Must come before the page lookup: the pages of a dirty chapter belong to an earlier layout,
  // and the offset would be looked up among the wrong page starts.
  if (mChapters[static_cast<size_t>(chapter)].dirty) rebuildOneChapter(chapter);
  mPageIndex = Paginator::pageOfByteOffset(mChapters[static_cast<size_t>(chapter)].pages, byteOffset);
  if (hideBar) mBottomBar->setVisible(false);
  mIndexesPage->hide();
  onPageIndexChanged();
}

bool AllPages::backToResultsShown() const {
  if (!mSearchHit || mSearchHit->chapter != mChapterIndex ||
      mChapterIndex >= static_cast<int>(mChapters.size()))
    return false;
  if (mBottomBar->visible() || mIndexesPage->visible() || mSearchPage->visible() || mShowingMoreMenu)
    return false;
  const Chapter& chp = mChapters[static_cast<size_t>(mChapterIndex)];
  // The page is found from the hit's byte offset each time and not remembered, so the answer stays
  // right after a new font size moves the hit to another page. Stale pages are not searched.
  return !chp.dirty && Paginator::pageOfByteOffset(chp.pages, hitTextOffset(*mSearchHit)) == mPageIndex;
}

// Shared by toolsInput and drawTools, so that the area where a press is held back is the area
// where the button is drawn.
Rect AllPages::backToResultsRect() const {
  return Rector::scaleRect(0, -24, 360, 64, GUIAlign::Bottom);
}

void AllPages::drawTools() {
  mSearchPage->draw();
  if (!backToResultsShown()) return;
  const Rect r = backToResultsRect();
  const Scheme& scheme = UIStyles::scheme;
  // Painting is done on the repaint event alone, but the button call below must run for the other
  // events too, since that is how it notices a click. It has no text of its own; the label is
  // drawn here.
  if (GuiEvent::current().type == EventType::Repaint) {
    ImmediateGui::color() = scheme.barColor;
    ImmediateGui::drawTexture(r, ImmediateGui::whiteTexture());
    ImmediateGui::color() = scheme.selecedColor;
    ImmediateGui::drawTexture({r.x, r.y, r.width, std::max(2.0f, 3 * Rector::yscale)},
                              ImmediateGui::whiteTexture());
    ImmediateGui::color() = Color::white();
    TextStyle s = mTitleStyle;
    s.fontSize = Rector::fontSize(26);
    s.alignment = TextAnchor::MiddleCenter;
    s.normal.textColor = scheme.txtColor;
    ImmediateGui::label(r, StaticData::localString("backtoresults"), s);
  }
  if (ImmediateGui::button(r, "", UIStyles::emptyStyle)) openSearch(false);
}

// Marks the part of the hit that lies on each line of the page. Byte ranges are half open: a hit
// at 354 to 366 over lines at 300 to 360 and 360 to 420 marks bytes 54 to 60 of the first and 0 to
// 6 of the second.
void AllPages::drawSearchHighlight(const Page& page) {
  if (!mSearchHit || mSearchHit->chapter != mChapterIndex || mSearchHit->inTitle) return;
  const std::string_view content = mChapters[static_cast<size_t>(mChapterIndex)].content;
  const size_t hitBegin = static_cast<size_t>(std::max(mSearchHit->byteBegin, 0));
  const size_t hitEnd = static_cast<size_t>(std::max(mSearchHit->byteEnd, 0));
  const bool columns = verticalText();
  Color mark = UIStyles::scheme.selecedColor;
  mark.a = kMarkAlpha;
  for (size_t i = 0; i < page.lines.size(); ++i) {
    const Line& line = page.lines[i];
    // Where the line's text lies in the chapter (a heading's line is its paragraph without the spaces).
    size_t begin = static_cast<size_t>(std::max(line.byteBegin, 0));
    // A heading's byteBegin is its paragraph's, so its text starts further on: after four
    // ideographic spaces of 3 bytes each, a heading at 500 is found at 512. begin must not be past
    // the end of the content, as compare throws there.
    if (content.compare(begin, line.str.size(), line.str) != 0) {
      const size_t found = content.find(line.str, begin);
      // A match more than 64 bytes on is taken for the same words in another passage, and the line
      // goes unmarked.
      if (found == std::string::npos || found > begin + 64) continue;
      begin = found;
    }
    const size_t end = begin + line.str.size();
    if (hitEnd <= begin || hitBegin >= end) continue;
    const size_t from = std::max(hitBegin, begin) - begin;
    const size_t to = std::min(hitEnd, end) - begin;

    // The characters' places along the line, as it is drawn (the typesetter's, a heading's centring
    // included).
    static std::vector<SetChar> placed;
    const float lineEnd = mPaginator.placeLine(line, placed);
    const int size = line.fontSize;
    float a0 = -1, a1 = 0;
    size_t index = 0;
    // k counts bytes and index counts characters, because the hit is given in bytes while placed
    // has an entry for each character.
    for (size_t k = 0; k < line.str.size() && index < placed.size(); ++index) {
      const size_t at = k;
      utf::next(line.str, k);
      if (at >= from && at < to) {
        if (a0 < 0) a0 = placed[index].at;
        // The mark runs to where the next character starts, so it also covers space spread between
        // characters. With characters at 0, 30 and 60, a hit on the second is marked from 30 to
        // 60.
        a1 = index + 1 < placed.size() ? placed[index + 1].at : lineEnd;
      }
    }
    if (a0 < 0) continue;
    const Rect r = lineRect(i);
    // A quarter more than the font size, 30 for size 24, but never more than the line's own
    // extent, and centred across the line. In columns the places along the line run down the page,
    // so they become y.
    const float band = std::min(static_cast<float>(size) * 1.25f, columns ? r.width : r.height);
    const Rect box = columns ? Rect{r.x + (r.width - band) / 2, r.y + a0, band, a1 - a0}
                             : Rect{r.x + a0, r.y + (r.height - band) / 2, a1 - a0, band};
    ImmediateGui::color() = mark;
    ImmediateGui::drawTexture(box, ImmediateGui::whiteTexture());
    ImmediateGui::color() = Color::white();
  }
}

// The half-open range of code points on the page, counted from the chapter's start. It is empty,
// {0, 0}, when there is no chapter or no pages, so no bookmark matches it.
std::pair<int64_t, int64_t> AllPages::shownCodePointRange() const {
  if (mChapterIndex < 0 || mChapterIndex >= static_cast<int>(mChapters.size())) return {0, 0};
  const Chapter& chp = mChapters[static_cast<size_t>(mChapterIndex)];
  if (chp.pages.empty()) return {0, 0};
  const size_t begin = Paginator::pageByteBegin(chp.pages, mPageIndex);
  const int64_t first = BookProgress::codePoints(chp.content, begin);
  // The last page runs to the end of the chapter and beyond: a place past the end is on it.
  if (mPageIndex + 1 >= static_cast<int>(chp.pages.size()))
    return {first, std::numeric_limits<int64_t>::max()};
  const size_t next = Paginator::pageByteBegin(chp.pages, mPageIndex + 1);
  // Only the bytes between the two page starts are counted for the end. For three-byte characters
  // with pages starting at bytes 1200 and 2400, first is 400 and the end 400 + 400 = 800.
  return {first, first + BookProgress::codePoints(std::string_view(chp.content).substr(begin), next - begin)};
}

// Brings the counts up to date on demand: they start again when the number of chapters changes,
// and until they are complete each call takes in the chapters read by then. Callers must check
// complete() before using a percent or a place.
BookProgress& AllPages::progress() const {
  const int count = std::max(StaticData::chapterCount, 0);
  if (mProgress.chapterCount() != count) mProgress.reset(count);
  if (!mProgress.complete()) {
    const int known = std::min(count, static_cast<int>(mChapters.size()));
    for (int i = 0; i < known; ++i)
      if (chapterRead(i)) mProgress.count(i, mChapters[static_cast<size_t>(i)].content);
  }
  return mProgress;
}

// Returns -1 while the book is not fully counted. The place used is the end of the page and not
// its beginning, so the last page of a chapter counts as the chapter's end.
float AllPages::bookPercent() const {
  const BookProgress& p = progress();
  if (!p.complete() || mChapterIndex < 0 || mChapterIndex >= p.chapterCount()) return -1;
  const auto [first, end] = shownCodePointRange();
  (void)first;
  const int64_t length = p.chapterLength(mChapterIndex);
  // On a chapter's last page end is the largest int64_t, and the minimum brings it down to the
  // chapter's length.
  return p.percentAt(mChapterIndex, std::min(end, length));
}

std::string AllPages::bookPointText(float percent) {
  const BookProgress& p = progress();
  if (!p.complete() || mChapters.empty()) return {};
  const int chapter = p.placeAt(percent).first;
  return firstChars(mChapters[static_cast<size_t>(chapter)].title, kPlaceTitleChars) + kSeparator +
         BookProgress::percentText(percent);
}

// The chapter is read first because the place comes in code points and can be turned into a byte
// offset only over its text. The bar is left up, unlike when a bookmark or a hit is opened.
void AllPages::openBookPoint(float percent) {
  const BookProgress& p = progress();
  if (!p.complete() || mChapters.empty()) return;
  const auto [chapter, codePoint] = p.placeAt(percent);
  readChapter(chapter, false);
  openPlace(chapter, BookProgress::byteOffset(mChapters[static_cast<size_t>(chapter)].content, codePoint),
            false);
}

// Has to run after a page turn and after a change to the bookmarks, since addBookmark relies on
// mPageMarked being current.
void AllPages::onToolsPageChanged() {
  mBottomBar->bookPercent = bookPercent();
  mPageMarked = false;
  if (!StaticData::bookmarks.empty() && !mChapters.empty()) {
    const auto [first, end] = shownCodePointRange();
    const int lastChapter = static_cast<int>(mChapters.size()) - 1;
    for (const Bookmark& b : StaticData::bookmarks)
      if (std::min(b.chapter, lastChapter) == mChapterIndex && b.charOffset >= first && b.charOffset < end)
        mPageMarked = true;
  }
  mBottomBar->pageMarked = mPageMarked;
}

// Refuses a page that already holds a bookmark. The place is kept as the code point the page
// begins with, not as a page number, so it survives a new layout.
bool AllPages::addBookmark() {
  if (mChapters.empty() || mPageMarked) return false;
  const Chapter& chp = mChapters[static_cast<size_t>(mChapterIndex)];
  if (mPageIndex < 0 || mPageIndex >= static_cast<int>(chp.pages.size())) return false;
  const Page& page = chp.pages[static_cast<size_t>(mPageIndex)];
  Bookmark b;
  b.chapter = mChapterIndex;
  b.charOffset = static_cast<int32_t>(shownCodePointRange().first);
  b.label = firstChars(page.lines.empty() ? chp.title : utf::trim(page.lines.front().str), kLabelChars);
  b.time = nowSeconds();
  auto& list = StaticData::bookmarks;
  // New bookmarks go to the front, so cutting the list to its limit drops from the back, where the
  // earliest added are.
  list.insert(list.begin(), b);
  if (list.size() > StaticData::kMaxBookmarks) list.resize(StaticData::kMaxBookmarks);
  Log::info("bookmark added: chapter {0}, character {1}", b.chapter, b.charOffset);
  onToolsPageChanged();
  saveConfig();
  return true;
}

// The log line reads the entry before it is erased. The index page is rebuilt at the end, because
// the rows after the removed one have moved up and their numbers must match the list again.
void AllPages::removeBookmark(size_t index) {
  auto& list = StaticData::bookmarks;
  if (index >= list.size()) return;
  Log::info("bookmark removed: chapter {0}, character {1}", list[index].chapter, list[index].charOffset);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  onToolsPageChanged();
  saveConfig();
  prepareIndexesPage();
}

void AllPages::openBookmark(const Bookmark& b) {
  if (mChapters.empty()) return;
  const int chapter = std::clamp(b.chapter, 0, static_cast<int>(mChapters.size()) - 1);
  readChapter(chapter, false);  // its offset is counted in its text
  openPlace(chapter, BookProgress::byteOffset(mChapters[static_cast<size_t>(chapter)].content, b.charOffset),
            true);
}

void AllPages::prepareIndexesPage() {
  const BookProgress& p = progress();
  std::vector<float>& percents = mIndexesPage->mChapterPercents;
  // -1 stands for a percent that is not known, and it stays until the whole book is counted.
  percents.assign(static_cast<size_t>(p.chapterCount()), -1);
  if (p.complete())
    for (int i = 0; i < p.chapterCount(); ++i) percents[static_cast<size_t>(i)] = p.percentAt(i, 0);
  std::vector<IndexesPage::BookmarkRow> rows;
  rows.reserve(StaticData::bookmarks.size());
  const int lastChapter = static_cast<int>(mChapters.size()) - 1;
  for (const Bookmark& b : StaticData::bookmarks) {
    IndexesPage::BookmarkRow row;
    row.label = b.label;
    // With no chapters lastChapter is -1. The inner maximum keeps the clamp's upper bound from
    // falling below its lower one, which std::clamp does not allow; chapter is then 0, and the
    // test below leaves the title out.
    const int chapter = std::clamp(b.chapter, 0, std::max(lastChapter, 0));
    if (chapter <= lastChapter)
      row.detail = firstChars(mChapters[static_cast<size_t>(chapter)].title, kPlaceTitleChars);
    if (p.complete())
      row.detail += kSeparator + BookProgress::percentText(p.percentAt(chapter, b.charOffset));
    row.detail += kSeparator + timeText(b.time);
    rows.push_back(std::move(row));
  }
  mIndexesPage->mBookmarkRows = std::move(rows);
}

void AllPages::drawPageMarks() {
  drawTitleHighlight();
  if (!mPageMarked) return;
  // A ribbon hanging from the top edge, right of the page number.
  Color c = UIStyles::scheme.selecedColor;
  c.a = 1;
  ImmediateGui::color() = c;
  ImmediateGui::drawTexture(Rector::scaleRect(-2, 0, 18, 34, GUIAlign::RightTop), mBookmarkTex,
                            ScaleMode::ScaleToFit);
  ImmediateGui::color() = Color::white();
}

void AllPages::drawTitleHighlight() {
  // A hit in the chapter's title is marked in the title line, on the chapter's first page, as far as the
  // title is shown.
  if (!mSearchHit || !mSearchHit->inTitle || mSearchHit->chapter != mChapterIndex || mPageIndex != 0) return;
  size_t shown = mTitleShown.size();
  // The ellipsis is 3 bytes in UTF-8 and stands for text that is not shown. A shown title of 33
  // bytes leaves 30, so a hit at 27 to 36 is marked from 27 to 30, and one that starts at 30 or
  // later gets no mark.
  if (mTitleShown != mTitleText && shown >= 3) shown -= 3;  // the ellipsis
  const size_t begin = std::min(static_cast<size_t>(std::max(mSearchHit->byteBegin, 0)), shown);
  const size_t end = std::min(static_cast<size_t>(std::max(mSearchHit->byteEnd, 0)), shown);
  if (begin >= end) return;
  // Both edges are measured as widths of the title from its beginning, so the mark's width is
  // their difference.
  const float x0 = mTitleStyle.singleLineWidth(mTitleText.substr(0, begin));
  const float x1 = mTitleStyle.singleLineWidth(mTitleText.substr(0, end));
  const float size = static_cast<float>(mTitleStyle.effectiveFontSize());
  const float band = std::min(size * 1.25f, mTitleRect.height);
  Color mark = UIStyles::scheme.selecedColor;
  mark.a = kMarkAlpha;
  ImmediateGui::color() = mark;
  ImmediateGui::drawTexture({mTitleRect.x + x0, mTitleRect.y + (mTitleRect.height - band) / 2, x1 - x0, band},
                            ImmediateGui::whiteTexture());
  ImmediateGui::color() = Color::white();
}

}  // namespace lantai
