#pragma once
// The decoded covers of the shelf's rows on and near the screen. An entry holds its cover while the cache
// counts it; once the bytes of the covers held pass the limit, the covers wanted longest ago are dropped
// (their entries' cover emptied) and decoded again when their rows come near the screen. Covers are
// decoded at about the size they are drawn at.
#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "library/BookInfoItem.h"

namespace lantai {

class CoverCache {
 public:
  static constexpr size_t kDefaultByteLimit = 16u << 20;
  explicit CoverCache(size_t byteLimit = kDefaultByteLimit) : mByteLimit(byteLimit) {}

  // The size covers are drawn at, in pixels (they are decoded to no less than it).
  void setDrawSize(int width, int height);
  // Makes each entry's cover ready, in order: entries not on the device have none; a cover that is not
  // held is decoded while the clock is before `until` (the first always). Every entry given counts as
  // wanted now, so none of them is dropped for the others. False when some were left for a later call.
  bool want(const std::vector<BookInfoItemPtr>& entries, std::chrono::steady_clock::time_point until);
  // Bytes of the covers held (BookInfoItem::cover, Image::byteSize), and how many there are.
  size_t bytes() const { return mBytes; }
  size_t count() const { return mHeld.size(); }
  size_t byteLimit() const { return mByteLimit; }
  // Covers decoded so far (for tests and benchmarks).
  size_t decodes() const { return mDecodes; }

 private:
  struct Held {
    std::weak_ptr<BookInfoItem> item;
    size_t bytes = 0;
  };
  using List = std::list<Held>;  // most recently wanted first
  void hold(const BookInfoItemPtr& item);
  void dropBeyondLimit(size_t keep);
  bool decode(BookInfoItem& item);

  size_t mByteLimit;
  int mDrawWidth = 0;
  int mDrawHeight = 0;
  List mHeld;
  std::unordered_map<const BookInfoItem*, List::iterator> mAt;
  size_t mBytes = 0;
  size_t mDecodes = 0;
};

}  // namespace lantai
