/*
 * Draws a fixed-size JPEG cover from a title, an author and a font name, and reads a ready-made
 * cover file under a size limit. The title's hash picks the board colour; one canvas is then
 * painted back to front: board, frame, slip, text. Title and author share one column routine and
 * one text style, whose font size is set before each call.
 */
#include "import/BookCover.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/Utf.h"
#include "platform/FontMetrics.h"
#include "platform/TextStyle.h"
#include "platform/render/Canvas.h"

namespace lantai {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 640;

// 32-bit FNV-1a with wrapping unsigned arithmetic. Reading bytes as unsigned char avoids sign
// extension of non-ASCII bytes, which would make the colour depend on the platform.
uint32_t hashOf(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Muted cloth colours of traditional thread-bound books.
Color boardColour(const std::string& title) {
  static const Color palette[] = {
      Color::rgba8(38, 60, 92),   // indigo
      Color::rgba8(96, 36, 34),   // cinnabar brown
      Color::rgba8(44, 78, 64),   // pine green
      Color::rgba8(70, 52, 88),   // aubergine
      Color::rgba8(104, 78, 40),  // ochre
      Color::rgba8(52, 58, 62),   // ink grey
  };
  // Adding, removing or reordering colours changes the covers of existing titles.
  return palette[hashOf(title) % (sizeof palette / sizeof palette[0])];
}

void drawColumn(Canvas& canvas, const std::u32string& chars, Rect slip, const TextStyle& style,
                Color colour) {
  // Also keeps the division below from dividing by zero.
  if (chars.empty()) return;
  // Three characters at size 56 in a height of 372 get min(124, 70) = 70 each and start 81 down,
  // so short texts stay together in the middle.
  const float step =
      std::min(slip.height / static_cast<float>(chars.size()), static_cast<float>(style.fontSize) * 1.25f);
  float y = slip.y + (slip.height - step * static_cast<float>(chars.size())) / 2;
  for (char32_t c : chars) {
    canvas.drawText({slip.x, y, slip.width, step}, utf::fromUtf32(std::u32string(1, c)), style, colour);
    y += step;
  }
}

}  // namespace

Bytes readCoverFile(const std::string& path) {
  try {
    return files::readFileAtMost(path, kMaxCoverBytes);
  } catch (const FileTooLargeError&) {
    // Only the size error is reworded; other errors from the read pass through unchanged.
    throw FileError(files::shown(path) + " is no cover: larger than " + std::to_string(kMaxCoverBytes >> 20) +
                    " MiB");
  }
}

Bytes drawCover(const std::string& title, const std::string& author, const std::string& fontName) {
  Canvas canvas(kWidth, kHeight);
  const Color board = boardColour(title);
  canvas.clear(board);
  const Color line = Color::rgba8(222, 206, 170);
  // Double frame.
  for (float inset : {14.0f, 22.0f}) {
    const float t = inset == 14.0f ? 3.0f : 1.5f;
    canvas.fillRect({inset, inset, kWidth - 2 * inset, t}, line);
    canvas.fillRect({inset, kHeight - inset - t, kWidth - 2 * inset, t}, line);
    canvas.fillRect({inset, inset, t, kHeight - 2 * inset}, line);
    canvas.fillRect({kWidth - inset - t, inset, t, kHeight - 2 * inset}, line);
  }

  TextStyle style;
  style.font = Font::load(fontName);
  style.alignment = TextAnchor::MiddleCenter;
  style.clipping = TextClipping::Overflow;

  // Title slip near the top right, as on a string-bound volume.
  std::u32string chars = utf::toUtf32(title);
  // Counted in code points, so the cut never splits a UTF-8 sequence.
  if (chars.size() > 12) chars.resize(12);
  const Rect slip{kWidth - 150.0f, 48.0f, 86.0f, 400.0f};
  canvas.fillRect(slip, Color::rgba8(238, 228, 204));
  canvas.fillRect({slip.x + 5, slip.y + 5, slip.width - 10, 1.5f}, Color::rgba8(150, 40, 36));
  canvas.fillRect({slip.x + 5, slip.yMax() - 6.5f, slip.width - 10, 1.5f}, Color::rgba8(150, 40, 36));
  // Eight characters give 360 / 8 / 1.25 = 36; four give 72, clamped to 56; twelve give exactly
  // the minimum, 24.
  style.fontSize = std::clamp(static_cast<int>(360 / std::max<size_t>(chars.size(), 1) / 1.25f), 24, 56);
  drawColumn(canvas, chars, {slip.x, slip.y + 14, slip.width, slip.height - 28}, style,
             Color::rgba8(30, 26, 24));

  // Author, small and vertical, left of the slip.
  std::u32string by = utf::toUtf32(author);
  if (by.size() > 10) by.resize(10);
  style.fontSize = 26;
  drawColumn(canvas, by, {slip.x - 60, slip.y + 150, 40, 300}, style, line);

  return canvas.image().encodeJpeg(90);
}

}  // namespace lantai
