// The reading screen's typesetting options: the switches of the "more" view for line-start and line-end
// rules and for pages set in columns, and the place kept across repagination (the first character of the
// page).
#include <algorithm>

#include "base/Utf.h"
#include "platform/ImmediateGui.h"
#include "reader/AllPages.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai {

Rect AllPages::pageRectOfScreen() {
  return Rector::scaleRect(0, 60, Rector::developWidth - 40, 1100, GUIAlign::Top);
}

float AllPages::lineWidthOf(const Rect& pageRect, float sideSpace) {
  return pageRect.width - Rector::xscale * sideSpace;
}

int32_t AllPages::shownCodePointOffset() const {
  if (mChapterIndex < 0 || mChapterIndex >= static_cast<int>(mChapters.size())) return -1;
  const Chapter& chp = mChapters[static_cast<size_t>(mChapterIndex)];
  if (chp.dirty || chp.pages.empty()) return -1;
  const size_t bytes = std::min(Paginator::pageByteBegin(chp.pages, mPageIndex), chp.content.size());
  // Counted in code points, which stay when the text is shown in other characters of the same count.
  int32_t cps = 0;
  for (size_t i = 0; i < bytes;) {
    utf::next(chp.content, i);
    ++cps;
  }
  return cps;
}

void AllPages::setTypesetting(bool punctuationRules, bool verticalText) {
  const Paginator::Options& now = mPaginator.options();
  if (punctuationRules == now.punctuationRules && verticalText == now.verticalText) return;
  Paginator::Options options = now;
  options.punctuationRules = punctuationRules;
  options.verticalText = verticalText;
  mPaginator.setOptions(options);
  rebuildPages();
}

Rect AllPages::toggleRect(int row) {
  return Rector::scaleRect(0, 150 + 120 * static_cast<float>(row), 640, 96, GUIAlign::Top);
}

void AllPages::drawTypesettingToggles() {
  const Scheme& scheme = UIStyles::scheme;
  const Paginator::Options& options = mPaginator.options();
  const struct {
    const char* caption;
    bool on;
  } rows[] = {{"punctuationrules", options.punctuationRules}, {"verticaltext", options.verticalText}};
  TextStyle caption = mTitleStyle;
  caption.fontSize = Rector::fontSize(32);
  caption.alignment = TextAnchor::MiddleLeft;
  caption.normal.textColor = scheme.txtColor;
  bool rules = options.punctuationRules;
  bool vertical = options.verticalText;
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
