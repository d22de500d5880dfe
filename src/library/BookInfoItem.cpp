/*
 * Draws one shelf row in immediate mode: the cover or a placeholder on the left, also the button
 * that opens or fetches the book, and the texts stacked to its right. Each draw changes the one
 * text style as it goes, so the order of its steps matters. Fitting the description takes many
 * measurements, so its result is kept between frames until text, size or font size changes.
 */
#include "library/BookInfoItem.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Utf.h"
#include "platform/ImmediateGui.h"
#include "shell/BookStore.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIEffect.h"
#include "ui/UIStyles.h"

namespace lantai {

BookInfoItem::BookInfoItem() {
  style.font = BookStore::defaultFont;
  style.fontSize = Rector::fontSize(40);
  style.normal.textColor = Color::white();
  style.alignment = TextAnchor::MiddleLeft;
  // Kept apart from style, whose size, colour and alignment draw changes for every text.
  styleStr.normal.textColor = Color::white();
}

std::string BookInfoItem::coverStr() const {
  const char* key = nullptr;
  switch (existMode) {
    case BookExistMode::None:
      key = "clicktoget";
      break;
    case BookExistMode::Downloaded:
      key = "clicktoread";
      break;
    case BookExistMode::Downloading:
      key = "downloading";
      break;
    case BookExistMode::OutDated:
      key = "clicktoupdate";
      break;
    // A packaged book (Internal) has no caption, so its placeholder stays blank.
    default:
      return {};
  }
  const std::string text = StaticData::localString(key);
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = utf::next(text, pos);
    // The break goes before each character but the first, so "abc" becomes three lines with no
    // empty one at the end.
    if (!out.empty()) out += '\n';
    utf::append(out, cp);
  }
  return out;
}

void BookInfoItem::draw(float offsety) {
  const float h = rect.height;
  const float w = rect.width;
  const float l = 44 * Rector::yscale;

  // From here to endGroup, coordinates count from the row's own corner.
  ImmediateGui::beginGroup(Rect{rect.x, rect.y + offsety, w, h});
  const Rect c{0, 0, h * 80 / 128, h};
  if (cover)
    UIEffect::DrawBookCover(c, cover, 3);
  else if (readyToRead() && !coverFailed)
    UIEffect::DrawUnknownCover(c, "", styleStr);  // its cover is on its way (CoverCache)
  else
    UIEffect::DrawUnknownCover(c, coverStr(), styleStr);
  if (existMode == BookExistMode::Downloading)
    UIEffect::DrawBookDownloading(c, UIStyles::texCover, dlProgress);
  if (onBookItemPressed && ImmediateGui::button(c, "", style)) onBookItemPressed(index);

  const Scheme& scheme = UIStyles::scheme;
  const float tw = w - c.width - 10;
  const Rect titleRect = Rector::rect(10, 0, tw, l, c, GUIAlign::LeftTop, GUIAlign::RightTop);
  const Rect writerRect = Rector::rect(0, 10, tw, l, titleRect, GUIAlign::Top, GUIAlign::Bottom);
  const Rect catalogRect = Rector::rect(0, 10, tw, l, writerRect, GUIAlign::Top, GUIAlign::Bottom);
  const Rect descRect = Rector::rect(0, 10, tw, h - 3 * l, catalogRect, GUIAlign::Top, GUIAlign::Bottom);

  auto text = [this](const Rect& r, const std::string& s, int size, Color col, bool wrap, TextAnchor al) {
    style.fontSize = Rector::fontSize(size);
    style.normal.textColor = col;
    style.wordWrap = wrap;
    style.alignment = al;
    ImmediateGui::label(r, s, style);
  };
  text(titleRect, title, 40, scheme.txtColor, false, TextAnchor::MiddleLeft);
  text(writerRect, writer, 30, scheme.txtColor, false, TextAnchor::MiddleLeft);
  text(catalogRect, catalog, 30, scheme.selecedColor, false, TextAnchor::MiddleLeft);
  // The description is measured before text() sets the style for it, so size and wrapping must be
  // set here; otherwise it would be measured with the catalog's size 30, unwrapped.
  style.fontSize = Rector::fontSize(24);
  style.wordWrap = true;
  text(descRect, shownDescription(descRect.width, descRect.height), 24, scheme.txtColor, true,
       TextAnchor::UpperLeft);
  ImmediateGui::endGroup();
}

// The returned reference is to the kept text, which the next call with other values overwrites.
const std::string& BookInfoItem::shownDescription(float width, float height) {
  if (width == mShownWidth && height == mShownHeight && style.fontSize == mShownFontSize &&
      description == mShownFrom)
    return mShownDescription;
  mShownFrom = description;
  mShownWidth = width;
  mShownHeight = height;
  mShownFontSize = style.fontSize;

  // The whole text where it fits the rectangle's lines; otherwise the longest start that fits them with
  // an ellipsis after it, so a cut text says it goes on.
  const float lineHeight = std::max(style.calcHeight("M", 1e6f), 1.0f);
  // The 0.01 keeps a height of exactly three lines from being floored to two by float rounding; at
  // least one line is allowed however low the rectangle.
  const float maxLines = std::max(1.0f, std::floor(std::max(height, 0.0f) / lineHeight + 0.01f));
  const std::string ellipsis = "\xE2\x80\xA6";  // …
  // Cutting only at these offsets never splits a UTF-8 sequence.
  std::vector<size_t> ends;                     // byte offset after each code point
  for (size_t pos = 0; pos < description.size();) {
    utf::next(description, pos);
    ends.push_back(pos);
  }
  auto lines = [&](size_t n, bool cut) {
    const std::string text =
        (n == 0 ? std::string() : description.substr(0, ends[n - 1])) + (cut ? ellipsis : "");
    // An empty text counts as no lines, so an empty description passes the test for the whole and
    // gets no ellipsis.
    return text.empty() ? 0.0f : std::round(style.calcHeight(text, width) / lineHeight);
  };
  size_t lo = 0, hi = ends.size();
  if (lines(hi, false) <= maxLines) {
    mShownDescription = description;
    return mShownDescription;
  }
  // The longest start that lays out in maxLines lines with the ellipsis; more text never takes fewer lines.
  while (lo + 1 < hi) {
    // lo is a start that fits (or 0), hi one that does not. With ten characters of which six fit,
    // mid is 5, 7, then 6, and the search ends at lo 6, hi 7.
    const size_t mid = lo + (hi - lo) / 2;
    if (lines(mid, true) <= maxLines)
      lo = mid;
    else
      hi = mid;
  }
  // Where not even one character fits beside it, the ellipsis stands alone.
  mShownDescription = (lo == 0 ? std::string() : description.substr(0, ends[lo - 1])) + ellipsis;
  return mShownDescription;
}

}  // namespace lantai
