// The reading screen's typesetting options: line-start and line-end rules, pages set in columns top to
// bottom and right to left, and the place kept across repagination (the first character of the page).
#include <algorithm>

#include "base/Utf.h"
#include "platform/FontMetrics.h"
#include "platform/ImmediateGui.h"
#include "platform/VerticalText.h"
#include "reader/AllPages.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai {

float AllPages::lineLength() const {
  return mVerticalText ? mPageRect.height : mPageWidth;
}

float AllPages::pageDepth() const {
  return mVerticalText ? mPageWidth : mPageRect.height;
}

float AllPages::heldMarkAt(const TextStyle& style, char32_t cp, float used, float advance) const {
  float begin = 0, end = 0;
  bool ink = false;
  if (mVerticalText) {
    ink = VerticalText::inkExtent(style.effectiveFont(), cp, style.effectiveFontSize(), begin, end);
  } else {
    CharacterInfo info;
    ink = FontMetrics::characterInfo(style.effectiveFont(), cp, style.effectiveFontSize(), FontStyle::Normal,
                                     info);
    begin = static_cast<float>(info.minX);
    end = static_cast<float>(info.maxX);
  }
  if (!ink) return used;
  // Move the mark back until its ink ends within the half cell, but not before the cell's start.
  const float shift = std::clamp(end - advance / 2, 0.0f, std::max(begin, 0.0f));
  return used - shift;
}

void AllPages::drawHeldLine(const Rect& r, const Line& line) {
  // The line without its held characters, then each of them at its place.
  auto startOfLast = [&](size_t end) {
    size_t b = end;
    while (b > 0 && (static_cast<unsigned char>(line.str[b - 1]) & 0xC0) == 0x80) --b;
    return b > 0 ? b - 1 : 0;
  };
  const size_t last = startOfLast(line.str.size());
  const size_t penult = line.penultAt >= 0 ? startOfLast(last) : last;
  auto draw = [&](const std::string& text, float at) {
    if (mVerticalText)
      ImmediateGui::verticalLabel({r.x, r.y + at, r.width, r.height - at}, text, line.style);
    else
      ImmediateGui::label({r.x + at, r.y, r.width - at, r.height}, text, line.style);
  };
  draw(line.str.substr(0, penult), 0);
  if (penult < last) draw(line.str.substr(penult, last - penult), line.penultAt);
  draw(line.str.substr(last), line.lastAt);
}

void AllPages::drawColumns(Page& page) {
  // Column i stands i + 1 pitches left of the right edge of the text area, which the side space centres.
  const float pitch = mPageLineSpaceFactor * static_cast<float>(mPageStyle.fontSize);
  const float right = (mPageRect.width + mPageWidth) * 0.5f;
  const Color text = UIStyles::scheme.txtColor;
  for (size_t i = 0; i < page.lines.size(); ++i) {
    Line& line = page.lines[i];
    line.style.normal.textColor = text;
    const Rect r{right - pitch * static_cast<float>(i + 1), 0, pitch, mPageRect.height};
    if (line.lastAt >= 0)
      drawHeldLine(r, line);
    else
      ImmediateGui::verticalLabel(r, line.str, line.style);
  }
}

size_t AllPages::pageStart(const Chapter& chp, int page) {
  if (page < 0 || page >= static_cast<int>(chp.pages.size())) return 0;
  const Page& p = chp.pages[static_cast<size_t>(page)];
  return p.lines.empty() ? 0 : static_cast<size_t>(p.lines.front().begin);
}

int AllPages::pageOfOffset(const Chapter& chp, size_t offset) {
  // The last page that starts at or before the offset (pages start in text order).
  int found = 0;
  for (size_t i = 0; i < chp.pages.size(); ++i) {
    const Page& p = chp.pages[i];
    if (p.lines.empty()) continue;
    if (static_cast<size_t>(p.lines.front().begin) > offset) break;
    found = static_cast<int>(i);
  }
  return found;
}

int32_t AllPages::shownCharOffset() const {
  if (mChapterIndex < 0 || mChapterIndex >= static_cast<int>(mChapters.size())) return -1;
  const Chapter& chp = mChapters[static_cast<size_t>(mChapterIndex)];
  if (chp.dirty || chp.pages.empty()) return -1;
  const size_t bytes = std::min(pageStart(chp, mPageIndex), chp.content.size());
  // Counted in code points, which stay when the text is shown in other characters of the same count.
  int32_t cps = 0;
  for (size_t i = 0; i < bytes;) {
    utf::next(chp.content, i);
    ++cps;
  }
  return cps;
}

void AllPages::setTypesetting(bool punctuationRules, bool verticalText) {
  if (punctuationRules == mPunctuationRules && verticalText == mVerticalText) return;
  mPunctuationRules = punctuationRules;
  mVerticalText = verticalText;
  rebuildPages();
}

Rect AllPages::toggleRect(int row) {
  return Rector::scaleRect(0, 150 + 120 * static_cast<float>(row), 640, 96, GUIAlign::Top);
}

void AllPages::drawTypesettingToggles() {
  const Scheme& scheme = UIStyles::scheme;
  const struct {
    const char* caption;
    bool on;
  } rows[] = {{"punctuationrules", mPunctuationRules}, {"verticaltext", mVerticalText}};
  TextStyle caption = mTitleStyle;
  caption.fontSize = Rector::fontSize(32);
  caption.alignment = TextAnchor::MiddleLeft;
  caption.normal.textColor = scheme.txtColor;
  bool rules = mPunctuationRules;
  bool vertical = mVerticalText;
  for (int i = 0; i < 2; ++i) {
    const Rect r = toggleRect(i);
    ImmediateGui::color() = scheme.barColor;
    ImmediateGui::drawTexture(r, ImmediateGui::whiteTexture());
    ImmediateGui::color() = Color::white();
    const float pad = 24 * Rector::xscale;
    ImmediateGui::label({r.x + pad, r.y, r.width - 2 * pad, r.height},
                        StaticData::localString(rows[i].caption), caption);
    // The switch: a ring lit in the accent colour when on, a swatch of the page colour inside it.
    const float side = r.height * 0.6f;
    const Rect knob{r.xMax() - pad - side, r.y + (r.height - side) / 2, side, side};
    ImmediateGui::color() = rows[i].on ? scheme.selecedColor : Color::grey();
    ImmediateGui::drawTexture(knob, UIStyles::texRound);
    ImmediateGui::color() = rows[i].on ? scheme.selecedColor : scheme.bkColor;
    ImmediateGui::drawTexture({knob.x + 4, knob.y + 4, knob.width - 8, knob.height - 8}, UIStyles::texRound);
    ImmediateGui::color() = Color::white();
    if (ImmediateGui::button(r, "", UIStyles::emptyStyle)) (i == 0 ? rules : vertical) = !rows[i].on;
  }
  setTypesetting(rules, vertical);
}

}  // namespace lantai
