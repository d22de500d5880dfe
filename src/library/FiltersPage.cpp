#include "library/FiltersPage.h"

#include <algorithm>

#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "state/StaticData.h"
#include "ui/Rector.h"
#include "ui/UIStyles.h"

namespace lantai {

FiltersPage::FiltersPage(std::vector<std::string>& fs) : mFilters(&fs) {
  mBarRect = Rector::scaleRect(0, 0, Rector::developWidth, 120, GUIAlign::Bottom);
  mIndexesRect =
      Rector::scaleRect(0, 0, Rector::developWidth, 720, mBarRect, GUIAlign::Bottom, GUIAlign::Top);
  mIndexStyle.fontSize = Rector::fontSize(48);
  mIndexStyle.normal.textColor = Color::white();
  mIndexStyle.hover.textColor = Color::white();
  mIndexStyle.alignment = TextAnchor::MiddleCenter;
}

void FiltersPage::showFiltersPage() {
  mVisible = !mVisible;
  if (!mVisible) return;
  mFilterItems.clear();
  for (const std::string& f : *mFilters) {
    FilterItem item;
    item.str = StaticData::chineseSimplifiedString(f);
    item.style = mIndexStyle;
    mFilterItems.push_back(std::move(item));
  }
}

void FiltersPage::hideFiltersPage() {
  mVisible = false;
}

static bool selected(const std::string& str) {
  const auto& fs = StaticData::filters;
  return std::find(fs.begin(), fs.end(), str) != fs.end();
}

void FiltersPage::drawIndexs() {
  const Rect& p = mIndexesRect;
  const float s = mIndexSpacing * Rector::yscale;
  const float total = static_cast<float>(mFilterItems.size()) * s;
  // Rows that fit sit at the bottom of the panel. Rows that do not fit start at the top and scroll: an
  // offset kept from an opening with fewer rows must not push any of them out of reach.
  auto clampOffset = [&] {
    if (p.height >= total)
      mIndexOffsetY = p.height - total;
    else
      mIndexOffsetY = std::clamp(mIndexOffsetY, p.height - total, 0.0f);
  };
  clampOffset();

  const GuiEvent& ev = GuiEvent::current();
  if (ev.type == EventType::Repaint) {
    ImmediateGui::color() = UIStyles::scheme.barColor;
    ImmediateGui::drawTexture(p, ImmediateGui::whiteTexture());
    ImmediateGui::color() = Color::white();
    ImmediateGui::beginGroup(p);
    for (size_t h = 0; h < mFilterItems.size(); ++h) {
      FilterItem& item = mFilterItems[h];
      item.r = Rect{0, mIndexOffsetY + static_cast<float>(h) * s, p.width, s};
      ImmediateGui::color() = selected(item.str) ? mSelectedColor : UIStyles::scheme.frontColor;
      ImmediateGui::label(item.r, item.str, mIndexStyle);
      ImmediateGui::color() = Color::white();
    }
    ImmediateGui::endGroup();
  } else if (ev.type == EventType::MouseDown && !mMouseDown) {
    mMouseDown = true;
    mTappedIndex = -1;
    for (size_t h = 0; h < mFilterItems.size(); ++h) {
      Rect r = mFilterItems[h].r;
      r.y += p.y;
      if (Rector::rectContainsTouchPosition(r, Input::mousePosition())) mTappedIndex = static_cast<int>(h);
    }
  } else if (ev.type == EventType::MouseDrag && mMouseDown) {
    mIndexOffsetY -= ev.delta.y;
    clampOffset();
  } else if (ev.type == EventType::MouseUp) {
    mMouseDown = false;
    // A press that moved is a scroll, not a choice.
    if (mTappedIndex >= 0 && mTappedIndex < static_cast<int>(mFilterItems.size()) &&
        !ImmediateGui::pressIsDrag())
      toggle(mFilterItems[static_cast<size_t>(mTappedIndex)].str);
  }
}

void FiltersPage::toggle(const std::string& str) {
  auto& fs = StaticData::filters;
  auto it = std::find(fs.begin(), fs.end(), str);
  if (it == fs.end()) {
    fs.push_back(str);
    return;
  }
  // The last selected category among the rows stays selected: selected categories the page does not list
  // show no book of this shelf, so it would be empty.
  const bool otherShown = std::any_of(mFilterItems.begin(), mFilterItems.end(), [&](const FilterItem& item) {
    return item.str != str && selected(item.str);
  });
  if (otherShown) fs.erase(it);
}

}  // namespace lantai
