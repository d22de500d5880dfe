#include "pwpack/NovelText.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>

#include "platform/DataServices.h"
#include "platform/Utf.h"

namespace lantai::pwpack {
namespace {

const std::string kIndent = "\u3000\u3000";
const std::string kHeadingIndent = "\u3000\u3000\u3000\u3000";
const std::string kTitleSeparator = "\u2000";

int digitValue(char32_t c) {
  switch (c) {
    case U'〇': case U'零': case U'○': case U'Ｏ': return 0;
    case U'一': case U'—': case U'壹': return 1;
    case U'二': case U'兩': case U'两': case U'貳': return 2;
    case U'三': case U'參': return 3;
    case U'四': case U'肆': return 4;
    case U'五': case U'伍': return 5;
    case U'六': case U'陸': return 6;
    case U'七': case U'柒': return 7;
    case U'八': case U'捌': return 8;
    case U'九': case U'玖': return 9;
    default: break;
  }
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'０' && c <= U'９') return static_cast<int>(c - U'０');
  return -1;
}

long unitValue(char32_t c) {
  switch (c) {
    case U'十': case U'拾': return 10;
    case U'百': case U'佰': return 100;
    case U'千': case U'仟': return 1000;
    case U'萬': case U'万': return 10000;
    default: return 0;
  }
}

bool isNumeral(char32_t c) { return digitValue(c) >= 0 || unitValue(c) > 0 || c == U'廿' || c == U'卅'; }

bool isKind(char32_t c) { return c == U'回' || c == U'卷' || c == U'章'; }

bool isSpace(char32_t c) { return utf::isWhiteSpace(c) || c == 0xFEFF; }

// Characters that carry text, as opposed to separators, rules and spaces.
bool isWordChar(char32_t c) {
  return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF) ||
         (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
         (c >= U'０' && c <= U'９') || (c >= U'Ａ' && c <= U'Ｚ') || (c >= U'ａ' && c <= U'ｚ');
}

size_t wordChars(std::u32string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), isWordChar));
}

std::u32string trim32(std::u32string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return std::u32string(s.substr(b, e - b));
}

std::string u8(std::u32string_view s) { return utf::fromUtf32(s); }

bool isNameSeparator(char32_t c) {
  return isSpace(c) || c == U'：' || c == U':' || c == U'、' || c == U'.' || c == U'．' || c == U'，' ||
         c == U',' || c == U'-' || c == U'－';
}

// Finds 第<numerals><kind> at or after `from`; returns its start or npos.
size_t findHeadingAt(std::u32string_view s, size_t from, size_t* end = nullptr) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] != U'第') continue;
    size_t j = i + 1;
    while (j < s.size() && isNumeral(s[j])) ++j;
    if (j > i + 1 && j < s.size() && isKind(s[j])) {
      if (end) *end = j + 1;
      return i;
    }
  }
  return std::u32string_view::npos;
}

// Common characters of Chinese prose in both scripts; a wrong decoding yields few of them.
const std::unordered_set<char32_t>& commonChars() {
  static const std::unordered_set<char32_t> set = [] {
    const std::u32string list =
        U"的一是不了人我在有他這这中大來来上國国個个到說说們们為为子和你地出道也時时年得就那要下以生會会自著着去之"
        U"過过家學学對对可她裡里後后小麼么心多天而能好都然沒没日於于起還还發发成事只作當当想看文無无開开手十用主行"
        U"方又如前所本見见經经頭头面公同三已老從从動动兩两長长知民樣样現现分將将外但身些與与高意進进把法此實实回二"
        U"理美點点月明其種种聲声全工己話话兒儿者向情部正名定女問问力機机給给等幾几很業业最間间新什打便位因重被走"
        U"曰乃王玄德操孔明軍军兵馬马";
    return std::unordered_set<char32_t>(list.begin(), list.end());
  }();
  return set;
}

struct Score {
  size_t errors = 0;
  size_t common = 0;
};

Score scoreDecoding(const Bytes& raw, const std::string& enc) {
  Score s;
  const std::string_view all(reinterpret_cast<const char*>(raw.data()), raw.size());
  std::string decoded;
  try {
    decoded = encoding::toUtf8(all, enc, false);
  } catch (const DataError&) {
    // Count the lines that do not decode; LF is never a trail byte in either encoding.
    size_t start = 0;
    while (start < all.size()) {
      size_t nl = all.find('\n', start);
      if (nl == std::string_view::npos) nl = all.size();
      const std::string_view line = all.substr(start, nl - start);
      try {
        (void)encoding::toUtf8(line, enc, false);
      } catch (const DataError&) {
        ++s.errors;
      }
      start = nl + 1;
    }
    decoded = encoding::toUtf8(all, enc, true);
  }
  const auto& common = commonChars();
  for (size_t i = 0; i < decoded.size();)
    if (common.count(utf::next(decoded, i))) ++s.common;
  return s;
}

struct Candidate {
  size_t line = 0;
  Heading heading;
  size_t body = 0;   // word characters between this heading and the next of the same kind
  bool toc = false;  // part of a table of contents
};

std::string keyOf(const Heading& h) {
  return h.number >= 0 ? std::to_string(h.number) : h.numberText + "|" + h.name;
}

bool isIndented(std::u32string_view line) { return !line.empty() && isSpace(line.front()); }

// Labels and rules of the front matter that say nothing about the book.
bool isFrontLabel(const std::u32string& t) {
  if (wordChars(t) == 0) return true;
  static const std::vector<std::u32string> labels = {U"簡介", U"简介", U"目錄", U"目录", U"內容提要", U"内容提要",
                                                     U"前言", U"序",   U"作者簡介", U"作者简介", U"正文"};
  std::u32string core;
  for (char32_t c : t)
    if (isWordChar(c)) core += c;
  return std::find(labels.begin(), labels.end(), core) != labels.end();
}

std::u32string firstAfter(const std::u32string& s, const std::u32string& marker) {
  const size_t p = s.find(marker);
  if (p == std::u32string::npos) return {};
  size_t b = p + marker.size();
  while (b < s.size() && (isSpace(s[b]) || s[b] == U'：' || s[b] == U':')) ++b;
  size_t e = b;
  while (e < s.size() && !isSpace(s[e])) ++e;
  return s.substr(b, e - b);
}

// A line set in by at least four ideographic spaces that is short enough to be laid out as a heading.
bool isHeadingForm(std::u32string_view line, std::u32string_view trimmed) {
  size_t n = 0;
  while (n < line.size() && line[n] == U'\u3000') ++n;
  if (n < 4 || trimmed.empty()) return false;
  size_t units = 4;
  for (char32_t c : trimmed) units += c > 0xFFFF ? 2 : 1;
  return units < 32;
}

struct Contents {
  std::vector<std::u32string> titles;
  size_t end = 0;  // first line after the list
};

// The list of pieces right after a volume heading: lines of short titles separated by spaces.
Contents volumeContents(const std::vector<std::u32string>& lines, size_t from, size_t to) {
  Contents c;
  size_t l = from;
  while (l < to && trim32(lines[l]).empty()) ++l;
  for (; l < to; ++l) {
    const std::u32string t = trim32(lines[l]);
    if (t.empty()) break;
    std::vector<std::u32string> tokens;
    size_t i = 0;
    while (i < t.size()) {
      while (i < t.size() && isSpace(t[i])) ++i;
      size_t e = i;
      while (e < t.size() && !isSpace(t[e])) ++e;
      if (e > i) tokens.push_back(t.substr(i, e - i));
      i = e;
    }
    const bool listLine = tokens.size() >= 2 && std::all_of(tokens.begin(), tokens.end(), [](const auto& tok) {
      return tok.size() <= 12 && wordChars(tok) == tok.size();
    });
    if (!listLine) break;
    c.titles.insert(c.titles.end(), tokens.begin(), tokens.end());
  }
  c.end = l;
  if (c.titles.size() < 3) c.titles.clear();
  return c;
}

}  // namespace

std::string NovelChapter::text() const {
  std::string out;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i) out += '\n';
    out += paragraphs[i];
  }
  return out;
}

long parseChineseNumber(std::u32string_view digits) {
  if (digits.empty()) return -1;
  bool positional = true;
  for (char32_t c : digits) {
    if (!isNumeral(c)) return -1;
    if (unitValue(c) > 0 || c == U'廿' || c == U'卅') positional = false;
  }
  long value = 0;
  if (positional) {
    for (char32_t c : digits) {
      value = value * 10 + digitValue(c);
      if (value > 100000000) return -1;
    }
    return value;
  }
  long total = 0, section = 0;
  int digit = -1;
  for (char32_t c : digits) {
    if (c == U'廿' || c == U'卅') {
      section += c == U'廿' ? 20 : 30;
      digit = -1;
      continue;
    }
    const long unit = unitValue(c);
    if (unit == 10000) {
      section += std::max(digit, 0);
      total += section * 10000;
      section = 0;
      digit = -1;
    } else if (unit > 0) {
      section += (digit < 0 ? 1 : digit) * unit;
      digit = -1;
    } else {
      const int d = digitValue(c);
      if (d == 0)
        digit = -1;
      else
        digit = d;
    }
    if (total > 100000000) return -1;
  }
  return total + section + std::max(digit, 0);
}

bool parseHeading(std::string_view lineText, Heading& out) {
  const std::u32string line = trim32(utf::toUtf32(lineText));
  if (line.size() < 2) return false;
  size_t numStart, numEnd, rest;
  char32_t kind;
  if (line[0] == U'第') {
    size_t j = 1;
    while (j < line.size() && isNumeral(line[j])) ++j;
    if (j == 1 || j >= line.size() || !isKind(line[j])) return false;
    numStart = 1;
    numEnd = j;
    kind = line[j];
    rest = j + 1;
  } else if (line[0] == U'卷') {
    // A bare volume line: 卷 and its number, nothing else.
    size_t j = 1;
    while (j < line.size() && isNumeral(line[j])) ++j;
    if (j == 1 || j != line.size()) return false;
    numStart = 1;
    numEnd = j;
    kind = U'卷';
    rest = j;
  } else {
    return false;
  }
  // A sentence that happens to begin like a heading is longer than any chapter name.
  if (line.size() - rest > 60) return false;
  Heading h;
  h.kind = kind;
  h.number = parseChineseNumber(std::u32string_view(line).substr(numStart, numEnd - numStart));
  h.numberText = u8(std::u32string_view(line).substr(0, rest));
  size_t b = rest;
  while (b < line.size() && isNameSeparator(line[b])) ++b;
  std::u32string name = line.substr(b);
  size_t second = findHeadingAt(name, 0);
  if (second != std::u32string::npos) {
    h.several = true;
    name = trim32(name.substr(0, second));
  }
  h.name = u8(trim32(name));
  out = std::move(h);
  return true;
}

std::string detectEncoding(const Bytes& raw) {
  std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
  if (utf::isValid(text)) return "UTF-8";
  const Score gb = scoreDecoding(raw, "GB18030");
  const Score big5 = scoreDecoding(raw, "BIG5");
  if (gb.errors != big5.errors) return gb.errors < big5.errors ? "GB18030" : "BIG5";
  return big5.common > gb.common ? "BIG5" : "GB18030";
}

std::string decodeNovel(const Bytes& raw, std::string* encodingUsed) {
  const std::string enc = detectEncoding(raw);
  if (encodingUsed) *encodingUsed = enc;
  std::string_view view(reinterpret_cast<const char*>(raw.data()), raw.size());
  std::string text = enc == "UTF-8" ? std::string(view) : encoding::toUtf8(view, enc, true);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

NovelBook splitNovel(const std::string& text) {
  std::vector<std::u32string> lines;
  {
    size_t start = 0;
    while (start <= text.size()) {
      size_t nl = text.find('\n', start);
      if (nl == std::string::npos) nl = text.size();
      lines.push_back(utf::toUtf32(std::string_view(text).substr(start, nl - start)));
      start = nl + 1;
    }
  }

  // Every heading line, whatever its kind.
  std::vector<Candidate> all;
  for (size_t i = 0; i < lines.size(); ++i) {
    Heading h;
    if (parseHeading(u8(lines[i]), h)) all.push_back({i, std::move(h)});
  }
  std::vector<bool> isHeadingLine(lines.size(), false);
  for (const auto& c : all) isHeadingLine[c.line] = true;

  // The chapters are the headings of the most frequent kind; a book split into volumes and chapters
  // keeps its volume lines as text.
  std::map<char32_t, size_t> perKind;
  for (const auto& c : all)
    if (!c.heading.several) ++perKind[c.heading.kind];
  char32_t kind = 0;
  size_t best = 0;
  for (char32_t k : {U'回', U'章', U'卷'}) {
    if (perKind[k] > best) {
      best = perKind[k];
      kind = k;
    }
  }
  std::vector<Candidate> cands;
  for (const auto& c : all)
    if (c.heading.kind == kind || (c.heading.several && kind != 0)) cands.push_back(c);

  for (size_t i = 0; i < cands.size(); ++i) {
    const size_t endLine = i + 1 < cands.size() ? cands[i + 1].line : lines.size();
    size_t body = 0;
    for (size_t l = cands[i].line + 1; l < endLine; ++l)
      if (!isHeadingLine[l]) body += wordChars(lines[l]);
    cands[i].body = body;
  }

  // Table of contents: lines with several headings; runs of three or more headings with no text between
  // them; and a heading with no text of its own whose number comes again later.
  constexpr size_t kBodiless = 2;  // a stray label such as 目錄 between entries
  auto bodiless = [&](const Candidate& c) { return c.body <= kBodiless; };
  std::map<std::string, size_t> lastIndexOf;
  for (size_t i = 0; i < cands.size(); ++i)
    if (!cands[i].heading.several) lastIndexOf[keyOf(cands[i].heading)] = i;
  auto repeatsLater = [&](size_t i) {
    auto it = lastIndexOf.find(keyOf(cands[i].heading));
    return it != lastIndexOf.end() && it->second > i;
  };
  for (size_t i = 0; i < cands.size(); ++i)
    if (cands[i].heading.several) cands[i].toc = true;
  for (size_t a = 0; a < cands.size();) {
    size_t b = a;
    while (b + 1 < cands.size() && bodiless(cands[b])) ++b;
    if (b - a + 1 >= 3) {
      for (size_t i = a; i < b; ++i) cands[i].toc = true;
      if (bodiless(cands[b]) || repeatsLater(b)) cands[b].toc = true;
    }
    a = b + 1;
  }
  for (size_t i = 0; i < cands.size(); ++i)
    if (bodiless(cands[i]) && repeatsLater(i)) cands[i].toc = true;

  std::vector<bool> tocLine(lines.size(), false);
  std::vector<const Candidate*> chapters;
  for (const auto& c : cands) {
    if (c.toc)
      tocLine[c.line] = true;
    else
      chapters.push_back(&c);
  }

  NovelBook book;
  const size_t firstChapterLine = chapters.empty() ? lines.size() : chapters.front()->line;

  // Front matter: title, author and a description.
  {
    std::optional<size_t> titleLine;
    for (size_t l = 0; l < firstChapterLine && l < lines.size(); ++l) {
      const std::u32string t = trim32(lines[l]);
      if (t.empty()) continue;
      titleLine = l;
      const size_t open = t.find(U'《');
      const size_t close = open == std::u32string::npos ? std::u32string::npos : t.find(U'》', open);
      if (open != std::u32string::npos && close != std::u32string::npos) {
        book.title = u8(t.substr(open + 1, close - open - 1));
      } else if (t.size() <= 40) {
        size_t e = 0;
        while (e < t.size() && !isSpace(t[e])) ++e;
        book.title = u8(t.substr(0, e));
      }
      std::u32string author = firstAfter(t, U"作者");
      if (author.empty()) {
        // "書名  某某　著"
        const size_t zhu = t.rfind(U'著');
        if (zhu != std::u32string::npos && zhu > 0) {
          size_t e = zhu;
          while (e > 0 && isSpace(t[e - 1])) --e;
          size_t b = e;
          while (b > 0 && !isSpace(t[b - 1])) --b;
          if (b > 0 && e > b) author = t.substr(b, e - b);
        }
      }
      book.author = u8(author);
      break;
    }
    std::u32string desc;
    size_t lastLineLength = 0;
    for (size_t l = titleLine ? *titleLine + 1 : 0; l < firstChapterLine && l < lines.size(); ++l) {
      if (tocLine[l] || isHeadingLine[l]) continue;
      const std::u32string t = trim32(lines[l]);
      if (t.empty() || isFrontLabel(t)) continue;
      if (book.author.empty() && t.find(U"作者") == 0) {
        book.author = u8(firstAfter(t, U"作者"));
        continue;
      }
      if (wordChars(t) < 3 || u8(t) == book.title) continue;  // section numbers, the title again
      // Lines of a wrapped paragraph join up; a line that ends a sentence ends its line.
      if (!desc.empty()) {
        const char32_t last = desc.back();
        const bool ended = last == U'。' || last == U'！' || last == U'？' || last == U'」' || last == U'』' ||
                           last == U'：' || !isWordChar(last);
        if (ended || lastLineLength < 20) desc += U'\n';
      }
      desc += t;
      lastLineLength = t.size();
      if (desc.size() >= 300) break;
    }
    if (desc.size() > 300) {
      // Cut at the last sentence end that keeps most of it.
      size_t cut = 300;
      for (size_t i = 300; i > 150; --i)
        if (desc[i - 1] == U'。' || desc[i - 1] == U'！' || desc[i - 1] == U'？') {
          cut = i;
          break;
        }
      desc = desc.substr(0, cut);
      if (desc.back() != U'。') desc += U"……";
    }
    book.description = u8(desc);
  }

  // Whether the file wraps its paragraphs: indented lines begin paragraphs and the lines after them,
  // flush left, continue them.
  size_t indented = 0, bodyLines = 0;
  for (size_t l = firstChapterLine; l < lines.size(); ++l) {
    const std::u32string t = trim32(lines[l]);
    if (isHeadingLine[l] || t.empty() || isHeadingForm(lines[l], t)) continue;
    ++bodyLines;
    if (isIndented(lines[l])) ++indented;
  }
  const bool wrapped = bodyLines > 0 && indented * 20 >= bodyLines && indented * 10 <= bodyLines * 6;

  auto bodyOf = [&](size_t from, size_t to, std::vector<std::string>& paragraphs,
                    std::vector<std::string>* carry) {
    std::u32string current;
    bool open = false;
    auto flush = [&] {
      if (open) paragraphs.push_back(kIndent + u8(current));
      current.clear();
      open = false;
    };
    size_t l = from;
    // Volume lines right before the next chapter open that chapter instead of ending this one.
    size_t lastText = to;
    while (lastText > from) {
      const std::u32string t = trim32(lines[lastText - 1]);
      if (t.empty() || (isHeadingLine[lastText - 1] && !tocLine[lastText - 1])) {
        --lastText;
        continue;
      }
      break;
    }
    for (; l < to; ++l) {
      if (tocLine[l]) continue;
      const std::u32string t = trim32(lines[l]);
      if (t.empty()) {
        flush();
        continue;
      }
      if (isHeadingLine[l]) {
        flush();
        if (l >= lastText && carry)
          carry->push_back(kHeadingIndent + u8(t));
        else
          paragraphs.push_back(kHeadingIndent + u8(t));
        continue;
      }
      if (isHeadingForm(lines[l], t)) {
        // A short line set in by four ideographic spaces is a heading of the text (a poem's title).
        flush();
        paragraphs.push_back(kHeadingIndent + u8(t));
        continue;
      }
      if (wrapped && open && !isIndented(lines[l])) {
        // Latin words keep a space where the line was broken.
        const bool latin = !current.empty() && current.back() < 0x80 && t.front() < 0x80;
        if (latin) current += U' ';
        current += t;
        continue;
      }
      flush();
      current = t;
      open = true;
    }
    flush();
  };

  if (chapters.empty()) {
    NovelChapter only;
    only.title = book.title.empty() ? "正文" : book.title;
    bodyOf(0, lines.size(), only.paragraphs, nullptr);
    book.chapters.push_back(std::move(only));
    return book;
  }

  // Sections: one per chapter heading; a volume that opens with the list of its pieces is cut at the
  // lines that repeat those titles, in order.
  struct Section {
    std::string title;
    size_t from;  // first body line
    size_t to;    // one past the last
  };
  std::vector<Section> sections;
  for (size_t i = 0; i < chapters.size(); ++i) {
    const Candidate& c = *chapters[i];
    const std::string title =
        c.heading.name.empty() ? c.heading.numberText : c.heading.numberText + kTitleSeparator + c.heading.name;
    const size_t end = i + 1 < chapters.size() ? chapters[i + 1]->line : lines.size();
    std::vector<Section> pieces;
    if (c.heading.kind == U'卷') {
      const auto contents = volumeContents(lines, c.line + 1, end);
      if (contents.titles.size() >= 3) {
        size_t next = 0;
        for (size_t l = contents.end; l < end && next < contents.titles.size(); ++l) {
          const std::u32string t = trim32(lines[l]);
          if (t.empty()) continue;
          // Titles missing from the text are passed over; the next ones are still looked for.
          for (size_t k = next; k < contents.titles.size(); ++k) {
            if (t == contents.titles[k]) {
              if (!pieces.empty()) pieces.back().to = l;
              pieces.push_back({c.heading.numberText + kTitleSeparator + u8(t), l + 1, end});
              next = k + 1;
              break;
            }
          }
        }
        if (pieces.size() * 2 < contents.titles.size()) pieces.clear();
      }
    }
    if (pieces.empty())
      sections.push_back({title, c.line + 1, end});
    else
      sections.insert(sections.end(), pieces.begin(), pieces.end());
  }

  std::vector<std::string> carried;
  for (size_t i = 0; i < sections.size(); ++i) {
    NovelChapter ch;
    ch.title = sections[i].title;
    ch.paragraphs = std::move(carried);
    carried.clear();
    bodyOf(sections[i].from, sections[i].to, ch.paragraphs, i + 1 < sections.size() ? &carried : nullptr);
    book.chapters.push_back(std::move(ch));
  }
  return book;
}

}  // namespace lantai::pwpack
