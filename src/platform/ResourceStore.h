#pragma once
// Packaged resources by path without extension ("books/list", "books/sgyy", "common/chars", "ui/mask").
// The extension is found by trying .txt, .bytes, .pw, .png, .jpg in that order. Loaded images are cached
// and shared; unloadUnused drops the ones nothing refers to any more.
#include <memory>
#include <optional>
#include <string>

#include "base/Files.h"
#include "platform/Image.h"

namespace lantai {

class AsyncOperation;

class ResourceStore {
 public:
  static void setRoot(const std::string& folder);
  static const std::string& root();
  // The file behind a resource path, if any.
  static std::optional<std::string> locate(const std::string& path);
  static std::optional<std::string> loadText(const std::string& path);
  static std::optional<Bytes> loadBytes(const std::string& path);
  // An empty Image when absent or undecodable.
  static Image loadImage(const std::string& path);
  // Releases cached resources nothing refers to; the operation is done at the end of the frame.
  static std::shared_ptr<AsyncOperation> unloadUnused();
  // Hands memory freed since (a book's inflated archive, a list's scratch) back to the system, so that it
  // no longer counts as the process's resident memory.
  static void returnFreedMemory();
  // Runtime side: finishes the pending unload operations (end of every frame).
  static void endOfFrame();
  // Number of cached images (tests).
  static size_t cachedImageCount();
  // Forgets the root and the cache (tests).
  static void reset();
};

}  // namespace lantai
