/*
 * Finds a query in chapter titles and texts by running Knuth-Morris-Pratt matching over folded
 * characters. SearchFolding works out beforehand what characters fold to; BookSearch folds the
 * query once and the text as it reads it. Repeated step() calls resume from the chapter, byte and
 * partial match that scan() and nextPart() leave in the members. context() stands apart and cuts
 * an excerpt around a stored hit.
 */
#include "reader/BookSearch.h"

#include <algorithm>

#include "base/Log.h"
#include "base/Utf.h"

namespace lantai {

namespace {

// Full-width forms as their ASCII ones, the ideographic space as a space, and ASCII letters lower case.
char32_t widthAndCase(char32_t cp) {
  // The order matters: U+FF21 becomes U+0041 here, and the last step then lowers it to U+0061.
  if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;
  if (cp == 0x3000) cp = U' ';
  if (cp >= U'A' && cp <= U'Z') cp += U'a' - U'A';
  return cp;
}

}  // namespace

SearchFolding::SearchFolding() : SearchFolding(std::vector<std::pair<char32_t, char32_t>>{}) {}

SearchFolding::SearchFolding(const std::vector<std::pair<char32_t, char32_t>>& pairs) : mBmp(0x10000) {
  std::unordered_map<char32_t, char32_t> table;
  for (const auto& [from, to] : pairs)
    if (from != to) table[from] = to;
  // A pair's target may itself be a key (a chain of forms): follow it a few steps, never round a loop.
  auto simplified = [&table](char32_t cp) {
    for (int i = 0; i < 4; ++i) {
      const auto it = table.find(cp);
      if (it == table.end()) break;
      cp = it->second;
    }
    return cp;
  };
  // Each value below 0x10000 gets its own entry, so fold() needs no lookup there; the pairs then
  // overwrite theirs.
  for (char32_t cp = 0; cp < 0x10000; ++cp) mBmp[cp] = widthAndCase(cp);
  for (const auto& entry : table) {
    // Width and case come after the pairs, so a pair that leads to a capital or full-width letter
    // still ends folded.
    const char32_t folded = widthAndCase(simplified(entry.first));
    if (entry.first < 0x10000)
      mBmp[entry.first] = folded;
    else
      mBeyond[entry.first] = folded;
  }
}

std::u32string SearchFolding::fold(std::string_view text) const {
  std::u32string out;
  for (size_t i = 0; i < text.size();) out.push_back(fold(utf::next(text, i)));
  return out;
}

// mQuery must stay declared before mFolded: members are initialised in declaration order, and the
// folding reads the trimmed query.
BookSearch::BookSearch(const SearchFolding& folding, std::string_view query, int chapterCount,
                       ChapterText text, ChapterText titles)
    : mFolding(folding),
      mQuery(utf::trim(query)),
      mFolded(folding.fold(mQuery)),
      mChapterCount(std::max(chapterCount, 0)),
      mText(std::move(text)),
      mTitles(std::move(titles)) {
  // scan() takes remainders by the query's length, so it must not run for an empty one; mDone
  // keeps step() away from it.
  if (mFolded.empty()) {
    mDone = true;
    return;
  }
  // For the query "abab" the table is 0, 0, 1, 2: after "aba" and a mismatch, one character still
  // counts as matched.
  mFailure.assign(mFolded.size(), 0);
  for (size_t i = 1, k = 0; i < mFolded.size(); ++i) {
    while (k > 0 && mFolded[i] != mFolded[k]) k = static_cast<size_t>(mFailure[k - 1]);
    if (mFolded[i] == mFolded[k]) ++k;
    mFailure[i] = static_cast<int>(k);
  }
  mStarts.assign(mFolded.size(), 0);
}

void BookSearch::nextPart() {
  mByte = 0;
  mCodePoint = 0;
  // Dropping the partial match keeps a hit from starting in a title and ending in the text.
  mMatched = 0;
  if (mInTitle) {
    mInTitle = false;
    return;
  }
  // Reached only after the text, so a chapter with hits in both title and text is counted once.
  if (mChapterHits > 0) ++mChaptersWithHits;
  mChapterHits = 0;
  mInTitle = true;
  ++mChapter;
}

bool BookSearch::scan(std::string_view s, Clock::time_point deadline, int& sinceCheck) {
  const size_t m = mFolded.size();
  while (mByte < s.size()) {
    // The check comes before the character is decoded, so stopping here loses nothing. The counter
    // belongs to step() and runs on across short titles and texts.
    if (++sinceCheck >= kCheckEvery) {
      sinceCheck = 0;
      if (Clock::now() >= deadline) return false;
    }
    const size_t at = mByte;
    const char32_t c = mFolding.fold(utf::next(s, mByte));
    // For a query of 3 ending at code point 7, first is 5, and slot 5 % 3 = 2 still holds its byte
    // offset.
    mStarts[static_cast<size_t>(mCodePoint) % m] = static_cast<int32_t>(at);
    while (mMatched > 0 && mFolded[mMatched] != c) mMatched = static_cast<size_t>(mFailure[mMatched - 1]);
    if (mFolded[mMatched] == c) ++mMatched;
    if (mMatched == m) {
      const int32_t first = mCodePoint - static_cast<int32_t>(m) + 1;
      if (mHits.size() < kMaxHits)
        mHits.push_back({mChapter, mStarts[static_cast<size_t>(first) % m], static_cast<int32_t>(mByte),
                         first, mInTitle});
      ++mHitCount;
      ++mChapterHits;
      mMatched = 0;  // the next hit begins after this one
    }
    ++mCodePoint;
  }
  return true;
}

bool BookSearch::step(Clock::time_point deadline) {
  if (mDone) return true;
  int sinceCheck = 0;
  while (mChapter < mChapterCount) {
    if (mInTitle) {
      const TextRef title = mTitles ? mTitles(mChapter) : nullptr;
      // A missing title is passed over, while a missing text ends the step.
      if (title && !scan(*title, deadline, sinceCheck)) return false;
    } else {
      const TextRef text = mText ? mText(mChapter) : nullptr;
      if (!text) return false;  // not read yet: the next step looks again
      if (!scan(*text, deadline, sinceCheck)) return false;
    }
    nextPart();
  }
  mDone = true;
  Log::info("search \"{0}\": {1} hits in {2} chapters", mQuery, mHitCount, mChaptersWithHits);
  return true;
}

BookSearch::Context BookSearch::context(std::string_view text, const Hit& hit, int around) {
  Context c;
  const size_t begin = std::min(static_cast<size_t>(std::max(hit.byteBegin, 0)), text.size());
  const size_t end = std::clamp(static_cast<size_t>(std::max(hit.byteEnd, 0)), begin, text.size());
  auto isLead = [&](size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80; };

  // Back from the hit, within the paragraph.
  size_t from = begin;
  for (int n = 0; n < around / 3 && from > 0;) {
    size_t b = from - 1;
    while (b > 0 && !isLead(b)) --b;
    if (text[b] == '\n') break;
    from = b;
    ++n;
  }
  // Taken before the indent is stripped, so dropped white space does not count as a cut.
  c.cutBefore = from > 0 && text[from - 1] != '\n';
  // Without the white space it starts with (a paragraph's indent).
  size_t lead = from;
  while (lead < begin) {
    size_t k = lead;
    if (!utf::isWhiteSpace(utf::next(text, k))) break;
    lead = k;
  }
  c.before = std::string(text.substr(lead, begin - lead));

  int shown = 0;
  size_t i = begin;
  for (; i < end && shown < around; ++shown) utf::next(text, i);
  c.match = std::string(text.substr(begin, i - begin));
  if (i < end) {
    c.cutAfter = true;
    return c;
  }
  // The rest of the characters after it: the ones before count too.
  for (size_t k = 0; k < c.before.size(); ++shown) utf::next(c.before, k);
  // With 10 characters before and a match of 2, 18 of 30 remain for what follows.
  size_t j = end;
  for (; j < text.size() && text[j] != '\n' && shown < around; ++shown) utf::next(text, j);
  c.after = std::string(text.substr(end, j - end));
  c.cutAfter = j < text.size() && text[j] != '\n';
  return c;
}

}  // namespace lantai
