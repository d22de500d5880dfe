// The novel importer on hostile files: decoding either refuses the bytes with NotANovelError or gives
// valid UTF-8 without CR; splitting gives titled chapters whose titles hold no line break and whose
// paragraphs are set in the house form, and the survey of the result runs to its end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Utf.h"
#include "import/BookSurvey.h"
#include "import/NovelDecoder.h"
#include "import/NovelSplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lantai::DecodedNovel decoded;
  try {
    decoded = lantai::decodeNovel(lantai::Bytes(data, data + size));
  } catch (const lantai::NotANovelError&) {
    return 0;
  }
  if (!lantai::utf::isValid(decoded.text) || decoded.text.find('\r') != std::string::npos) std::abort();
  const lantai::NovelBook book = lantai::splitNovel(decoded.text);
  if (book.chapters.empty()) std::abort();
  for (const auto& c : book.chapters) {
    if (c.title.empty() || c.title.find('\n') != std::string::npos || !lantai::utf::isValid(c.title))
      std::abort();
    for (const auto& p : c.paragraphs)
      if (p.rfind("\u3000\u3000", 0) != 0 || p.find('\n') != std::string::npos) std::abort();
  }
  (void)lantai::surveyBook(book, decoded.text);
  return 0;
}
