#pragma once
// Lines a web site put into the text it served: 本書首發於…, 最新章節請訪問…, 一秒記住…, an address. Such a
// line is taken out of the book when the file holds it (white space and digits aside) three times or more,
// so a line of the story that merely names a site, once, stays.
#include <functional>
#include <string_view>
#include <vector>

namespace lantai {

// The form of an advert: short, and an address or the words sites use.
bool looksLikeAdvert(std::string_view line);

// Indices of the lines that are adverts, rising; lineAt(i) gives the trimmed text of line i < count.
std::vector<size_t> findSiteAdverts(size_t count, const std::function<std::string_view(size_t)>& lineAt);

}  // namespace lantai
