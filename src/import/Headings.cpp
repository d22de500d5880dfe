/*
 * Reads a line as a chapter heading and splits it into number, name and any story text run on
 * behind the name, or refuses it as body text. parseHeading trims the line, peels off a leading 正文
 * and brackets round the number, then parseHeadingLine tries the forms in a fixed order and the
 * first match wins. The forms that put the number first hand the tail to takeName, which may still
 * refuse the line. No state is kept between calls, and the caller's Heading is written on success
 * alone, so a failed parse leaves it as it was.
 */
#include "import/Headings.h"

#include <algorithm>
#include <array>

#include "base/Utf.h"

namespace lantai {
namespace {

// Zero is a real digit here, so "not a digit" is -1 and callers must test for >= 0. A dash inside
// a numeral counts as 一; after the kind character, isNameSeparator takes the same dash as a
// separator.
int digitValue(char32_t c) {
  switch (c) {
    case U'〇':
    case U'零':
    case U'○':
    case U'Ｏ':
    case U'◯':
      return 0;
    case U'一':
    case U'—':
    case U'壹':
    case U'弌':
      return 1;
    case U'二':
    case U'兩':
    case U'两':
    case U'貳':
    case U'贰':
    case U'弍':
      return 2;
    case U'三':
    case U'參':
    case U'叁':
    case U'弎':
      return 3;
    case U'四':
    case U'肆':
      return 4;
    case U'五':
    case U'伍':
      return 5;
    case U'六':
    case U'陸':
    case U'陆':
      return 6;
    case U'七':
    case U'柒':
      return 7;
    case U'八':
    case U'捌':
      return 8;
    case U'九':
    case U'玖':
      return 9;
    default:
      break;
  }
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'０' && c <= U'９') return static_cast<int>(c - U'０');
  return -1;
}

// Here 0 means "not a unit", unlike digitValue, where 0 is a value.
long unitValue(char32_t c) {
  switch (c) {
    case U'十':
    case U'拾':
      return 10;
    case U'百':
    case U'佰':
      return 100;
    case U'千':
    case U'仟':
      return 1000;
    case U'萬':
    case U'万':
      return 10000;
    default:
      return 0;
  }
}

// Single characters for 20, 30 and 40: they carry their own digit, so parseChineseNumber adds them
// whole instead of multiplying a digit before them.
bool isTens(char32_t c) {
  return c == U'廿' || c == U'卅' || c == U'卌';
}
bool isNumeral(char32_t c) {
  return digitValue(c) >= 0 || unitValue(c) > 0 || isTens(c);
}
bool isAsciiDigit(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９');
}

bool isKind(char32_t c) {
  // The array size must follow the list: with fewer entries than 23 the rest would be U'\0', and a
  // null character would pass as a kind.
  static constexpr std::array<char32_t, 23> kinds = {U'回', U'卷', U'章', U'節', U'节', U'則', U'则', U'傳',
                                                     U'传', U'篇', U'集', U'部', U'齣', U'出', U'話', U'话',
                                                     U'折', U'幕', U'捲', U'本', U'迴', U'囘', U'囬'};
  return std::find(kinds.begin(), kinds.end(), c) != kinds.end();
}

// headingFamily keys on the kind, so spellings of one kind must fold to one character here, or a
// book that mixes 回 and 囘 would fall into two families.
char32_t canonicalKind(char32_t c) {
  switch (c) {
    case U'捲':
      return U'卷';
    case U'节':
      return U'節';
    case U'则':
      return U'則';
    case U'传':
      return U'傳';
    case U'话':
      return U'話';
    // Variant forms of 回 that files mix into a run of 回.
    case U'迴':
    case U'囘':
    case U'囬':
      return U'回';
    default:
      return c;
  }
}

// What may stand between a heading's number and its name.
bool isNameSeparator(char32_t c) {
  return isNovelSpace(c) || c == U'：' || c == U':' || c == U'、' || c == U'.' || c == U'．' || c == U'，' ||
         c == U',' || c == U'-' || c == U'－' || c == U'—' || c == U'·' || c == U'‧';
}

// Punctuation that ends or quotes a sentence: a heading's name holds none of it.
bool isSentencePunct(char32_t c) {
  return c == U'。' || c == U'！' || c == U'？' || c == U'「' || c == U'」' || c == U'『' || c == U'』' ||
         c == U'；' || c == U'!' || c == U'?' || c == U'“' || c == U'”';
}

// Characters that, right after 第N回 with nothing between, make it a phrase of a sentence: 第四回中,
// 第六回合, 第六回又輪到.
bool continuesSentence(char32_t c) {
  static const std::u32string set =
      U"中合又裡里內内的了時时後后書书已說说便所云道曰再亦仍還还就也都而且乃並并之";
  return set.find(c) != std::u32string::npos;
}

std::u32string withoutSpaces(std::u32string_view s) {
  std::u32string out;
  for (char32_t c : s)
    if (!isNovelSpace(c)) out += c;
  return out;
}

// Finds 第<numerals><kind> at or after `from`; npos when there is none.
size_t findNumberedAt(std::u32string_view s, size_t from) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] != U'第') continue;
    // The run may hold spaces, but its last character must be a numeral right before the kind: 第
    // 三回 is found, 第三 回 is not.
    size_t j = i + 1;
    while (j < s.size() && (isNumeral(s[j]) || s[j] == U' ')) ++j;
    if (j > i + 1 && j < s.size() && isKind(s[j]) && isNumeral(s[j - 1])) return i;
  }
  return std::u32string_view::npos;
}

bool hasSentencePunct(std::u32string_view s) {
  return std::any_of(s.begin(), s.end(), isSentencePunct);
}

// Where a story's first words stand in a heading's tail (話說…, 卻說…, 詩曰：…), when its title comes before
// them (four characters at least) and the words go on as a sentence; npos otherwise.
size_t storyStart(std::u32string_view name) {
  static const std::u32string markers[] = {U"話說", U"话说", U"卻說", U"却說", U"却说",     U"且說",
                                           U"且说", U"話表", U"话表", U"卻表", U"却表",     U"且表",
                                           U"詩曰", U"诗曰", U"詞曰", U"词曰", U"有詩為證", U"有诗为证"};
  size_t best = std::u32string_view::npos;
  for (const auto& m : markers) {
    // Searching from index 4 is what demands a title of four characters; a marker at the very
    // start of the tail is no split point. The earliest hit over the markers wins.
    const size_t p = name.find(m, 4);
    if (p != std::u32string_view::npos && p < best) best = p;
  }
  if (best == std::u32string_view::npos) return best;
  const std::u32string_view after = name.substr(best);
  // The length counts the marker itself: a tail of 話說齊桓公 is 5 characters without punctuation, so
  // it stays part of the title, while 13 or more count as story.
  const bool sentence = after.size() > 12 || std::any_of(after.begin(), after.end(), [](char32_t c) {
                          return isSentencePunct(c) || c == U'，' || c == U'：';
                        });
  return sentence ? best : std::u32string_view::npos;
}

const std::u32string kOpeners[] = {U"楔子", U"序",   U"序言", U"序文", U"自序", U"原序", U"原敘", U"敘",
                                   U"叙",   U"引子", U"引言", U"引首", U"凡例", U"尾聲", U"尾声", U"後記",
                                   U"后记", U"跋",   U"後序", U"后序", U"跋語", U"緣起", U"开篇", U"開篇"};

// Strips the brackets a file may put round a heading: 《序》, 【楔子】, 〈跋〉.
std::u32string unbracketed(const std::u32string& t) {
  static const std::u32string open = U"《【〈〔［[（(", close = U"》】〉〕］]）)";
  // The two strings pair up by index, so a bracket added to one needs its partner at the same
  // place in the other. Three characters is the least that leaves something inside.
  if (t.size() >= 3) {
    const size_t o = open.find(t.front());
    if (o != std::u32string::npos && t.back() == close[o]) return trimNovelSpace(t.substr(1, t.size() - 2));
  }
  return t;
}

// Sets the name, or refuses the line when its tail is a sentence rather than a heading's name. A long
// tail is a couplet title with the chapter's first words glued to it when its first half, the separator
// and a second half of the same length come first (…大鬧朝堂話說齊桓公… -> title ends at 堂).
bool takeName(const std::u32string& line, size_t from, bool separated, Heading& h) {
  size_t b = from;
  while (b < line.size() && isNameSeparator(line[b])) ++b;
  std::u32string name = trimNovelSpace(std::u32string_view(line).substr(b));
  if (const size_t second = findNumberedAt(name, 0); second != std::u32string::npos && second > 0) {
    h.several = true;
    name = trimNovelSpace(name.substr(0, second));
  }
  // A number with nothing after it is still a heading.
  if (name.empty()) {
    h.name.clear();
    return true;
  }
  if (!separated && continuesSentence(name.front())) return false;
  // The story begins inside the line: the title is what comes before its first words.
  if (const size_t story = storyStart(name); story != std::u32string::npos) {
    const std::u32string title = trimNovelSpace(std::u32string_view(name).substr(0, story));
    const bool sentence = std::any_of(title.begin(), title.end(), [](char32_t c) {
      return c == U'。' || c == U'！' || c == U'？' || c == U'；' || c == U'，';
    });
    // A title that fails this test does not refuse the line yet; it falls through to the length
    // and couplet tests below.
    if (!sentence && title.size() <= 40) {
      h.rest = utf::fromUtf32(std::u32string_view(name).substr(story));
      h.name = utf::fromUtf32(title);
      return true;
    }
  }
  const bool endsSentence = std::any_of(name.begin(), name.end(),
                                        [](char32_t c) { return c == U'。' || c == U'！' || c == U'？'; });
  // A tail this long, or a separated one with a sentence end, can be a heading only as a couplet
  // with text behind it. Glued tails get the tighter limit of 30, having no separator to vouch for
  // them.
  if (name.size() > 40 || (!separated && name.size() > 30) || (separated && endsSentence)) {
    size_t half = 0;
    while (half < name.size() && !isNovelSpace(name[half])) ++half;
    size_t second = half;
    while (second < name.size() && isNovelSpace(name[second])) ++second;
    // Wants a first half of 3 to 14 characters, a space, a second half as long, and something left
    // over. For a tail of 45 characters with one space at index 7, half is 7 and second is 8, so
    // the title is the first 15 characters and the other 30 go to rest.
    if (half < 3 || half > 14 || second == half || second + half >= name.size()) return false;
    const std::u32string_view a(name.data(), half), c(name.data() + second, half);
    // A space inside the second half means that the halves are not of one length, so the cut would
    // fall at a wrong place.
    if (hasSentencePunct(a) || hasSentencePunct(c) || std::any_of(c.begin(), c.end(), isNovelSpace))
      return false;
    // rest must be taken before name is cut on the next line.
    h.rest = utf::fromUtf32(trimNovelSpace(std::u32string_view(name).substr(second + half)));
    name = name.substr(0, second + half);
  } else if (separated ? std::any_of(
                             name.begin(), name.end(),
                             [](char32_t c) { return c == U'。' || c == U'！' || c == U'？' || c == U'；'; })
                       : hasSentencePunct(name)) {
    // After a separator, quotation marks may stay in a short name; without one, any mark of
    // isSentencePunct refuses the line.
    return false;
  } else if (!separated && std::count(name.begin(), name.end(), U'，') > 0) {
    // With no separator, a comma points to a clause of body text that happens to begin with 第N回.
    return false;
  }
  h.name = utf::fromUtf32(name);
  return true;
}

}  // namespace

bool isNovelSpace(char32_t c) {
  return utf::isWhiteSpace(c) || c == 0xFEFF;
}

// Returns a new string, so a caller may assign the result to the very string the view looks into,
// as parseHeading does. Text of nothing but white space gives an empty string.
std::u32string trimNovelSpace(std::u32string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isNovelSpace(s[b])) ++b;
  while (e > b && isNovelSpace(s[e - 1])) --e;
  return std::u32string(s.substr(b, e - b));
}

bool isIdeograph(char32_t c) {
  return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Works in two ways: numerals without units or tens characters are read by place (一二〇 is 120),
// others by adding up units. Values above 100000000 on the by-place path, and 萬 totals above it,
// give -1.
long parseChineseNumber(std::u32string_view digits) {
  if (digits.empty() || digits.size() > 12) return -1;
  bool positional = true;
  for (char32_t c : digits) {
    if (!isNumeral(c)) return -1;
    if (unitValue(c) > 0 || isTens(c)) positional = false;
  }
  long value = 0;
  if (positional) {
    for (char32_t c : digits) value = value * 10 + digitValue(c);
    return value > 100000000 ? -1 : value;
  }
  // total holds the finished 萬 groups, section the sum since the last 萬, and digit the one still
  // waiting for its unit, or -1. For 一千二百零五, section goes 1000, 1200, and the waiting 5 is added
  // at the end: 1205.
  long total = 0, section = 0;
  int digit = -1;
  for (char32_t c : digits) {
    if (isTens(c)) {
      section += c == U'廿' ? 20 : c == U'卅' ? 30 : 40;
      digit = -1;
      continue;
    }
    const long unit = unitValue(c);
    if (unit == 10000) {
      // The waiting digit belongs to the group that 萬 multiplies: 十二萬 is (10 + 2) * 10000.
      section += std::max(digit, 0);
      total += section * 10000;
      section = 0;
      digit = -1;
    } else if (unit > 0) {
      // A unit without a digit before it counts once, so 十二 is 10 + 2.
      section += (digit < 0 ? 1 : digit) * unit;
      digit = -1;
    } else {
      const int d = digitValue(c);
      // 零 only fills a gap, so it leaves no digit waiting; kept as 0, it would turn the 十 of 一百零十
      // into nothing instead of 10.
      digit = d == 0 ? -1 : d;
    }
    if (total > 100000000) return -1;
  }
  return total + section + std::max(digit, 0);
}

// Covers 1 to 9999; other values come out in ASCII digits.
std::string chineseNumeral(long n) {
  static const char* const d[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  if (n <= 0 || n >= 10000) return std::to_string(n);
  std::string out;
  const long th = n / 1000, hu = n / 100 % 10, te = n / 10 % 10, on = n % 10;
  // Remembers a skipped place until a later digit is written, so a gap yields a single 零 and
  // trailing zeros none: 1005 is 一千零五, 1050 is 一千零五十, 1100 is 一千一百.
  bool zero = false;
  if (th) out += std::string(d[th]) + "千";
  if (hu) {
    out += std::string(d[hu]) + "百";
  } else if (th && (te || on)) {
    zero = true;
  }
  if (te) {
    if (zero) out += "零";
    zero = false;
    // 一 is dropped before 十 for 10 to 19 alone: 15 is 十五, but 115 is 一百一十五.
    if (!(te == 1 && n < 20)) out += d[te];
    out += "十";
  } else if ((th || hu) && on) {
    zero = true;
  }
  if (on) {
    if (zero) out += "零";
    out += d[on];
  }
  return out;
}

std::string headingFamily(const Heading& h) {
  // The digit is the enum's position, so reordering HeadingForm changes the keys, and the one
  // character has room for ten forms.
  std::string key(1, static_cast<char>('0' + static_cast<int>(h.form)));
  utf::append(key, h.kind);
  return key;
}

bool isVolumeHeading(const Heading& h) {
  // kind is already canonical, so 第N捲 counts as a volume too.
  return h.form == HeadingForm::Volume ||
         (h.form == HeadingForm::Numbered && (h.kind == U'卷' || h.kind == U'部' || h.kind == U'集'));
}

static bool parseHeadingLine(const std::u32string& line, Heading& out);

namespace {

// Adds the letters, subtracting one that stands before a larger: XIV is 10 - 1 + 5 = 14. Strict
// form is not asked for, so IIII is 4. Returns -1 for any other letter or an empty text.
long romanValue(std::u32string_view s) {
  const auto value = [](char32_t c) -> long {
    switch (c | 0x20) {
      case U'i':
        return 1;
      case U'v':
        return 5;
      case U'x':
        return 10;
      case U'l':
        return 50;
      case U'c':
        return 100;
      case U'd':
        return 500;
      case U'm':
        return 1000;
      default:
        return 0;
    }
  };
  long total = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const long v = value(s[i]);
    if (v == 0) return -1;
    total += i + 1 < s.size() && value(s[i + 1]) > v ? -v : v;
  }
  return total > 0 ? total : -1;
}

// Chapter 12 名, CHAPTER XII: the word, a number in digits or Roman numerals, then the name.
bool parseLatin(const std::u32string& line, Heading& h) {
  static const std::u32string word = U"chapter";
  // Seven letters, a space and one numeral are the least, which also keeps the index after the
  // word within the line.
  if (line.size() < 9) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if ((line[i] | 0x20) != word[i]) return false;
  size_t j = word.size();
  if (!isNovelSpace(line[j])) return false;
  while (j < line.size() && isNovelSpace(line[j])) ++j;
  const size_t from = j;
  while (j < line.size() && j - from < 12 &&
         ((line[j] >= U'0' && line[j] <= U'9') ||
          std::u32string_view(U"IVXLCDMivxlcdm").find(line[j]) != std::u32string_view::npos))
    ++j;
  // The number must end at a separator or the line's end, or words made partly of Roman letters
  // would pass: in "Chapter Ideas" the run is "Id" and the "e" refuses it.
  if (j == from || (j < line.size() && !isNameSeparator(line[j]))) return false;
  const std::u32string_view number(line.data() + from, j - from);
  const bool digits = number[0] >= U'0' && number[0] <= U'9';
  // The run above accepts digits and letters alike, so a mix such as 12XI is turned away here.
  if (digits && !std::all_of(number.begin(), number.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; }))
    return false;
  h.form = HeadingForm::Latin;
  h.kind = U'C';
  h.number = digits ? parseChineseNumber(number) : romanValue(number);
  if (h.number <= 0) return false;
  h.digits = digits;
  h.numberText = utf::fromUtf32(std::u32string_view(line).substr(0, j));
  return takeName(line, j, true, h) && !h.several;
}

// 一、名, 12. 名, （三）名: a numeral and its mark; the name a title, never a sentence.
bool parseBare(const std::u32string& line, Heading& h) {
  // Reads line[0] unchecked, so the line must not be empty; parseHeadingLine sees to that first.
  size_t j = 0;
  const bool paren = line[0] == U'（' || line[0] == U'(';
  if (paren) j = 1;
  std::u32string digits;
  while (j < line.size() && isNumeral(line[j]) && digits.size() < 8) digits += line[j++];
  // A numeral alone, with no mark after it, is no heading of this form.
  if (digits.empty() || j >= line.size()) return false;
  const char32_t mark = line[j];
  const bool ascii = isAsciiDigit(digits.front());
  // The full stop counts only after ASCII or full-width digits, while 、 serves all numerals. An
  // opening parenthesis needs a closing one, of either width.
  const bool marked =
      paren ? mark == U'）' || mark == U')' : mark == U'、' || (ascii && (mark == U'.' || mark == U'．'));
  if (!marked) return false;
  h.form = HeadingForm::Bare;
  // There is no kind character, so the mark takes its place, folded to one width. That keeps 一、
  // and （一） in separate families, as when one numbers the parts inside the other.
  h.kind = paren ? U'）' : mark == U'、' ? U'、' : U'.';
  h.number = parseChineseNumber(digits);
  if (h.number <= 0) return false;
  h.digits = ascii;
  h.numberText = utf::fromUtf32(std::u32string_view(line).substr(0, j + 1));
  // The mark separates the name, which is a title: no sentence, no clause.
  if (!takeName(line, j + 1, true, h) || h.several) return false;
  // takeName was told that the name is separated, which lets commas and quotation marks through;
  // this form is weaker evidence, so they are refused here. Back in UTF-32, the size counts
  // characters, not bytes.
  const std::u32string name = utf::toUtf32(h.name);
  return !hasSentencePunct(name) && name.find(U'，') == std::u32string::npos && name.size() <= 40;
}

}  // namespace

bool parseHeading(std::string_view lineText, Heading& out) {
  std::u32string line = trimNovelSpace(utf::toUtf32(lineText));
  // 正文 before the first heading, as web texts have it.
  if (line.size() > 3 && line.compare(0, 2, U"正文") == 0 && (isNovelSpace(line[2]) || line[2] == U'第'))
    line = trimNovelSpace(std::u32string_view(line).substr(2));
  // 【第一回】 名: the bracket round the number part goes.
  static const std::u32string open = U"【〔［[（(", close = U"】〕］]）)";
  if (line.size() > 3 && open.find(line[0]) != std::u32string::npos && line[1] == U'第') {
    // The bracket must close within the first 13 characters. A full-width space takes its place,
    // so that the name counts as separated and takeName does not judge it as glued to the number.
    const size_t end = line.find(close[open.find(line[0])]);
    if (end != std::u32string::npos && end <= 12)
      line = line.substr(1, end - 1) + U"　" + line.substr(end + 1);
    line = trimNovelSpace(line);
  }
  Heading h;
  if (!parseHeadingLine(line, h)) return false;
  // A volume and its chapter on one line: the chapter, with the volume kept.
  Heading inner;
  // For 第二卷 第三回 名 the first parse gives 第二卷 with the name "第三回 名"; parsing that name gives chapter
  // 3, and 第二卷 moves to its volume. Two numbers of the same kind are not a volume and its chapter,
  // so the first parse stands.
  if (isVolumeHeading(h) && utf::startsWith(h.name, "第") && parseHeadingLine(utf::toUtf32(h.name), inner) &&
      inner.form == HeadingForm::Numbered && inner.kind != h.kind) {
    inner.volume = h.numberText;
    h = std::move(inner);
  }
  out = std::move(h);
  return true;
}

// Expects a trimmed line, since the forms test its first character. A line that begins with 第 is
// settled in the first block and never reaches the later forms.
static bool parseHeadingLine(const std::u32string& line, Heading& out) {
  if (line.empty()) return false;
  Heading h;

  if (line[0] == U'第') {
    size_t j = 1;
    std::u32string digits;
    // Spaces within the number part are passed over and not collected, so 第 五十六 回 gives the digits
    // 五十六.
    while (j < line.size() && (isNumeral(line[j]) || (isNovelSpace(line[j]) && j + 1 < line.size()))) {
      if (!isNovelSpace(line[j])) digits += line[j];
      ++j;
    }
    while (j > 1 && isNovelSpace(line[j - 1])) --j;
    size_t k = j;
    while (k < line.size() && isNovelSpace(line[k])) ++k;
    if (digits.empty() || k >= line.size() || !isKind(line[k])) return false;
    if (digits.size() > 8) return false;
    h.form = HeadingForm::Numbered;
    h.kind = canonicalKind(line[k]);
    // No test for a positive number follows, unlike in the Latin and bare forms: 第零回 is kept, with
    // number 0.
    h.number = parseChineseNumber(digits);
    h.digits = isAsciiDigit(digits.front());
    // Built from the collected digits to lose the spaces, but with the kind as the line writes it,
    // not the canonical one.
    h.numberText = utf::fromUtf32(U"第" + digits + std::u32string(1, line[k]));
    const bool separated = k + 1 >= line.size() || isNameSeparator(line[k + 1]);
    if (!takeName(line, k + 1, separated, h)) return false;
    out = std::move(h);
    return true;
  }

  // Both fill h before they may still refuse, so a form added below must not assume that h is
  // untouched.
  if (parseLatin(line, h) || parseBare(line, h)) {
    out = std::move(h);
    return true;
  }

  if (line[0] == U'卷' || line[0] == U'捲') {
    size_t j = 1;
    if (j < line.size() && line[j] == U'之') ++j;
    const size_t numStart = j;
    std::u32string digits;
    while (j < line.size() && isNumeral(line[j])) digits += line[j++];
    // 上, 中, 下, 首 and 末 stand in for the numeral; such a volume is a heading with number -1.
    if (digits.empty() && j < line.size() &&
        (line[j] == U'上' || line[j] == U'中' || line[j] == U'下' || line[j] == U'首' || line[j] == U'末'))
      ++j;
    if (j == numStart) return false;
    // Without a separator the word runs on as text: 卷三十人 is refused at 人.
    if (j < line.size() && !isNameSeparator(line[j])) return false;
    h.form = HeadingForm::Volume;
    h.kind = U'卷';
    h.number = digits.empty() ? -1 : parseChineseNumber(digits);
    h.digits = !digits.empty() && isAsciiDigit(digits.front());
    h.numberText = utf::fromUtf32(U"卷" + line.substr(1, j - 1));
    if (!takeName(line, j, true, h) || h.several) return false;
    out = std::move(h);
    return true;
  }

  if (line.size() > 60) return false;
  const std::u32string bare = withoutSpaces(unbracketed(line));
  for (const auto& o : kOpeners) {
    if (bare == o ||
        (utf::startsWith(utf::fromUtf32(line), utf::fromUtf32(o)) && line.size() > o.size() &&
         isNovelSpace(line[o.size()]) && line.size() <= o.size() + 21 && !hasSentencePunct(line))) {
      h.form = HeadingForm::Opener;
      h.numberText = utf::fromUtf32(o);
      if (bare != o) h.name = utf::fromUtf32(trimNovelSpace(std::u32string_view(line).substr(o.size())));
      out = std::move(h);
      return true;
    }
  }

  // name第<numeral>[unit]: short, nothing after the numeral but one unit character.
  if (line.size() <= 24 && !hasSentencePunct(line) && line.find(U'，') == std::u32string::npos) {
    const size_t di = line.rfind(U'第');
    if (di != std::u32string::npos && di >= 2) {
      size_t j = di + 1;
      std::u32string digits;
      while (j < line.size() && isNumeral(line[j])) digits += line[j++];
      // When the numeral ends the line, the first comparison fails and line[j] is not read. For
      // 伏魔羅漢第二尊, 第 is at 4 and j stops at 6, the last index, so 尊 is the unit.
      const bool unit = j + 1 == line.size() && isIdeograph(line[j]) && !isNumeral(line[j]);
      if (!digits.empty() && (j == line.size() || unit)) {
        const std::u32string name = trimNovelSpace(std::u32string_view(line).substr(0, di));
        // The name must be ideographs and spaces throughout, at least two characters, which keeps
        // out lines with Latin letters, digits or punctuation before 第.
        if (name.size() >= 2 && std::all_of(name.begin(), name.end(),
                                            [](char32_t c) { return isIdeograph(c) || isNovelSpace(c); })) {
          h.form = HeadingForm::Suffixed;
          h.kind = unit ? line[j] : 0;
          h.number = parseChineseNumber(digits);
          h.digits = isAsciiDigit(digits.front());
          h.numberText = utf::fromUtf32(std::u32string_view(line).substr(di));
          h.name = utf::fromUtf32(name);
          out = std::move(h);
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace lantai
