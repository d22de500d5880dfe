#include "import/FrontMatter.h"

#include <algorithm>

#include "base/Utf.h"

namespace lantai {
namespace {

// Front matter with at least this much text is worth an opening chapter even when the description holds
// it (a labelled block may be short; unlabelled text must be long to be more than a line of the title).
constexpr size_t kMinPreface = 200;
constexpr size_t kMinLabelledPreface = 50;
constexpr size_t kDescriptionLength = 300;
constexpr size_t kTitleBlockLines = 6;
constexpr size_t kMaxTitle = 40;
constexpr size_t kMaxLabel = 10;

std::u32string wordCore(std::string_view t) {
  std::u32string core;
  for (size_t i = 0; i < t.size();)
    if (const char32_t c = utf::next(t, i); isWordChar(c)) core += c;
  return core;
}

// Labels of the front matter that describe the book rather than open it.
bool isDescriptionLabel(const std::u32string& core) {
  static const std::u32string labels[] = {U"簡介",     U"简介",     U"內容簡介", U"内容简介", U"內容提要",
                                          U"内容提要", U"作者簡介", U"作者简介", U"內容",     U"内容",
                                          U"版本",     U"作者",     U"提要",     U"本書簡介", U"故事簡介",
                                          U"目錄",     U"目录",     U"正文",     U"關於版本", U"关于版本"};
  return std::find(std::begin(labels), std::end(labels), core) != std::end(labels);
}

bool isPrefaceLabel(const std::u32string& core) {
  static const std::u32string labels[] = {U"前言", U"導言",     U"导言",    U"導讀",
                                          U"导读", U"出版說明", U"出版说明"};
  return std::find(std::begin(labels), std::end(labels), core) != std::end(labels);
}

// The title of a poem or a tune, which opens a verse and names no book.
bool isPoemTitle(const std::u32string& core) {
  static const std::u32string titles[] = {
      U"詩曰",   U"诗曰",   U"詞曰",     U"词曰",     U"西江月", U"臨江仙", U"临江仙",   U"鷓鴣天",
      U"鹧鸪天", U"滿江紅", U"满江红",   U"浣溪沙",   U"菩薩蠻", U"菩萨蛮", U"蝶戀花",   U"蝶恋花",
      U"念奴嬌", U"念奴娇", U"沁園春",   U"沁园春",   U"清平樂", U"清平乐", U"水調歌頭", U"水调歌头",
      U"古風",   U"古风",   U"有詩為證", U"有诗为证", U"調寄",   U"调寄"};
  return std::find(std::begin(titles), std::end(titles), core) != std::end(titles) ||
         (core.size() > 2 && core.compare(0, 2, U"調寄") == 0);
}

bool isNumeralOnly(const std::u32string& core) {
  return !core.empty() && parseChineseNumber(core) >= 0;
}

bool hasSentencePunct(std::string_view t) {
  for (const char* p : {"。", "！", "？", "；", "…"})
    if (t.find(p) != std::string_view::npos) return true;
  return false;
}

// A line of prose or verse, not of a title block: long, or a sentence (a title has no comma).
bool isProse(const NovelLines& lines, size_t l) {
  const std::string_view t = lines.text(l);
  const bool clause = t.find("，") != std::string_view::npos || t.find("。") != std::string_view::npos;
  return lines[l].cjk >= 30 || clause || (lines.length(l) > 16 && hasSentencePunct(t));
}

std::u32string withoutDynasty(std::u32string w);
std::u32string authorAfterMark(const std::u32string& t);
std::u32string authorBeforeMark(const std::u32string& t, const std::u32string& title, bool titleLine);

// A label names what follows it: the known ones, a bracketed one (【作者簡介】), and a short line without
// punctuation right over prose (序一, 校點記, 緣起首回), numbers (a section's 一, 二) aside.
// namedOnly: only labels known by their words or brackets (the first line of a book is its title, not
// a label, when it is a short line over prose).
bool isLabel(const NovelLines& lines, const std::vector<uint8_t>& contents, size_t l, size_t to,
             bool namedOnly = false) {
  if (lines.blank(l) || lines.length(l) > kMaxLabel || contents[l]) return false;
  const std::u32string core = wordCore(lines.text(l));
  const Heading* h = lines.heading(l);
  if (h && h->form == HeadingForm::Opener) return true;
  if (isDescriptionLabel(core) || isPrefaceLabel(core)) return true;
  const std::string_view t = lines.text(l);
  if (utf::startsWith(t, "【") && t.size() > 6 && t.substr(t.size() - 3) == "】") return true;
  if (namedOnly || lines.has(l, NovelLines::kPunct) || core.size() < 2 || isNumeralOnly(core) || h)
    return false;
  // The author's line (凌濛初 編次) names a person, not what follows.
  const std::u32string t32 = trimNovelSpace(lines.u32(l));
  if (!authorAfterMark(t32).empty() || !authorBeforeMark(t32, U"", false).empty()) return false;
  for (size_t n = l + 1; n < to; ++n) {
    if (lines.blank(n)) continue;
    return !contents[n] && isProse(lines, n);
  }
  return false;
}

std::string u8(std::u32string_view s) {
  return utf::fromUtf32(s);
}

// The white-space separated words of a line.
std::vector<std::u32string> wordsOf(const std::u32string& t) {
  std::vector<std::u32string> words;
  size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && isNovelSpace(t[i])) ++i;
    size_t e = i;
    while (e < t.size() && !isNovelSpace(t[e])) ++e;
    if (e > i) words.push_back(t.substr(i, e - i));
    i = e;
  }
  return words;
}

// 作者：X (the first word after the mark, without a biography's dates or sentence).
std::u32string authorAfterMark(const std::u32string& t) {
  for (const std::u32string mark : {U"作者", U"著者", U"撰者"}) {
    const size_t p = t.find(mark);
    if (p == std::u32string::npos) continue;
    size_t b = p + mark.size();
    while (b < t.size() && isNovelSpace(t[b])) ++b;
    if (b >= t.size() || (t[b] != U'：' && t[b] != U':')) continue;
    ++b;
    while (b < t.size() && isNovelSpace(t[b])) ++b;
    size_t e = b;
    while (e < t.size() && !isNovelSpace(t[e]) && t[e] != U'，' && t[e] != U'。' && t[e] != U'；' &&
           t[e] != U'、' &&
           !((t[e] == U'（' || t[e] == U'(') && e + 1 < t.size() && t[e + 1] >= U'0' && t[e + 1] <= U'9'))
      ++e;
    if (e > b) return withoutDynasty(t.substr(b, e - b));
  }
  return {};
}

// （明）羅貫中 -> 羅貫中: the dynasty in brackets before a name.
std::u32string withoutDynasty(std::u32string w) {
  static const std::u32string opens = U"（(〔[【", closes = U"）)〕]】";
  const size_t open = opens.find(w.empty() ? U' ' : w[0]);
  if (open == std::u32string::npos) return w;
  const size_t close = w.find(closes[open]);
  if (close == std::u32string::npos || close > 4) return w;
  return trimNovelSpace(std::u32string_view(w).substr(close + 1));
}

// X 著, X撰, X 編次: the last word before the mark at the end of the line.
std::u32string authorBeforeMark(const std::u32string& t, const std::u32string& title, bool titleLine) {
  static const std::u32string marks[] = {U"編次", U"编次", U"編著", U"编著", U"編輯", U"编辑",
                                         U"著述", U"原著", U"著",   U"撰",   U"纂"};
  for (const auto& m : marks) {
    if (t.size() <= m.size() || t.compare(t.size() - m.size(), m.size(), m) != 0) continue;
    const auto words = wordsOf(t.substr(0, t.size() - m.size()));
    if (words.empty()) continue;
    std::u32string w = withoutDynasty(words.back());
    // A title glued to its author (東西晉演義楊爾增著) cannot be told apart; a title alone names nobody.
    if (w.size() < 2 || w == title ||
        (words.size() == 1 && (titleLine || (!title.empty() && w.find(title) != std::u32string::npos))))
      continue;
    return w;
  }
  return {};
}

}  // namespace

TitleBlock readTitleBlock(const NovelLines& lines, const std::vector<uint8_t>& contents, size_t from,
                          size_t to) {
  TitleBlock b;
  b.from = b.to = from;
  std::vector<size_t> block;
  size_t l = from;
  for (; l < to && block.size() < kTitleBlockLines; ++l) {
    if (lines.blank(l)) continue;
    if (contents[l] || lines.heading(l) || isLabel(lines, contents, l, to, block.empty()) ||
        isProse(lines, l) || lines.length(l) > 60)
      break;
    block.push_back(l);
  }
  if (block.empty()) return b;

  std::u32string title;
  size_t titleLine = SIZE_MAX, authorLine = SIZE_MAX;
  for (size_t k : block) {
    const std::u32string t = lines.u32(k);
    const std::u32string core = wordCore(lines.text(k));
    if (core.empty() || isNumeralOnly(core) || isPoemTitle(core)) continue;
    const size_t open = t.find(U'《');
    const size_t close = open == std::u32string::npos ? std::u32string::npos : t.find(U'》', open);
    if (open != std::u32string::npos && close != std::u32string::npos && close > open + 1) {
      title = trimNovelSpace(std::u32string_view(t).substr(open + 1, close - open - 1));
    } else {
      const auto words = wordsOf(t);
      title = words.empty() ? U"" : words[0];
      if (const size_t p = title.find(U"作者"); p != std::u32string::npos) title = title.substr(0, p);
    }
    // 定情人（又名《…》）: the other name is an alias, the title what stands before it.
    if (open != std::u32string::npos && open > 0) {
      std::u32string before = trimNovelSpace(std::u32string_view(t).substr(0, open));
      while (!before.empty() && (before.back() == U'（' || before.back() == U'(' || before.back() == U'：'))
        before.pop_back();
      for (const std::u32string alias : {U"又名", U"一名", U"原名", U"亦名", U"別名", U"别名"})
        if (before.size() > alias.size() &&
            before.compare(before.size() - alias.size(), alias.size(), alias) == 0) {
          before = trimNovelSpace(before.substr(0, before.size() - alias.size()));
          while (!before.empty() && (before.back() == U'（' || before.back() == U'(')) before.pop_back();
          const auto words = wordsOf(before);
          if (!words.empty()) title = words[0];
          break;
        }
    }
    if (title.size() > kMaxTitle || wordCore(u8(title)).empty()) {
      title.clear();
      continue;
    }
    titleLine = k;
    b.marked = open != std::u32string::npos;
    break;
  }
  std::u32string author;
  for (size_t k : block) {
    const std::u32string t = trimNovelSpace(lines.u32(k));
    author = authorAfterMark(t);
    if (author.empty()) author = authorBeforeMark(t, title, k == titleLine);
    if (!author.empty()) {
      authorLine = k;
      break;
    }
  }
  b.title = u8(title);
  b.titleLine = titleLine;
  b.authorLine = authorLine;
  b.author = u8(author);
  b.marked = b.marked || !author.empty();
  // A short line right over the prose that follows names that prose (a poem's title), unless it gave the
  // title or the author.
  if (block.size() >= 2) {
    const size_t last = block.back();
    if (last + 1 < to && !lines.blank(last + 1) && isProse(lines, last + 1) && last != titleLine &&
        last != authorLine)
      block.pop_back();
  }
  b.to = block.back() + 1;
  for (size_t n = b.to; n < to && !b.marked; ++n) {
    if (lines.blank(n)) continue;
    const std::u32string core = wordCore(lines.text(n));
    b.marked = contents[n] || isDescriptionLabel(core) || isPrefaceLabel(core) ||
               (lines.heading(n) && lines.heading(n)->form == HeadingForm::Opener);
    break;
  }
  return b;
}

size_t findBookBreak(const NovelLines& lines, const std::vector<uint8_t>& contents, size_t from, size_t to,
                     bool last) {
  size_t found = SIZE_MAX;
  for (size_t l = from + 1; l < to; ++l) {
    if (lines.blank(l) || !lines.blank(l - 1) || contents[l] || lines.heading(l) || lines.length(l) > 40)
      continue;
    // The line says it is a book's title (《書名》, 作者：…), or the line under it names the author.
    const TitleBlock b = readTitleBlock(lines, contents, l, to);
    if (b.title.empty() || b.titleLine != l) continue;
    const std::string_view t = lines.text(l);
    size_t under = l + 1;
    while (under < to && lines.blank(under)) ++under;
    if (t.find("《") != std::string_view::npos || t.find("作者") != std::string_view::npos ||
        b.authorLine == l || b.authorLine == under) {
      found = l;
      if (!last) break;
    }
  }
  return found;
}

size_t findFrontLabel(const NovelLines& lines, const std::vector<uint8_t>& contents, size_t from, size_t to) {
  for (size_t l = from; l < to; ++l) {
    if (lines.blank(l) || contents[l] || lines.length(l) > kMaxLabel) continue;
    const Heading* h = lines.heading(l);
    const std::u32string core = wordCore(lines.text(l));
    if ((h && h->form == HeadingForm::Opener) || isDescriptionLabel(core) || isPrefaceLabel(core)) return l;
  }
  return to;
}

FrontMatter readFrontMatter(const NovelLines& lines, const std::vector<uint8_t>& contents, size_t from,
                            size_t to, bool described) {
  FrontMatter fm;
  fm.titleBlock = readTitleBlock(lines, contents, from, to);
  struct Block {
    std::u32string label;
    size_t labelLine = SIZE_MAX;
    size_t from = 0, to = 0;
    size_t cjk = 0;
    size_t describedTo = 0;  // how much of the description it had given when its last line went in
    bool described = false;
  };
  std::vector<Block> blocks;
  Block current{U"", SIZE_MAX, fm.titleBlock.to, to};
  for (size_t l = current.from; l < to; ++l) {
    if (contents[l] || lines.blank(l)) continue;
    if (isLabel(lines, contents, l, to)) {
      current.to = l;
      blocks.push_back(current);
      const Heading* h = lines.heading(l);
      const std::u32string label = h && h->form == HeadingForm::Opener ? utf::toUtf32(h->numberText + h->name)
                                                                       : wordCore(lines.text(l));
      current = Block{label, l, l + 1, to};
      continue;
    }
    current.cjk += lines[l].cjk;
  }
  current.to = to;
  blocks.push_back(current);

  std::string desc;
  size_t descLength = 0;  // code points
  const std::string& bookTitle = fm.titleBlock.title;
  auto describe = [&](Block& b) {
    bool whole = true;
    size_t lastLineLength = 0;
    for (size_t l = b.from; l < b.to; ++l) {
      if (contents[l] || lines.heading(l) || lines.blank(l)) continue;
      const std::string_view t = lines.text(l);
      if (lines[l].cjk < 3 || t == bookTitle || utf::startsWith(t, "作者")) continue;
      if (descLength >= kDescriptionLength) {
        whole = false;
        break;
      }
      if (!desc.empty()) {
        size_t p = desc.size();
        while (p > 0 && (static_cast<unsigned char>(desc[p - 1]) & 0xC0) == 0x80) --p;
        if (p > 0) --p;
        size_t q = p;
        const char32_t last = utf::next(desc, q);
        if (endsSentence(last) || last == U'：' || !isWordChar(last) || lastLineLength < 20) {
          desc += '\n';
          ++descLength;
        }
      }
      // A line longer than the description is taken only as far as it can show.
      size_t cut = 0, n = 0;
      while (cut < t.size() && descLength + n <= kDescriptionLength) {
        utf::next(t, cut);
        ++n;
      }
      if (cut < t.size()) whole = false;
      desc.append(t.substr(0, cut));
      descLength += n;
      lastLineLength = n;
    }
    b.described = whole;
    b.describedTo = descLength;
  };
  // What the book is about first; who wrote it, or which edition it is, only when nothing says that.
  const auto aboutTheBook = [](const std::u32string& label) {
    return label.find(U"作者") == std::u32string::npos && label != U"版本" && label != U"目錄" &&
           label != U"目录" && label != U"關於版本" && label != U"关于版本";
  };
  for (const bool about : {true, false})
    for (Block& b : blocks)
      if (isDescriptionLabel(b.label) && aboutTheBook(b.label) == about && descLength < kDescriptionLength)
        describe(b);
  for (Block& b : blocks)
    if (!isDescriptionLabel(b.label) && descLength < kDescriptionLength &&
        b.cjk >= (b.label.empty() ? kMinPreface : kMinLabelledPreface))
      describe(b);
  if (desc.empty())
    for (size_t k = 0; k < blocks.size(); ++k)
      if (k > 0 || blocks[k].cjk >= kMinPreface || blocks.size() == 1) describe(blocks[k]);

  // Cut at a sentence end in its second half.
  size_t cutLength = descLength;
  if (descLength > kDescriptionLength) {
    std::vector<size_t> ends;  // byte offset after each code point
    for (size_t i = 0; i < desc.size();) {
      utf::next(desc, i);
      ends.push_back(i);
    }
    size_t cut = std::min(ends.size(), kDescriptionLength);
    for (size_t i = cut; i > kDescriptionLength / 2; --i) {
      size_t at = i == 1 ? 0 : ends[i - 2];
      const char32_t c = utf::next(desc, at);
      if (c == U'。' || c == U'！' || c == U'？') {
        cut = i;
        break;
      }
    }
    const bool cutShort = cut < ends.size();
    const auto endsWithStop = [&](size_t length) {
      const std::string_view d(desc.data(), ends[length - 1]);
      return utf::startsWith(d.substr(d.size() >= 3 ? d.size() - 3 : 0), "。");
    };
    // Room for the ellipsis within the length.
    const bool ellipsis = cutShort && !endsWithStop(cut);
    if (ellipsis && cut > 2) cut -= 2;
    cutLength = cut;
    desc.resize(ends[cut - 1]);
    if (ellipsis) desc += "……";
  }
  fm.description = std::move(desc);

  // Every block the description does not hold whole opens the book, in the file's order.
  for (const Block& b : blocks) {
    if (b.cjk == 0) continue;
    const bool held = described && b.described && b.describedTo <= cutLength;
    const size_t enough = b.label.empty() ? kMinPreface : kMinLabelledPreface;
    if (held && (isDescriptionLabel(b.label) || b.cjk < enough)) continue;
    fm.openings.push_back({b.label.empty() ? "序" : u8(b.label), b.labelLine, b.from, b.to});
  }
  return fm;
}

}  // namespace lantai
