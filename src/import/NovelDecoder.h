#pragma once
// The text of a novel file, decoded by evidence: a byte-order mark (UTF-8, UTF-16 LE or BE) first, then
// UTF-16 without its mark (zero bytes on one side of the pairs), the share of valid UTF-8, then whichever of
// GB18030 and Big5-HKSCS decodes with fewer errors (and, on a tie, more of the commonest characters). A few
// bad bytes are replaced by U+FFFD where they stand instead of switching the whole file to another encoding;
// a file that decodes to nothing or to nonsense is refused.
#include <stdexcept>
#include <string>

#include "base/Files.h"

namespace lantai {

// A file that is not a novel's text (empty, binary, undecodable, too small). The message says which.
class NotANovelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DecodedNovel {
  std::string text;      // UTF-8, LF line ends, no byte-order mark
  std::string encoding;  // "UTF-8", "UTF-16LE", "UTF-16BE", "GB18030" or "BIG5-HKSCS"
  size_t replaced = 0;   // bad bytes shown as U+FFFD
};

// Raises NotANovelError for input that is not the text of a novel.
DecodedNovel decodeNovel(const Bytes& raw);

}  // namespace lantai
