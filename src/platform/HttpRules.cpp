/*
 * Lower-cases text and decides from a host's spelling alone, without a DNS lookup, whether it
 * counts as loopback.
 */
#include "platform/HttpRules.h"

#include <algorithm>
#include <cctype>

namespace lantai {

std::string asciiLower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool isLoopbackHost(const std::string& rawHost) {
  std::string host = asciiLower(rawHost);
  if (!host.empty() && host.back() == '.') host.pop_back();
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  // 127.0.0.0/8 in dotted form.
  if (host.rfind("127.", 0) != 0) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      return false;
  }
  return dots == 3;
}

}  // namespace lantai
