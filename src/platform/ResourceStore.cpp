/*
 * Turns extensionless resource names into files under one root folder, reads them as text, bytes
 * or decoded images, and keeps decoded images in a cache keyed by name. Dropping unused images is
 * deferred: unloadUnused only queues an operation, and endOfFrame, run by the frame loop, sweeps
 * the cache and then finishes it. The state is one static without a lock, so calls belong on one
 * thread.
 */
#include "platform/ResourceStore.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "base/Utf.h"
#include "platform/AsyncOperation.h"

namespace lantai {

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtensions[] = {".txt", ".bytes", ".pw", ".png", ".jpg"};

struct State {
  std::string root;
  std::map<std::string, Image> images;
  std::vector<std::shared_ptr<AsyncOperation>> pending;
};

State& st() {
  static State s;
  return s;
}

// Resource paths are relative names inside the packaged tree; anything that could leave it is refused.
bool safeResourcePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
  fs::path p(path);
  // Whole components are compared: "a..b" passes, while "books/../ui" is refused although it would
  // stay inside the tree.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

std::optional<Bytes> readFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

}  // namespace

// The cache is keyed by relative path, so the same key could mean another file under a new root.
void ResourceStore::setRoot(const std::string& folder) {
  st().root = folder;
  st().images.clear();
}

const std::string& ResourceStore::root() {
  return st().root;
}

std::optional<std::string> ResourceStore::locate(const std::string& path) {
  if (st().root.empty() || !safeResourcePath(path)) return std::nullopt;
  std::error_code ec;
  for (const char* ext : kExtensions) {
    std::string file = (fs::path(st().root) / (path + ext)).string();
    // The error_code overload makes a failed lookup move on to the next extension instead of
    // throwing.
    if (fs::is_regular_file(file, ec)) return file;
  }
  return std::nullopt;
}

std::optional<std::string> ResourceStore::loadText(const std::string& path) {
  auto file = locate(path);
  if (!file) return std::nullopt;
  auto data = readFile(*file);
  if (!data) return std::nullopt;
  std::string text(data->begin(), data->end());
  utf::stripBom(text);
  return text;
}

std::optional<Bytes> ResourceStore::loadBytes(const std::string& path) {
  auto file = locate(path);
  if (!file) return std::nullopt;
  return readFile(*file);
}

Image ResourceStore::loadImage(const std::string& path) {
  auto it = st().images.find(path);
  if (it != st().images.end()) return it->second;
  auto data = loadBytes(path);
  if (!data) return Image();
  Image img = Image::decode(*data);
  // Failures are not cached, so a later call tries the disk again.
  if (!img.empty()) st().images[path] = img;
  return img;
}

std::shared_ptr<AsyncOperation> ResourceStore::unloadUnused() {
  auto op = std::make_shared<AsyncOperation>();
  st().pending.push_back(op);
  return op;
}

void ResourceStore::returnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void ResourceStore::endOfFrame() {
  State& s = st();
  if (s.pending.empty()) return;
  // An image only the cache holds is unused.
  for (auto it = s.images.begin(); it != s.images.end();) {
    // The cache's own copy counts as one, so 2 or more means someone outside still holds the
    // image.
    if (it->second.useCount() <= 1)
      it = s.images.erase(it);
    else
      ++it;
  }
  // Taken out first so that an operation queued while these finish waits for the next sweep.
  auto ops = std::move(s.pending);
  s.pending.clear();
  for (auto& op : ops) op->finish();
}

size_t ResourceStore::cachedImageCount() {
  return st().images.size();
}

void ResourceStore::reset() {
  st().root.clear();
  st().images.clear();
  st().pending.clear();
}

}  // namespace lantai
