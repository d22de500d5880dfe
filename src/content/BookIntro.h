#pragma once
// The introduction file of a book ("intro.txt"): title;writer;category;description. Split at every ";",
// empty pieces dropped (so ";;" is one separator), the first four pieces taken, nothing trimmed (a line
// break after the description belongs to it). Missing fields stay empty.
#include <string>
#include <string_view>
#include <vector>

namespace lantai {

struct BookIntro {
  std::string title;
  std::string writer;
  std::string catalog;
  std::string description;

  static std::vector<std::string> fields(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find(';', start);
      if (end == std::string_view::npos) end = text.size();
      if (end > start) out.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }

  static BookIntro parse(std::string_view text) {
    const auto f = fields(text);
    BookIntro intro;
    if (f.size() > 0) intro.title = f[0];
    if (f.size() > 1) intro.writer = f[1];
    if (f.size() > 2) intro.catalog = f[2];
    if (f.size() > 3) intro.description = f[3];
    return intro;
  }

  // The file text; a ";" inside a field would split it, so the full-width form takes its place.
  std::string toText() const {
    auto clean = [](std::string s) {
      for (size_t p = s.find(';'); p != std::string::npos; p = s.find(';', p))
        s.replace(p, 1, "\xEF\xBC\x9B");
      return s;
    };
    return clean(title) + ";" + clean(writer) + ";" + clean(catalog) + ";" + clean(description);
  }
};

}  // namespace lantai
