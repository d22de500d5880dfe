// Text encodings through glibc iconv.
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "base/DataServices.h"

namespace lantai::encoding {
namespace {

std::string upper(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '-' && c != '_') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The iconv name for a supported encoding. Pages labelled GB2312 often carry GBK characters, so they are
// decoded as GB18030, which contains both; encoding to GB2312 stays strict GB2312.
std::string iconvName(const std::string& name, bool decoding) {
  const std::string key = upper(name);
  if (key == "UTF8") return "UTF-8";
  if (key == "GB2312") return decoding ? "GB18030" : "GB2312";
  if (key == "GB18030") return "GB18030";
  if (key == "BIG5") return "BIG5";
  if (key == "BIG5HKSCS") return "BIG5-HKSCS";
  if (key == "UTF16LE") return "UTF-16LE";
  if (key == "UTF16BE") return "UTF-16BE";
  throw DataError("Unsupported encoding: " + name);
}

// Length of the UTF-8 sequence that starts with byte b (1 for a stray byte), so a character that the
// target cannot hold is skipped whole in lossy mode.
size_t utf8SequenceLength(unsigned char b) {
  if (b >= 0xF0 && b < 0xF8) return 4;
  if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
  if (b >= 0xC0) return 2;
  return 1;
}

struct Descriptor {
  iconv_t cd;
  ~Descriptor() { iconv_close(cd); }
};

}  // namespace

namespace {

// replaced: null for the strict and skipping modes; otherwise every undecodable byte (a cut-off sequence
// at the end included) becomes U+FFFD in the UTF-8 output and is counted.
std::string convertImpl(std::string_view text, const std::string& from, const std::string& to, bool lossy,
                        size_t* replaced) {
  const std::string fromName = iconvName(from, true);
  const std::string toName = iconvName(to, false);
  iconv_t cd = iconv_open(toName.c_str(), fromName.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) throw DataError("Cannot convert from " + from + " to " + to);
  Descriptor guard{cd};
  const bool fromUtf8 = fromName == "UTF-8";

  std::string out;
  out.reserve(text.size() * 3 / 2 + 16);
  char buffer[4096];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    const size_t offset = text.size() - inLeft;
    if (errno == EILSEQ) {
      if (!lossy)
        throw DataError("Cannot convert " + from + " text to " + to + " at byte " + std::to_string(offset));
      size_t skip = fromUtf8 ? utf8SequenceLength(static_cast<unsigned char>(*in)) : 1;
      skip = std::min(skip, inLeft);
      if (replaced) {
        out += "\xEF\xBF\xBD";
        ++*replaced;
      }
      in += skip;
      inLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    if (errno == EINVAL) {  // a sequence cut off at the end of the input
      if (!lossy) throw DataError("Incomplete " + from + " sequence at byte " + std::to_string(offset));
      if (replaced) {
        out += "\xEF\xBF\xBD";
        ++*replaced;
      }
      break;
    }
    throw DataError("Cannot convert from " + from + " to " + to);
  }
  // Flush any shift state of the target.
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<size_t>(outPtr - buffer));
  return out;
}

}  // namespace

std::string convert(std::string_view text, const std::string& from, const std::string& to, bool lossy) {
  return convertImpl(text, from, to, lossy, nullptr);
}

std::string toUtf8Replacing(std::string_view text, const std::string& from, size_t& replaced) {
  replaced = 0;
  return convertImpl(text, from, "UTF-8", true, &replaced);
}

}  // namespace lantai::encoding
