/*
 * Keeps decoded covers under a byte limit, dropping those wanted longest ago. A call to want()
 * decodes what is lacking, moves the ready covers to the front of mHeld, then trims from the back.
 * mAt finds an entry's record in that list and mBytes sums the recorded sizes, so the three must
 * change together.
 */
#include "library/CoverCache.h"

#include <exception>

#include "base/Log.h"
#include "content/BookLoader.h"

namespace lantai {

void CoverCache::setDrawSize(int width, int height) {
  // Only later decodes use the new size; covers already held keep theirs.
  mDrawWidth = width;
  mDrawHeight = height;
}

bool CoverCache::decode(BookInfoItem& item) {
  ++mDecodes;
  try {
    const std::string entry = item.id + "/cover.jpg";
    const std::optional<Bytes> bytes = item.existMode == BookExistMode::Internal
                                           ? BookLoader::internalEntry(item.id, entry)
                                           : BookLoader::externalEntry(item.pwPath, entry);
    if (bytes) item.cover = Image::decode(*bytes, mDrawWidth, mDrawHeight);
  } catch (const std::exception& e) {
    Log::error("cover of book {0} not loaded: {1}", item.id, e.what());
  }
  // A book without a cover shows none; it is not asked for again.
  item.coverFailed = item.cover.empty();
  return !item.coverFailed;
}

void CoverCache::hold(const BookInfoItemPtr& item) {
  const auto at = mAt.find(item.get());
  // An old record is taken out first, so mBytes does not count the cover twice.
  if (at != mAt.end()) {
    mBytes -= at->second->bytes;
    mHeld.erase(at->second);
  }
  mHeld.push_front(Held{item, item->cover.byteSize()});
  mBytes += mHeld.front().bytes;
  mAt[item.get()] = mHeld.begin();
}

void CoverCache::dropBeyondLimit(size_t keep) {
  // The covers just wanted sit at the front, so keep spares them even above the limit. With five
  // covers of 4 MiB, a 16 MiB limit and keep 3, one is dropped.
  while (mBytes > mByteLimit && mHeld.size() > keep) {
    Held& last = mHeld.back();
    if (BookInfoItemPtr item = last.item.lock()) {
      mAt.erase(item.get());
      item->cover = Image();
    } else {
      // The entry is gone; so is its key, which another entry may have now.
      for (auto it = mAt.begin(); it != mAt.end(); ++it)
        if (it->second == std::prev(mHeld.end())) {
          mAt.erase(it);
          break;
        }
    }
    mBytes -= last.bytes;
    mHeld.pop_back();
  }
}

bool CoverCache::want(const std::vector<BookInfoItemPtr>& entries,
                      std::chrono::steady_clock::time_point until) {
  bool complete = true;
  bool first = true;
  size_t wanted = 0;
  // In reverse, so that the first entry ends up the most recently wanted.
  std::vector<BookInfoItemPtr> ready;
  for (const BookInfoItemPtr& e : entries) {
    if (!e->readyToRead() || (e->cover.empty() && e->coverFailed)) continue;
    if (e->cover.empty()) {
      // Skips instead of stopping, so later entries that already have a cover still count as
      // wanted.
      if (!first && std::chrono::steady_clock::now() >= until) {
        complete = false;
        continue;
      }
      first = false;
      if (!decode(*e)) continue;
    }
    ready.push_back(e);
  }
  for (auto it = ready.rbegin(); it != ready.rend(); ++it) {
    hold(*it);
    ++wanted;
  }
  dropBeyondLimit(wanted);
  return complete;
}

}  // namespace lantai
