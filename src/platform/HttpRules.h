#pragma once
// The transport rules every HttpGet follows, whichever library carries the transfer.
#include <string>

namespace lantai {

// localhost, [::1] and 127.0.0.0/8 in dotted form (a trailing dot allowed; case ignored).
bool isLoopbackHost(const std::string& host);
std::string asciiLower(std::string s);

}  // namespace lantai
