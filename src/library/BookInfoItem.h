#pragma once
// One book as the shelf shows it: the texts of its introduction, its cover, whether it is on the device,
// the progress of its download and its row. It draws itself as one row of the shelf.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Image.h"
#include "platform/TextStyle.h"
#include "platform/Types.h"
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
  Image cover;
  TextStyle style;
  TextStyle styleStr;
  std::function<void(int)> onBookItemPressed;
  float dlProgress = 0;

  bool downloading() const { return existMode == BookExistMode::Downloading; }
  bool readyToRead() const { return existMode == BookExistMode::Internal || existMode == BookExistMode::Downloaded; }
  // The placeholder caption of the mode, one character per line.
  std::string coverStr() const;

  // Draws the row moved down by offsety (the shelf's scroll offset), inside the shelf's content group.
  void draw(float offsety);
};

using BookInfoItemPtr = std::shared_ptr<BookInfoItem>;

}  // namespace lantai
