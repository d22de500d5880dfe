#include "import/NovelDecoder.h"

#include <algorithm>
#include <unordered_set>

#include "base/DataServices.h"
#include "base/Utf.h"
#include "import/Headings.h"

namespace lantai {
namespace {

// Fewer characters than this is no book: not even a title and one line.
constexpr size_t kMinWordChars = 10;

// Common characters of Chinese prose in both scripts; text decoded in the wrong encoding has few of them.
const std::unordered_set<char32_t>& commonChars() {
  static const std::unordered_set<char32_t> set = [] {
    const std::u32string list =
        U"的一是不了人我在有他這这中大來来上國国個个到說说們们為为子和你地出道也時时年得就那要下以生會会自著"
        U"着去之"
        U"過过家學学對对可她裡里後后小麼么心多天而能好都然沒没日於于起還还發发成事只作當当想看文無无開开手十"
        U"用主行"
        U"方又如前所本見见經经頭头面公同三已老從从動动兩两長长知民樣样現现分將将外但身些與与高意進进把法此實"
        U"实回二"
        U"理美點点月明其種种聲声全工己話话兒儿者向情部正名定女問问力機机給给等幾几很業业最間间新什打便位因重"
        U"被走"
        U"曰乃王軍军兵馬马見见云聞闻命令今";
    return std::unordered_set<char32_t>(list.begin(), list.end());
  }();
  return set;
}

struct Census {
  size_t visible = 0;  // code points that are not white space
  size_t bad = 0;      // U+FFFD and control characters
  size_t nul = 0;      // U+0000, which no text file holds
  size_t cjk = 0;
  size_t latin = 0;    // ASCII letters and digits
  size_t letters = 0;  // letters of any script, CJK ideographs included
  size_t common = 0;   // CJK characters of the common list
  void add(const Census& o) {
    visible += o.visible;
    bad += o.bad;
    nul += o.nul;
    cjk += o.cjk;
    latin += o.latin;
    letters += o.letters;
    common += o.common;
  }
};

// Punctuation, symbols and marks of the blocks novel files use: no letters of any script.
bool isPunctuationOrSymbol(char32_t cp) {
  return (cp >= 0x2000 && cp <= 0x2BFF) || (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFE10 && cp <= 0xFE6F) ||
         (cp >= 0xFF00 && cp <= 0xFF0F) || (cp >= 0xFF1A && cp <= 0xFF20) || (cp >= 0xFF3B && cp <= 0xFF40) ||
         (cp >= 0xFF5B && cp <= 0xFF65) || (cp >= 0xFFE0 && cp <= 0xFFEF) ||
         (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x00A0 && cp <= 0x00BF) || cp == 0xD7 || cp == 0xF7;
}

Census censusOf(std::string_view text) {
  Census c;
  const auto& common = commonChars();
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = utf::next(text, i);
    if (cp == U'\n' || cp == U'\r' || cp == U'\t' || utf::isWhiteSpace(cp) || cp == 0xFEFF) continue;
    ++c.visible;
    if (cp == 0) ++c.nul;
    if (cp == 0xFFFD || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      ++c.bad;
    } else if (isIdeograph(cp)) {
      ++c.cjk;
      ++c.letters;
      if (common.count(cp)) ++c.common;
    } else if ((cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') || (cp >= U'0' && cp <= U'9')) {
      ++c.latin;
      if (cp > U'9') ++c.letters;
    } else if (cp >= 0x80 && !isPunctuationOrSymbol(cp)) {
      ++c.letters;
    }
  }
  return c;
}

// Pieces of about 1 MiB, cut after a line end, so a text is looked at (and converted) piece by piece
// without a second copy of it: an LF is never part of a GB18030 or Big5 character.
template <typename F>
void forEachPiece(std::string_view bytes, F&& f) {
  constexpr size_t kPiece = 1 << 20;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = std::min(bytes.size(), at + kPiece);
    if (end < bytes.size()) {
      const size_t nl = bytes.find('\n', end);
      end = nl == std::string_view::npos ? bytes.size() : nl + 1;
    }
    f(bytes.substr(at, end - at));
    at = end;
  }
}

// Errors and census of a decoding, piece by piece.
struct Trial {
  size_t errors = 0;
  Census census;
};

Trial tryDecoding(std::string_view bytes, const char* name) {
  Trial t;
  forEachPiece(bytes, [&](std::string_view piece) {
    size_t errors = 0;
    t.census.add(censusOf(encoding::toUtf8Replacing(piece, name, errors)));
    t.errors += errors;
  });
  return t;
}

// Valid multi-byte sequences and bytes that belong to none.
struct Utf8Share {
  size_t multi = 0;
  size_t bad = 0;
};

Utf8Share utf8Share(std::string_view s) {
  Utf8Share r;
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    if (const uint8_t length = utf::decode(s, i, cp)) {
      ++r.multi;
      i += length;
    } else {
      ++r.bad;
      ++i;
    }
  }
  return r;
}

// UTF-16 saved without its mark: zero bytes (line ends, ASCII, U+3000) that no 8-bit Chinese text has,
// and one byte order that reads as sound Chinese.
const char* utf16WithoutMark(std::string_view bytes) {
  if (bytes.size() < 4 || bytes.size() % 2) return nullptr;
  const std::string_view head = bytes.substr(0, std::min<size_t>(bytes.size(), 1 << 16));
  if (head.find('\0') == std::string_view::npos) return nullptr;
  const char* best = nullptr;
  size_t bestCommon = 0;
  for (const char* name : {"UTF-16LE", "UTF-16BE"}) {
    size_t replaced = 0;
    const Census c = censusOf(encoding::toUtf8Replacing(head, name, replaced));
    const bool sound = c.cjk >= kMinWordChars && c.bad * 20 <= c.visible && c.common * 100 >= c.cjk * 8;
    if (sound && (!best || c.common > bestCommon)) {
      best = name;
      bestCommon = c.common;
    }
  }
  return best;
}

// LF line ends and no byte-order mark, in place.
void normaliseLines(std::string& text) {
  size_t from = utf::startsWith(text, "\xEF\xBB\xBF") ? 3 : 0, to = 0;
  if (text.find('\r') == std::string::npos) {
    if (from) text.erase(0, from);
    return;
  }
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\r') {
      text[to++] = '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      text[to++] = text[i];
    }
  }
  text.resize(to);
}

}  // namespace

DecodedNovel decodeNovel(const Bytes& raw) {
  if (raw.empty()) throw NotANovelError("the file is empty");
  const std::string_view bytes(reinterpret_cast<const char*>(raw.data()), raw.size());
  DecodedNovel d;
  std::string text;

  if (utf::startsWith(bytes, "\xEF\xBB\xBF")) {
    d.encoding = "UTF-8";
    const std::string_view body = bytes.substr(3);
    d.replaced = utf8Share(body).bad;
    text = d.replaced ? utf::sanitize(body) : std::string(body);
  } else if (utf::startsWith(bytes, "\xFF\xFE") || utf::startsWith(bytes, "\xFE\xFF")) {
    d.encoding = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
    text = encoding::toUtf8Replacing(bytes.substr(2), d.encoding, d.replaced);
  } else if (const char* utf16 = utf16WithoutMark(bytes)) {
    d.encoding = utf16;
    text = encoding::toUtf8Replacing(bytes, d.encoding, d.replaced);
  } else {
    const Utf8Share share = utf8Share(bytes);
    // A file written in UTF-8 with a few damaged bytes stays UTF-8: the bad bytes are a small fraction of
    // its multi-byte characters. In GB18030 or Big5 text valid UTF-8 sequences are rare and bad ones many.
    if (share.bad == 0 || (share.multi >= 16 && share.bad * 50 <= share.multi)) {
      d.encoding = "UTF-8";
      d.replaced = share.bad;
      text = share.bad ? utf::sanitize(bytes) : std::string(bytes);
    } else {
      // Both are tried piece by piece (what they would give is counted, not kept); then the better one
      // decodes the file once.
      const Trial gb = tryDecoding(bytes, "GB18030");
      const Trial big5 = tryDecoding(bytes, "BIG5-HKSCS");
      bool useBig5 = big5.errors < gb.errors;
      if (big5.errors == gb.errors) useBig5 = big5.census.common > gb.census.common;
      d.encoding = useBig5 ? "BIG5-HKSCS" : "GB18030";
      text = encoding::toUtf8Replacing(bytes, d.encoding, d.replaced);
    }
  }
  normaliseLines(text);
  d.text = std::move(text);

  const Census c = censusOf(d.text);
  if (c.visible == 0) throw NotANovelError("the file holds no text");
  // Zero bytes are binary data (a compressed file renamed, say), never a character of a text.
  if (c.nul > 0)
    throw NotANovelError("the file is binary data, not text (" + std::to_string(c.nul) + " zero bytes)");
  if (c.bad * 20 > c.visible)
    throw NotANovelError("the file is not text in UTF-8, UTF-16, GB18030 or Big5 (" + std::to_string(c.bad) +
                         " of " + std::to_string(c.visible) + " characters do not decode)");
  if (c.visible < kMinWordChars) throw NotANovelError("the file is too small to be a novel");
  if (c.cjk < kMinWordChars) throw NotANovelError("the file holds no Chinese text");
  if (c.cjk * 2 < c.letters)
    throw NotANovelError("the file is not Chinese text (" + std::to_string(c.cjk) + " of its " +
                         std::to_string(c.letters) + " letters are Chinese)");
  // Bytes that decode but mean nothing (random data in a CJK encoding) give rare characters only.
  if (c.cjk >= 200 && c.common * 100 < c.cjk * 8)
    throw NotANovelError("the file does not read as Chinese text in any encoding tried");
  return d;
}

}  // namespace lantai
