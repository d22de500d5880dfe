/*
 * Draws and drives a full-screen list with two tabs, chapters and bookmarks, and reports choices
 * through callbacks instead of acting on them. draw() runs once per GUI event: Repaint paints the
 * page, and for the chapter list it also stores each row's rectangle and visible flag, which the
 * next MouseDown uses to find the row under the pointer. Scrolling by drag, wheel or glide goes
 * through scrollBy, which keeps the offset in range. The chapter list in StaticData must be filled
 * before showIndexesPage, since the rows are made there.
 */
#include "reader/IndexesPage.h"

#include <algorithm>
#include <cmath>

#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "platform/Runtime.h"
#include "reader/BookProgress.h"
#include "shell/BookStore.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIEffect.h"
#include "ui/UIStyles.h"

namespace lantai {

namespace {

constexpr float kWheelRows = 3;           // rows scrolled per wheel step
constexpr Color kRowTint{0, 0, 0, 0.3f};  // the row image is drawn darkened by this
constexpr float kMinContrast = 3;         // the current row's text against its background

// The contrast ratio of two opaque colours by their relative luminance (sRGB), 1 to 21.
float contrastRatio(Color a, Color b) {
  // The standard sRGB decoding: luminance is a weighted sum of linear light, so the stored channel
  // values can't be summed directly. White against black gives (1 + 0.05) / (0 + 0.05) = 21.
  auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  auto luminance = [&](Color c) {
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
  };
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// a drawn with coverage alpha over b.
Color over(Color a, float alpha, Color b) {
  // Black at alpha 0.3 over white gives 0 * 0.3 + 1 * 0.7 = 0.7 in each channel. The result is
  // opaque, as contrastRatio expects.
  return {a.r * alpha + b.r * (1 - alpha), a.g * alpha + b.g * (1 - alpha), a.b * alpha + b.b * (1 - alpha),
          1};
}

// The pointer of the event being handled, in the platform convention (origin bottom-left, y up).
Vec2 eventPointer() {
  // GUI events count y from the top, so it is flipped here: on a screen 1920 high, an event at y
  // 100 becomes 1820.
  const Vec2 p = GuiEvent::current().mousePosition;
  return {p.x, static_cast<float>(Runtime::screenHeight()) - p.y};
}

}  // namespace

IndexesPage::IndexesPage() {
  mTitleStyle.font = BookStore::defaultFont;
  mTitleStyle.normal.textColor = Color::black();
  mTitleStyle.normal.background = Image();
  mTitleStyle.alignment = TextAnchor::MiddleLeft;

  mIndexStyle.font = BookStore::defaultFont;
  mIndexStyle.normal.textColor = Color::black();
  mIndexStyle.normal.background = Image();
  mIndexStyle.hover.textColor = Color::white();
  mIndexStyle.alignment = TextAnchor::MiddleLeft;

  mBackgroundTex = UIStyles::UITexture("background_light");
  mIndexBackground = UIStyles::UITexture("index_back");
  // A copy, so later changes to mIndexStyle don't reach it; relayout sets its font size
  // separately.
  mPercentStyle = mIndexStyle;
  mPercentStyle.alignment = TextAnchor::MiddleRight;
  relayout();
}

// Sizes in design units become pixels here, so everything derived from the scale has to be set
// again in this method.
void IndexesPage::relayout() {
  mTitleRect = Rector::scaleRect(0, 5, Rector::developWidth - 42, 64, GUIAlign::Top);
  mIndexesRect =
      Rector::scaleRect(0, 64, Rector::developWidth - 40, Rector::developHeight - 220, GUIAlign::Top);
  mTitleStyle.fontSize = Rector::fontSize(32);
  mIndexStyle.fontSize = Rector::fontSize(30);  // the rows' style (rowStyle) follows it
  mBookmarksTabRect = Rector::scaleRect(-21, 9, 110, 56, GUIAlign::RightTop);
  mChaptersTabRect = Rector::scaleRect(-131, 9, 110, 56, GUIAlign::RightTop);
  mPercentStyle.fontSize = Rector::fontSize(22);
  mBookmarkList.area = mIndexesRect;
  mBookmarkList.rowHeight = 100 * Rector::yscale;
  // A glide measured at the old scale is dropped, and scrolling by 0 moves nothing by itself but
  // clamps the offset to the new range.
  mMomentum.stop();
  scrollBy(0);
}

// Entry 0 of the chapter list is the book title and the chapters follow, so 101 entries make 100
// rows. An empty list leaves the former title and rows as they are. For a hidden page the rows are
// swapped with an empty vector, because clear() would keep their memory.
void IndexesPage::buildChapterIndexes() {
  const auto& chapters = StaticData::chapters;
  if (chapters.empty()) return;
  mBookTitle = StaticData::chineseSimplifiedString(std::string(chapters[0]));
  // The rows are made when the page is shown: while the book is read they would only take room.
  if (mVisible)
    mIndexItems.assign(chapters.size() - 1, IndexItem{});
  else
    std::vector<IndexItem>().swap(mIndexItems);
}

std::string IndexesPage::rowText(int row) const {
  // Skips the title in entry 0: row 0 reads entry 1. A row past the end gives an empty string.
  const size_t at = static_cast<size_t>(row) + 1;
  return at < StaticData::chapters.size()
             ? StaticData::chineseSimplifiedString(std::string(StaticData::chapters[at]))
             : std::string();
}

TextStyle IndexesPage::rowStyle(int row) const {
  TextStyle style = mIndexStyle;
  const bool current = row == mCurrentChapterIndex;
  style.normal.background = current ? mIndexBackground : Image();
  style.normal.textColor = current ? mSelectedColor : mNormalColor;
  return style;
}

void IndexesPage::showIndexesPage(const Image& tex, bool /*dark*/, int chpIndex) {
  mBackgroundTex = tex;
  // Must be set before buildChapterIndexes, which makes rows only for a visible page. The scroll
  // offset and the chosen tab stay as they were.
  mVisible = true;
  mNormalColor = UIStyles::scheme.txtColor;
  mSelectedColor = currentRowColor();
  mCurrentChapterIndex = chpIndex;
  buildChapterIndexes();
}

void IndexesPage::onDarModeChanged(const Image& tex, bool /*dark*/) {
  // A hidden page can skip this, because showIndexesPage reads the scheme afresh.
  if (!mVisible) return;
  mBackgroundTex = tex;
  mNormalColor = UIStyles::scheme.txtColor;
  mSelectedColor = currentRowColor();
}

Color IndexesPage::currentRowColor() const {
  // What the row shows under its text: the scheme's page, with the row image tinted as it is drawn.
  const Scheme& scheme = UIStyles::scheme;
  const Color tint = kRowTint;
  Color back = scheme.bkColor;
  if (!mIndexBackground.empty()) {
    // The middle pixel stands for the whole row image, which is taken to be roughly even in
    // colour.
    const Color img = mIndexBackground.pixel(mIndexBackground.width() / 2, mIndexBackground.height() / 2);
    // Works out the tinted image over the page. With kRowTint the image turns black at 0.3 of its
    // own alpha, so an opaque image on a white page gives a 0.7 grey. Cyan reaches a contrast of
    // only about 1.7 there, and the accent is used instead.
    back = over(Color{img.r * tint.r, img.g * tint.g, img.b * tint.b, 1}, img.a * tint.a, back);
  }
  auto contrast = [&](Color text) { return contrastRatio(over(text, text.a, back), back); };
  if (contrast(Color::cyan()) >= kMinContrast) return Color::cyan();
  // Cyan is lost on light pages: the accent, darkened as far as it takes to stand out.
  Color accent = scheme.selecedColor;
  // Cyan failing means the background's luminance is above about 0.23, where black would have a
  // contrast over 5, so darkening goes the right way. Twenty steps leave about 12% of each channel
  // (0.9 to the power 20), and the limit ends the loop in any case.
  for (int i = 0; i < 20 && contrast(accent) < kMinContrast; ++i) {
    accent.r *= 0.9f;
    accent.g *= 0.9f;
    accent.b *= 0.9f;
  }
  return accent;
}

void IndexesPage::draw() {
  if (!mVisible) return;
  drawIndexs();
}

float IndexesPage::rowHeight() const {
  return mIndexSpaceing * Rector::yscale;
}

int IndexesPage::rowCount() const {
  // The chapter count and the list come from the same chapter file; never index past the list.
  return std::min(std::max(StaticData::chapterCount, 0), static_cast<int>(mIndexItems.size()));
}

// With an area 1000 pixels high and 50 rows of 60, this is 1000 - 3000 = -2000. It is positive
// when the rows don't fill the area, which scrollBy has to allow for.
float IndexesPage::lowestOffset() const {
  return mIndexesRect.height - rowHeight() * static_cast<float>(StaticData::chapterCount);
}

void IndexesPage::scrollBy(float delta) {
  // A list that fits has nowhere to go: its lowest offset is its top.
  const float lowest = std::min(lowestOffset(), 0.0f);
  // A positive delta moves the rows up. With a lowest offset of -2000, scrolling by 2500 from the
  // top stops at -2000. std::clamp needs its lower bound not to exceed the upper one, hence the
  // cap at 0 above.
  mIndexOffsetY = std::clamp(mIndexOffsetY - delta, lowest, 0.0f);
}

void IndexesPage::drawHeader() {
  const Scheme& scheme = UIStyles::scheme;
  ImmediateGui::color() = scheme.bkColor;
  ImmediateGui::drawTexture(Rector::screenRect(), scheme.bkTexture);
  // The GUI colour stays set between calls, so it goes back to white or it would tint whatever is
  // drawn next.
  ImmediateGui::color() = Color::white();
  mTitleStyle.normal.textColor = mNormalColor;
  // The title ends before the tabs.
  Rect title = mTitleRect;
  title.width = std::max(mChaptersTabRect.x - title.x, 0.0f);
  ImmediateGui::beginGroup(title);
  UIEffect::Label({0, 0, title.width, title.height}, mBookTitle, mTitleStyle, mNormalColor);
  ImmediateGui::endGroup();
}

// Called for every event, since the buttons need the pointer events as well as Repaint; captions
// and underline are painted on Repaint alone.
void IndexesPage::drawTabs() {
  const bool repaint = GuiEvent::current().type == EventType::Repaint;
  const struct {
    // A reference, not a copy: the click below tells the tabs apart by the address of this
    // rectangle.
    const Rect& r;
    const char* caption;
    bool on;
  } tabs[] = {{mChaptersTabRect, "indexestab", !mShowingBookmarks},
              {mBookmarksTabRect, "bookmarkstab", mShowingBookmarks}};
  for (const auto& t : tabs) {
    if (repaint) {
      TextStyle s = mTitleStyle;
      s.fontSize = Rector::fontSize(28);
      s.alignment = TextAnchor::MiddleCenter;
      s.normal.textColor = t.on ? mSelectedColor : mNormalColor;
      ImmediateGui::label(t.r, StaticData::localString(t.caption), s);
      if (t.on) {
        ImmediateGui::color() = mSelectedColor;
        // Scales with the screen but stays at least 2 pixels thick, so the underline can't vanish
        // at small scales.
        const float line = std::max(2.0f, 3 * Rector::yscale);
        ImmediateGui::drawTexture({t.r.x + t.r.width * 0.2f, t.r.yMax() - line, t.r.width * 0.6f, line},
                                  ImmediateGui::whiteTexture());
        ImmediateGui::color() = Color::white();
      }
    }
    if (ImmediateGui::button(t.r, "", UIStyles::emptyStyle)) {
      mShowingBookmarks = &t.r == &mBookmarksTabRect;
      // Forgets a press begun in either list, so that its release can't choose a row after the
      // switch.
      mTappedIndex = -1;
      mBookmarkList.cancelPress();
    }
  }
}

// Draws nothing for a chapter whose percent is missing or negative. The text takes the row's own
// colour, so the current row's percent matches its title.
void IndexesPage::drawChapterPercent(int row, const IndexItem& item, const TextStyle& style) {
  if (row >= static_cast<int>(mChapterPercents.size()) || mChapterPercents[static_cast<size_t>(row)] < 0)
    return;
  mPercentStyle.normal.textColor = style.normal.textColor;
  const float pad = 12 * Rector::xscale;
  ImmediateGui::label({item.r.x, item.r.y, item.r.width - pad, item.r.height},
                      BookProgress::percentText(mChapterPercents[static_cast<size_t>(row)]), mPercentStyle);
}

// In screen pixels, for testing the pointer. drawBookmarks paints the mark in group coordinates
// with the same 80-unit width, and the two must change together.
Rect IndexesPage::bookmarkDeleteRect(int row) const {
  const Rect r = mBookmarkList.rowRect(row);
  const float side = 80 * Rector::xscale;
  return {r.xMax() - side, r.y, side, r.height};
}

void IndexesPage::drawBookmarks() {
  const GuiEvent& ev = GuiEvent::current();
  RowList& list = mBookmarkList;
  // Set before the list handles the event, because the reader may have replaced the rows since the
  // last one.
  list.count = static_cast<int>(mBookmarkRows.size());
  // A press held still on a row removes it.
  if (ev.type == EventType::Layout && list.pressed() >= 0 && !ImmediateGui::pressIsDrag() &&
      Runtime::time() - mPressTime >= kLongPressSeconds) {
    // The row is read before the press is cancelled, and the press is cancelled before the
    // callback, so that lifting the finger afterwards doesn't open a bookmark too. The return
    // matters because the callback may change mBookmarkRows, leaving the count out of date.
    const int row = list.pressed();
    list.cancelPress();
    if (onBookmarkRemoved) onBookmarkRemoved(row);
    return;
  }
  const int chosen = list.handle(ev);
  // Comes after handle, which sets the pressed row. Whether the press began on the delete mark is
  // remembered here, so the release acts on where the finger went down, not where it was lifted.
  if (ev.type == EventType::MouseDown) {
    mPressTime = Runtime::time();
    mPressOnDelete = list.pressed() >= 0 &&
                     Rector::rectContainsTouchPosition(bookmarkDeleteRect(list.pressed()), eventPointer());
  }
  if (chosen >= 0) {
    if (mPressOnDelete) {
      if (onBookmarkRemoved) onBookmarkRemoved(chosen);
    } else if (onBookmarkClicked) {
      onBookmarkClicked(chosen);
    }
  }
  if (ev.type != EventType::Repaint) return;

  ImmediateGui::beginGroup(mIndexesRect);
  TextStyle label = mIndexStyle;
  label.normal.textColor = mNormalColor;
  TextStyle detail = mPercentStyle;
  detail.alignment = TextAnchor::MiddleLeft;
  detail.normal.textColor = UIStyles::scheme.titleTxtColor;
  TextStyle mark = mTitleStyle;
  mark.alignment = TextAnchor::MiddleCenter;
  mark.normal.textColor = mNormalColor;
  const float pad = 12 * Rector::xscale;
  const float h = list.rowHeight;
  if (list.count == 0) {
    mark.fontSize = Rector::fontSize(28);
    mark.normal.textColor = UIStyles::scheme.titleTxtColor;
    ImmediateGui::label({0, 0, mIndexesRect.width, 2 * h}, StaticData::localString("nobookmarks"), mark);
  }
  // The range is half open: last itself isn't drawn. Only these rows are laid out, however long
  // the list is.
  const auto [first, last] = list.visible();
  for (int i = first; i < last; ++i) {
    const Rect r{0, list.offset + h * static_cast<float>(i), mIndexesRect.width, h};
    const float side = 80 * Rector::xscale;
    const float textWidth = r.width - side - pad;
    const BookmarkRow& row = mBookmarkRows[static_cast<size_t>(i)];
    // In a row of 100 units the label takes 8 to 58 and the detail 58 to 92, leaving room for the
    // separator at the bottom.
    ImmediateGui::label({pad, r.y + 8 * Rector::yscale, textWidth, 50 * Rector::yscale}, row.label, label);
    ImmediateGui::label({pad, r.y + 58 * Rector::yscale, textWidth, 34 * Rector::yscale}, row.detail, detail);
    ImmediateGui::label({r.xMax() - side, r.y, side, r.height}, "\xC3\x97", mark);  // ×
    ImmediateGui::color() = UIStyles::scheme.titleTxtColor * 0.5f;
    ImmediateGui::drawTexture({pad, r.yMax() - 1, r.width - 2 * pad, 1}, ImmediateGui::whiteTexture());
    ImmediateGui::color() = Color::white();
  }
  ImmediateGui::endGroup();
}

void IndexesPage::drawIndexs() {
  const GuiEvent& ev = GuiEvent::current();
  // The header fills the whole screen, so it has to be painted before the tabs and rows.
  if (ev.type == EventType::Repaint) drawHeader();
  drawTabs();
  if (mShowingBookmarks) {
    drawBookmarks();
    return;
  }
  switch (ev.type) {
    case EventType::MouseDrag:
      // A finger's tap wobbles: only a press that moved beyond the slop is a scroll rather than a choice.
      if (ImmediateGui::pressIsDrag()) {
        // Once a press has become a drag its row is forgotten for good, even if the pointer
        // returns to it.
        mTappedIndex = -1;
        mMouseDown = false;
      }
      if (Rector::rectContainsTouchPosition(mIndexesRect, eventPointer())) {
        const float before = mIndexOffsetY;
        scrollBy(ev.delta.y);
        // Tracks how far the list really moved after clamping, so pulling against an end builds up
        // no speed.
        mMomentum.track(mIndexOffsetY - before, Runtime::time());
      }
      break;
    case EventType::ScrollWheel:
      if (Rector::rectContainsTouchPosition(mIndexesRect, eventPointer()))
        scrollBy(ev.delta.y * kWheelRows * rowHeight());
      break;
    case EventType::Repaint: {
      // Once a frame: the glide after a flick, stopped where the list ends.
      if (mMomentum.moving()) {
        const float before = mIndexOffsetY;
        const float glide = mMomentum.step(Runtime::deltaTime(), Runtime::time());
        scrollBy(-glide);
        // The glide is a change of offset, while scrollBy subtracts, hence the minus sign above.
        // An offset that didn't change despite a nonzero step means the end is reached: at -2000
        // of -2000 a step of -30 changes nothing and the glide stops.
        if (glide != 0 && mIndexOffsetY == before) mMomentum.stop();
      }
      ImmediateGui::beginGroup(mIndexesRect);
      const float h = rowHeight();
      const int rows = rowCount();
      for (int i = 0; i < rows; ++i) {
        IndexItem& item = mIndexItems[i];
        item.r = {0, mIndexOffsetY + h * static_cast<float>(i), mIndexesRect.width, h};
        // True for any overlap with the area. With rows of 60 and an offset of -90, row 0 spans
        // -90 to -30 and is hidden, while row 1 spans -30 to 30 and is drawn in part.
        item.visible = item.r.y + item.r.height > 0 && item.r.y < mIndexesRect.height;
        if (item.visible) {
          const TextStyle style = rowStyle(i);
          ImmediateGui::backgroundColor() = kRowTint;
          ImmediateGui::box(item.r, rowText(i), style);
          ImmediateGui::backgroundColor() = Color::white();
          // After the box, whose background would otherwise cover the percent.
          drawChapterPercent(i, item, style);
        }
      }
      ImmediateGui::endGroup();
      break;
    }
    case EventType::MouseDown: {
      // A further press while one is held is ignored, so it can't replace the row already chosen.
      if (mMouseDown) break;
      mTappedIndex = -1;
      // A press on a gliding list only stops it; it chooses nothing.
      const bool gliding = mMomentum.moving();
      mMomentum.stop();
      // Tested before the rows, because a partly scrolled row reaches beyond the area and must not
      // be chosen there, for example through the tabs.
      if (Rector::rectContainsTouchPosition(mIndexesRect, eventPointer())) {
        mMouseDown = true;
        if (gliding) break;
        const int rows = rowCount();
        for (int i = 0; i < rows; ++i) {
          const IndexItem& item = mIndexItems[i];
          if (!item.visible) continue;
          // Row rectangles are relative to the index area, so its corner is added before comparing
          // with the pointer.
          Rect screen = item.r;
          screen.x += mIndexesRect.x;
          screen.y += mIndexesRect.y;
          if (Rector::rectContainsTouchPosition(screen, eventPointer())) mTappedIndex = i;
        }
      }
      break;
    }
    case EventType::MouseUp:
      // Only a drag can start a glide; a tap leaves the list where it is.
      if (ImmediateGui::pressIsDrag()) mMomentum.release(Runtime::time());
      mMouseDown = false;
      // The callback gets the row counted from 0, without the title entry that rowText skips.
      if (mTappedIndex != -1 && !ImmediateGui::pressIsDrag() && onChapterIndexClicked)
        onChapterIndexClicked(mTappedIndex);
      break;
    default:
      break;
  }
}

}  // namespace lantai
