#pragma once
// A cover picture drawn from the book's title and author with the book font, for books that come
// without one: a cloth-coloured board, a frame, and a pale title slip with the title set vertically.
#include <string>

#include "base/Files.h"

namespace lantai {

// A cover picture is no larger than this; a file beyond it is no cover.
constexpr uint64_t kMaxCoverBytes = 16ull << 20;

// A cover picture's bytes from a file the user names: a regular file of at most kMaxCoverBytes, its size
// checked before it is read (FileError otherwise; a FIFO or device is never read).
Bytes readCoverFile(const std::string& path);

// JPEG bytes of a 400 x 640 cover (the shelf's 0.625 aspect). The board colour follows from the title,
// so every book looks different and the same book always looks the same.
Bytes drawCover(const std::string& title, const std::string& author, const std::string& fontName);

}  // namespace lantai
