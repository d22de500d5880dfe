// The typesetter as the reader drives it, with the book font: a chapter paginated at any font size and line
// length, with and without the line-start and line-end rules, in rows and in columns. Every text line is
// non-empty, begins where the one before ended (the lines of a paragraph joined give the paragraph, and the
// paragraphs the text), ends on a character boundary and fits its length (marks held at half width counted
// at half) unless it is a single character wider than the line.
//
// Input: a flags byte (1: line rules, 2: columns), a font size byte, two bytes of line length, then the text
// (bad UTF-8 replaced, as the decoder leaves a book's text).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/Utf.h"
#include "platform/FontMetrics.h"
#include "platform/TextStyle.h"
#include "platform/VerticalText.h"
#include "reader/LineRules.h"
#include "reader/Paginator.h"

namespace {

using lantai::Paginator;

const lantai::Font& bookFont() {
  static const lantai::Font font = [] {
    lantai::Log::setEcho(false);  // a character wider than its line is logged, thousands of times a second
    return lantai::Font::load("Noto Serif CJK TC");
  }();
  return font;
}

void fail(const char* what) {
  std::fprintf(stderr, "fuzz_linerules: %s\n", what);
  std::abort();
}

int advanceOf(char32_t cp, int size, bool vertical) {
  const int a = vertical ? lantai::VerticalText::advance(bookFont(), cp, size)
                         : lantai::FontMetrics::advance(bookFont(), cp, size);
  return std::clamp(a, 0, 32767);
}

void checkLine(Paginator& p, const Paginator::Line& line, float limit, int size, bool vertical, bool rules) {
  if (line.str.empty()) fail("an empty text line");
  if (!lantai::utf::isValid(line.str)) fail("a line that ends inside a character");
  std::vector<char32_t> cps;
  for (size_t i = 0; i < line.str.size();) cps.push_back(lantai::utf::next(line.str, i));
  // A character wider than the line is a line of its own (with the rules, with the spaces after it, which
  // hang past the line's end).
  size_t visible = cps.size();
  while (rules && visible > 1 && cps[visible - 1] == U' ') --visible;
  if (visible == 1) return;
  if (!rules) {
    float length = 0;
    for (char32_t cp : cps) length += static_cast<float>(advanceOf(cp, size, vertical));
    if (length > limit) fail("a line longer than its length");
    return;
  }
  // With the rules, marks may be set at half width, squeezed or spaced: the line as placed for drawing.
  std::vector<lantai::SetChar> placed;
  const float drawn = p.placeLine(line, placed);
  if (placed.size() != cps.size()) fail("a placed line of other characters");
  if (drawn > limit + 0.01f) fail("a line longer than its length");
}

}  // namespace

// fontconfig keeps its configuration until the process ends; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const bool rules = data[0] & 1;
  const bool vertical = data[0] & 2;
  const int fontSize = 8 + data[1] % 120;
  const float length = static_cast<float>(1 + ((data[2] << 8) | data[3]) % 1600);
  const std::string text =
      lantai::utf::sanitize(std::string_view(reinterpret_cast<const char*>(data) + 4, size - 4));

  Paginator p;
  lantai::TextStyle style;
  style.font = bookFont();
  style.fontSize = fontSize;
  style.wordWrap = false;
  p.setPageStyle(style);
  // The page's other side is the line length given; a page holds a few lines.
  const float depth = static_cast<float>(fontSize) * 2 * 5;
  p.setPageRect(vertical ? lantai::Rect{0, 0, depth, length} : lantai::Rect{0, 0, length, depth});
  p.setPageWidth(vertical ? depth : length);
  p.setOptions({rules, vertical});
  if (p.lineLength() != length) fail("the line length is not the one set");

  std::vector<Paginator::Page> pages;
  p.calculatePages(text, pages);

  // The lines in order, each beginning where the text left off (line feeds between paragraphs skipped); a
  // heading line stands for its whole paragraph.
  size_t at = 0;
  for (const auto& page : pages) {
    for (const auto& line : page.lines) {
      while (at < text.size() && text[at] == '\n') ++at;
      if (line.byteBegin < 0 || static_cast<size_t>(line.byteBegin) != at) fail("a line out of its place");
      if (line.heading) {
        const size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end;
        continue;
      }
      if (text.compare(at, line.str.size(), line.str) != 0) fail("a line that is not the text");
      checkLine(p, line, length, fontSize, vertical, rules);
      at += line.str.size();
    }
  }
  while (at < text.size() && text[at] == '\n') ++at;
  if (at != text.size()) fail("text that no line holds");
  return 0;
}
