#pragma once
// The category filter panel above the shelf's bar: one row per known category; a tap selects or
// deselects it in StaticData::filters, and the last selected category of the rows always stays selected.
// Rows that do not fit in the panel scroll.
#include <string>
#include <vector>

#include "base/Types.h"
#include "platform/TextStyle.h"

namespace lantai {

class FiltersPage {
 public:
  struct FilterItem {
    Rect r;           // inside the panel, pixels
    std::string str;  // the category as shown
    TextStyle style;
  };

  // fs is the shelf's category list, kept by reference: the page shows what the shelf has learnt.
  explicit FiltersPage(std::vector<std::string>& fs);

  void showFiltersPage();  // toggles; rows are rebuilt when the page opens
  void hideFiltersPage();
  bool visible() const { return mVisible; }
  // For every GUI event while the page is open.
  void drawIndexs();

  // Read access for tests.
  const Rect& barRect() const { return mBarRect; }
  const Rect& indexesRect() const { return mIndexesRect; }
  const std::vector<FilterItem>& filterItems() const { return mFilterItems; }
  float indexOffsetY() const { return mIndexOffsetY; }
  int tappedIndex() const { return mTappedIndex; }

 private:
  // Selects or deselects a category; the last selected one among the rows stays selected.
  void toggle(const std::string& str);

  Rect mBarRect;
  Rect mIndexesRect;
  TextStyle mIndexStyle;
  std::vector<std::string>* mFilters;
  std::vector<FilterItem> mFilterItems;
  bool mVisible = false;
  Color mSelectedColor = Color::cyan();
  bool mMouseDown = false;
  int mTappedIndex = -1;
  float mIndexOffsetY = 0;
  float mIndexSpacing = 100;
};

}  // namespace lantai
