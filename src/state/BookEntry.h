#pragma once
// The part of a catalogue entry that the book loader reads. The shelf's BookInfoItem derives from it and
// adds the texts, cover and row; entries are shared (std::shared_ptr) because the open book's entry must
// outlive the shelf screen that made it.
#include <memory>
#include <string>

#include "state/BookExistMode.h"

namespace lantai {

struct BookEntry {
  virtual ~BookEntry() = default;
  std::string id;
  BookExistMode existMode = BookExistMode::None;
  std::string pwPath;  // the downloaded archive; empty for packaged books
};

using BookEntryPtr = std::shared_ptr<BookEntry>;

}  // namespace lantai
