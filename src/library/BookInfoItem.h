#pragma once
// One book as the shelf shows it: the texts of its introduction, its cover, whether it is on the device,
// the progress of its download and its row. It draws itself as one row of the shelf.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Types.h"
#include "platform/Image.h"
#include "platform/TextStyle.h"
#include "state/BookEntry.h"

namespace lantai {

class BookInfoItem : public BookEntry {
 public:
  // The styles take BookStore::defaultFont, so an entry is made once the shelf screen has set it.
  BookInfoItem();

  int32_t index = 0;
  Rect rect;  // the row inside the shelf's content area, before scrolling
  std::string title;
  std::string writer;
  std::string catalog;
  std::string description;
  // Decoded for rows on and near the screen (CoverCache), empty otherwise.
  Image cover;
  bool coverFailed = false;  // the archive has no cover that decodes: the row shows none
  TextStyle style;
  TextStyle styleStr;
  std::function<void(int)> onBookItemPressed;
  float dlProgress = 0;

  bool downloading() const { return existMode == BookExistMode::Downloading; }
  bool readyToRead() const {
    return existMode == BookExistMode::Internal || existMode == BookExistMode::Downloaded;
  }
  // The placeholder caption of the mode, one character per line.
  std::string coverStr() const;

  // Draws the row moved down by offsety (the shelf's scroll offset), inside the shelf's content group.
  void draw(float offsety);

  // Introduction fields are cut to these many characters when read: a row shows a few lines of them.
  static constexpr size_t kMaxNameLength = 200;
  static constexpr size_t kMaxDescriptionLength = 4000;

  // The description as its rectangle shows it, laid out once per text and size: whole where it fits,
  // otherwise the longest start that fits the rectangle's lines with "…" after it. In the style's font
  // size as the row sets it.
  const std::string& shownDescription(float width, float height);

 private:
  std::string mShownFrom;
  std::string mShownDescription;
  float mShownWidth = -1;
  float mShownHeight = -1;
  int mShownFontSize = 0;
};

using BookInfoItemPtr = std::shared_ptr<BookInfoItem>;

}  // namespace lantai
