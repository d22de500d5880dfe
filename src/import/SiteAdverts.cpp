/*
 * Finds the lines a web site repeated through a text. Each line is first tested for form, then
 * reduced to a key without white space and digits; keys are counted over the whole text before any
 * line is reported.
 */
#include "import/SiteAdverts.h"

#include <string>
#include <unordered_map>

#include "base/Utf.h"

namespace lantai {
namespace {

constexpr size_t kMaxAdvertLength = 100;  // code points
constexpr size_t kMinRepeats = 3;

}  // namespace

bool looksLikeAdvert(std::string_view line) {
  // A byte test first, so long lines are never decoded: 300 bytes hold 100 code points of three
  // bytes, the size of a Han character in UTF-8.
  if (line.empty() || line.size() > kMaxAdvertLength * 3) return false;
  size_t length = 0;
  for (size_t i = 0; i < line.size(); ++length) utf::next(line, i);
  if (length > kMaxAdvertLength) return false;
  static const std::string_view forms[] = {
      "www.",     "http",     "ｗｗｗ",   "ｈｔｔｐ", ".com",     "．ｃｏｍ", ".net",     ".org",
      "首發",     "首发",     "最新章節", "最新章节", "請訪問",   "请访问",   "一秒記住", "一秒记住",
      "小說網",   "小说网",   "中文網",   "中文网",   "無彈窗",   "无弹窗",   "免費閱讀", "免费阅读",
      "手機閱讀", "手机阅读", "筆趣閣",   "笔趣阁",   "加入書籤", "加入书签", "求收藏",   "求月票",
      "推薦票",   "推荐票",   "本站地址", "全文閱讀", "全文阅读", "TXT下載",  "txt下載",  "TXT下载"};
  for (const auto f : forms)
    if (line.find(f) != std::string_view::npos) return true;
  return false;
}

std::vector<size_t> findSiteAdverts(size_t count, const std::function<std::string_view(size_t)>& lineAt) {
  // Copies of one advert differ in their spacing and in the numbers they carry (a chapter's, a date).
  const auto keyOf = [](std::string_view line) {
    std::string key;
    for (size_t i = 0; i < line.size();) {
      const size_t at = i;
      const char32_t c = utf::next(line, i);
      // "第12章 首發" and "第7章首發" both become "第章首發" and count as copies.
      if (utf::isWhiteSpace(c) || (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９')) continue;
      key.append(line.substr(at, i - at));
    }
    return key;
  };
  std::vector<std::pair<size_t, std::string>> candidates;
  std::unordered_map<std::string, size_t> counts;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view line = lineAt(i);
    if (!looksLikeAdvert(line)) continue;
    candidates.emplace_back(i, keyOf(line));
    ++counts[candidates.back().second];
  }
  std::vector<size_t> out;
  // A second pass, as the first copy can be judged only once the last is counted; candidates stand
  // in line order, so the result rises.
  for (const auto& [i, key] : candidates)
    if (counts[key] >= kMinRepeats) out.push_back(i);
  return out;
}

}  // namespace lantai
