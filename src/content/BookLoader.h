#pragma once
// The one way the app reads a file out of a book: packaged books from the resource "books/<id>", downloaded
// ones from their archive file (deciphered as a whole when it is enciphered). Entry paths are
// "<id>/<filePath>", or "<cat>/<id>/<filePath>" for the catalogue forms.
//
// The decompressed stream of the last few archives is kept, so reading every chapter of the open book
// decompresses it once. Packaged archives are keyed by their resource file; a downloaded archive by its
// path and its file identity (inode, size, modification and change times), so one that is rewritten on
// disk is read afresh. A lookup runs over the cached stream exactly as over a fresh one.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/Files.h"
#include "platform/Image.h"
#include "state/BookEntry.h"

namespace lantai {

// A book archive that was read but lacks the file asked for.
class MissingEntryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BookLoader {
 public:
  // Dispatch by exist mode: Internal and Downloaded read their archive; any other mode raises
  // "Book {0} Exist Mode Error : {1}".
  static std::string LoadBookText(const BookEntry& item, const std::string& filePath);
  static std::string LoadBookText(const std::shared_ptr<BookEntry>& item, const std::string& filePath);
  static Image LoadBookTexture(const BookEntry& item, const std::string& filePath);
  static Image LoadBookTexture(const std::shared_ptr<BookEntry>& item, const std::string& filePath);

  static std::string LoadInternalText(const std::string& bookName, const std::string& filePath);
  static Image LoadInternalTexture(const std::string& bookName, const std::string& filePath);
  static std::string LoadExternalText(const std::string& bookName, const std::string& filePath,
                                      const std::string& pwPath);
  static Image LoadExternalTexture(const std::string& bookName, const std::string& filePath,
                                   const std::string& pwPath);
  static std::string LoadText(const std::string& cat, const std::string& bookName,
                              const std::string& filePath, const std::string& pwPath);
  // No image (an empty one) when the entry is missing.
  static Image LoadTexture(const std::string& cat, const std::string& bookName, const std::string& filePath,
                           const std::string& pwPath);

  // Chapter k (from 0): book/page_<k+1>.txt; a text that begins with StaticData::encryptMark has every
  // marker removed and the rest deciphered with the string form of DecryptDES and the configured key.
  // The Simplified conversion is left to the caller.
  static std::string LoadChapterText(const BookEntry& item, int k);
  static std::string LoadChapterText(const std::shared_ptr<BookEntry>& item, int k);
  // A text entry as LoadBookText reads it, without a copy where it can: valid UTF-8 lies in the inflated
  // archive, which `archive` keeps while it is held; any other text is `owned` (and `text` is empty).
  struct TextSpan {
    std::string_view text;
    std::shared_ptr<const void> archive;
    std::string owned;
    std::string_view view() const { return archive ? text : std::string_view(owned); }
  };
  static TextSpan LoadBookTextSpan(const BookEntry& item, const std::string& filePath);
  // Chapter k by the same rule, without a copy where it can: an enciphered chapter is `owned`. A book of
  // 100 000 chapters held its texts twice while they were read.
  static TextSpan LoadChapterSpan(const BookEntry& item, int k);
  // The rule itself, for a chapter text already read.
  static std::string decipherChapterText(std::string text);

  // Raw entry bytes of a packaged or downloaded archive; none when the entry is missing.
  static std::optional<Bytes> internalEntry(const std::string& bookName, const std::string& entryPath);
  static std::optional<Bytes> externalEntry(const std::string& pwPath, const std::string& entryPath);

  // Drops every cached archive.
  static void clearCache();
  // Number of decompressions done so far (for tests and benchmarks of the cache).
  static uint64_t decompressCount();
  // Whether archives are cached at all (on by default).
  static void setCacheEnabled(bool enabled);
};

}  // namespace lantai
