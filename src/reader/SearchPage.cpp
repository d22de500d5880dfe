/*
 * Searches the book's chapters for a typed text and shows the hits as a scrolling list from which
 * one can be opened. submit() starts a search from the entry, the owner advances it through
 * stepSearch(), and draw() acts on the current GUI event: it feeds the entry, the keys, the button
 * and the list, and paints on Repaint. The selection, the context cache and the set of prepared
 * rows all go by row number, so a new search resets them together. A row is painted only after
 * prepareRow() has requested its glyphs, under a time budget for each frame.
 */
#include "reader/SearchPage.h"

#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "base/Utf.h"
#include "platform/FontMetrics.h"
#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "platform/Runtime.h"
#include "shell/BookStore.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai {

namespace {

constexpr Color kRowTint{0, 0, 0, 0.3f};       // the selected row's image, as the chapter index draws its own
constexpr int kSummaryQuery = 20;              // characters of the query the summary quotes
const char* const kEllipsis = "\xE2\x80\xA6";  // …

// Steps over whole code points, so the cut can't fall inside a UTF-8 sequence. A query of 20 code
// points comes back as it is, since cut has reached its end; one of 21 gives the first 20 and an
// ellipsis.
std::string quoted(const std::string& query) {
  size_t cut = 0;
  int n = 0;
  for (; n < kSummaryQuery && cut < query.size(); ++n) utf::next(query, cut);
  return cut < query.size() ? query.substr(0, cut) + kEllipsis : query;
}

TextStyle bookStyle(int size, TextAnchor alignment) {
  TextStyle s;
  s.font = BookStore::defaultFont;
  s.fontSize = Rector::fontSize(size);
  s.normal.background = Image();
  s.alignment = alignment;
  return s;
}

}  // namespace

SearchPage::SearchPage() {
  relayout();
  mRowBackground = UIStyles::UITexture("index_back");
  mSearchIcon = UIStyles::UITexture("search");
}

void SearchPage::relayout() {
  mEntryRect = Rector::scaleRect(20, 16, 660, 72, GUIAlign::LeftTop);
  mSearchButtonRect = Rector::scaleRect(690, 16, 90, 72, GUIAlign::LeftTop);
  mSummaryRect = Rector::scaleRect(20, 96, 760, 48, GUIAlign::LeftTop);
  mListRect = Rector::scaleRect(20, 150, 760, 1110, GUIAlign::LeftTop);
  mList.area = mListRect;
  mList.rowHeight = 112 * Rector::yscale;
  mEntryStyle = bookStyle(32, TextAnchor::MiddleLeft);
  mEntryStyle.padding.left = static_cast<int>(16 * Rector::xscale);
  mEntryStyle.padding.right = static_cast<int>(16 * Rector::xscale);
  mSummaryStyle = bookStyle(24, TextAnchor::MiddleLeft);
  mTitleStyle = bookStyle(24, TextAnchor::MiddleLeft);
  mTextStyle = bookStyle(28, TextAnchor::MiddleLeft);
  // A delta of 0 only clamps the old offset to the new area and row height. In design units, 20
  // rows of 112 in a list 1110 high allow offsets down to 1110 - 2240 = -1130.
  mList.scrollBy(0);
}

// Unless fresh, the query, hits, selection and scroll position stay as they were left.
void SearchPage::show(bool fresh) {
  mVisible = true;
  // Made here, not in the frame that starts the first search, which has the search's budget to spend.
  if (!mFoldingLoaded) {
    mFolding = SearchFolding(StaticData::loadCharPairs());
    mFoldingLoaded = true;
  }
  if (fresh) {
    mQuery.clear();
    mSearch.reset();
    mContexts.clear();
    mPreparedRows.clear();
    mSelected = -1;
    mList.offset = 0;
  }
  TextInput::requestFocus();
}

void SearchPage::submit() {
  const std::string query = utf::trim(mQuery);
  // An empty entry leaves the last search and its hits standing.
  if (query.empty()) return;
  if (!mFoldingLoaded) {  // a search begun without the page shown
    mFolding = SearchFolding(StaticData::loadCharPairs());
    mFoldingLoaded = true;
  }
  mSearch = std::make_unique<BookSearch>(mFolding, query, chapterCount, chapterText, chapterTitle);
  // Both caches are keyed by row number, and row 3 of the new search is another hit than row 3 of
  // the old one.
  mContexts.clear();
  mPreparedRows.clear();
  mSelected = -1;
  mList.offset = 0;
  // Called last, so the owner finds the new search already in place.
  if (onSearchStarted) onSearchStarted();
}

bool SearchPage::stepSearch(std::chrono::steady_clock::time_point deadline) {
  // Noted for drawList(), which halves its own budget in a frame where the search has run.
  mSteppedFrame = Runtime::frameCount();
  return !mSearch || mSearch->step(deadline);
}

int SearchPage::rowCount() const {
  return mSearch ? static_cast<int>(mSearch->hits().size()) : 0;
}

// An out-of-range row is clamped: with 3 hits, row 5 selects row 2.
void SearchPage::select(int row) {
  if (rowCount() == 0) return;
  mSelected = std::clamp(row, 0, rowCount() - 1);
  mList.count = rowCount();
  mList.reveal(mSelected);
}

// Unlike select(), this ignores an out-of-range row and doesn't scroll the list. The callback may
// hide the page, which is why draw() checks mVisible again after a key.
void SearchPage::choose(int row) {
  if (!mSearch || row < 0 || row >= rowCount()) return;
  mSelected = row;
  if (onHitChosen) onHitChosen(mSearch->hits()[static_cast<size_t>(row)]);
}

void SearchPage::handleKey(KeyCode key) {
  // With nothing selected (-1), Down and Up both give row 0; on the last row the clamp in select()
  // holds Down in place.
  if (key == KeyCode::Down) select(mSelected + 1);
  if (key == KeyCode::Up) select(mSelected <= 0 ? 0 : mSelected - 1);
  if (key == KeyCode::Enter) {
    // A new text is searched for; the same one opens the hit selected.
    if (!mSearch || utf::trim(mQuery) != mSearch->query())
      submit();
    else if (mSelected >= 0)
      choose(mSelected);
  }
}

std::string SearchPage::summary() const {
  if (!mSearch) return {};
  const std::string q = quoted(mSearch->query());
  if (!mSearch->done())
    return format(StaticData::localString("searching"), mSearch->chaptersSearched(), mSearch->chapterCount());
  if (mSearch->hitCount() == 0) return format(StaticData::localString("searchnone"), q);
  std::string s =
      format(StaticData::localString("searchhits"), q, mSearch->hitCount(), mSearch->chaptersWithHits());
  // The search can count more hits than it keeps; the line then adds how many are listed.
  if (static_cast<size_t>(mSearch->hitCount()) > mSearch->hits().size())
    s += format(StaticData::localString("searchfirst"), mSearch->hits().size());
  return s;
}

// The reference is good until the cache is emptied, by a later call for an uncached row or by a
// new search, so don't hold it across such calls.
const BookSearch::Context& SearchPage::rowContext(int row) {
  auto it = mContexts.find(row);
  if (it != mContexts.end()) return it->second;
  const BookSearch::Hit& hit = mSearch->hits()[static_cast<size_t>(row)];
  const BookSearch::ChapterText& source = hit.inTitle ? chapterTitle : chapterText;
  const BookSearch::TextRef text = source ? source(hit.chapter) : nullptr;
  // Only the rows in sight are built; far ones are let go.
  if (mContexts.size() > 256) {
    // With 257 rows cached, the next new one empties both. They go together so that a row marked
    // as prepared still has its context, which drawRow() then needn't build.
    mContexts.clear();
    mPreparedRows.clear();
  }
  return mContexts[row] = text ? BookSearch::context(*text, hit) : BookSearch::Context{};
}

void SearchPage::draw() {
  if (!mVisible) return;
  const GuiEvent& ev = GuiEvent::current();
  const Scheme& scheme = UIStyles::scheme;
  if (ev.type == EventType::Repaint) {
    ImmediateGui::color() = scheme.bkColor;
    ImmediateGui::drawTexture(Rector::screenRect(), scheme.bkTexture);
    // The entry's box, underlined in the accent colour, and the button's.
    ImmediateGui::color() = scheme.barColor;
    ImmediateGui::drawTexture(mEntryRect, ImmediateGui::whiteTexture());
    ImmediateGui::drawTexture(mSearchButtonRect, ImmediateGui::whiteTexture());
    ImmediateGui::color() = scheme.selecedColor;
    const float line = std::max(2.0f, 3 * Rector::yscale);
    ImmediateGui::drawTexture({mEntryRect.x, mEntryRect.yMax() - line, mEntryRect.width, line},
                              ImmediateGui::whiteTexture());
    ImmediateGui::color() = scheme.frontColor;
    ImmediateGui::drawTexture(
        Rector::bigSquareRect(Rector::scaleRect(0, 0, 44, 44, mSearchButtonRect, GUIAlign::Center)),
        mSearchIcon, ScaleMode::ScaleToFit);
    ImmediateGui::color() = Color::white();
  }
  mEntryStyle.normal.textColor = scheme.txtColor;
  // Comes before the key handling, so that handleKey() compares and searches for mQuery with the
  // field's edits already in it.
  ImmediateGui::textField(mEntryRect, mQuery, mEntryStyle, StaticData::localString("searchhint"), kMaxQuery);
  if (ev.type == EventType::KeyDown) {
    handleKey(ev.keyCode);
    // It may have closed the page (a hit opened).
    if (!mVisible) return;
  }
  // submit() starts over even for an unchanged query; the comparison with the last search is made
  // in handleKey().
  if (ImmediateGui::button(mSearchButtonRect, "", UIStyles::emptyStyle)) submit();
  if (ev.type == EventType::Repaint) {
    mSummaryStyle.normal.textColor = scheme.titleTxtColor;
    ImmediateGui::label(mSummaryRect, summary(), mSummaryStyle);
  }
  drawList();
}

void SearchPage::drawList() {
  // Set before handle(), which needs the count to find the row under the pointer and to limit
  // scrolling.
  mList.count = rowCount();
  const int chosen = mList.handle(GuiEvent::current());
  // handle() gives a row on MouseUp only, so a choice never coincides with the Repaint drawing
  // below.
  if (chosen >= 0) choose(chosen);
  if (GuiEvent::current().type != EventType::Repaint) return;
  ImmediateGui::beginGroup(mListRect);
  // Only the rows in sight: a list may hold a hundred thousand.
  const auto [first, last] = mList.visible();
  // New rows get 2 ms a frame, or 1 ms when stepSearch() was called in this one.
  const auto until = std::chrono::steady_clock::now() +
                     (mSteppedFrame == Runtime::frameCount() ? kPrepareBudget / 2 : kPrepareBudget);
  for (int i = first; i < last; ++i) {
    if (!mPreparedRows.count(i)) {
      // Goes on instead of ending the loop, so that rows further down which are already prepared
      // are still drawn; the skipped ones wait for a later frame.
      if (std::chrono::steady_clock::now() >= until) continue;
      prepareRow(i);
    }
    const Rect r = mList.rowRect(i);
    // rowRect() is in screen pixels, while drawing inside the group counts from the group's
    // corner.
    drawRow(i, {r.x - mListRect.x, r.y - mListRect.y, r.width, r.height});
  }
  ImmediateGui::endGroup();
}

// Requests each code point with the font, size and style that drawRow() uses. The ellipsis is
// requested whether or not the context is cut.
void SearchPage::prepareRow(int row) {
  const BookSearch::Context& c = rowContext(row);
  const BookSearch::Hit& hit = mSearch->hits()[static_cast<size_t>(row)];
  const BookSearch::TextRef title = chapterTitle ? chapterTitle(hit.chapter) : nullptr;
  auto request = [](std::string_view text, const TextStyle& style) {
    const Font font = style.effectiveFont();
    for (size_t i = 0; i < text.size();)
      FontMetrics::requestCharacters(font, utf::next(text, i), style.effectiveFontSize(), style.fontStyle);
  };
  if (title) request(*title, mTitleStyle);
  request(kEllipsis + c.before + c.match + c.after, mTextStyle);
  mPreparedRows.insert(row);
}

void SearchPage::drawRow(int row, const Rect& r) {
  const Scheme& scheme = UIStyles::scheme;
  if (row == mSelected) {
    ImmediateGui::color() = kRowTint;
    ImmediateGui::drawTexture(r, mRowBackground);
    ImmediateGui::color() = Color::white();
  }
  const float pad = 12 * Rector::xscale;
  const BookSearch::Hit& hit = mSearch->hits()[static_cast<size_t>(row)];
  mTitleStyle.normal.textColor = scheme.titleTxtColor;
  const BookSearch::TextRef title = chapterTitle ? chapterTitle(hit.chapter) : nullptr;
  ImmediateGui::label({r.x + pad, r.y + 6 * Rector::yscale, r.width - 2 * pad, 40 * Rector::yscale},
                      title ? std::string(*title) : std::string(), mTitleStyle);

  // The context on one line: before, the hit on a box of the accent colour, after.
  const BookSearch::Context& c = rowContext(row);
  const std::string before = (c.cutBefore ? kEllipsis : "") + c.before;
  const std::string after = c.after + (c.cutAfter ? kEllipsis : "");
  const Rect line{r.x + pad, r.y + 46 * Rector::yscale, r.width - 2 * pad, 60 * Rector::yscale};
  // The three pieces are separate labels, so each starts where the measured width of the text
  // before it ends.
  const float x0 = line.x + mTextStyle.singleLineWidth(before);
  const float w = mTextStyle.singleLineWidth(c.match);
  const float size = static_cast<float>(mTextStyle.effectiveFontSize());
  ImmediateGui::beginGroup(line);
  Color mark = scheme.selecedColor;
  mark.a = 0.35f;
  ImmediateGui::color() = mark;
  ImmediateGui::drawTexture({x0 - line.x, (line.height - size * 1.2f) / 2, w, size * 1.2f},
                            ImmediateGui::whiteTexture());
  ImmediateGui::color() = Color::white();
  const Rect inner{0, 0, line.width * 4, line.height};  // clipped by the group
  mTextStyle.normal.textColor = scheme.txtColor;
  ImmediateGui::label(inner, before, mTextStyle);
  mTextStyle.normal.textColor = scheme.selecedColor;
  // Opaque, whatever alpha the scheme's colour carries.
  mTextStyle.normal.textColor.a = 1;
  ImmediateGui::label({x0 - line.x, 0, inner.width, inner.height}, c.match, mTextStyle);
  mTextStyle.normal.textColor = scheme.txtColor;
  ImmediateGui::label({x0 - line.x + w, 0, inner.width, inner.height}, after, mTextStyle);
  ImmediateGui::endGroup();
}

}  // namespace lantai
