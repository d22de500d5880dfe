#pragma once
// A book archive whose decompressed stream does not hold what its tables announce, or that may not be
// unpacked (an entry path leading outside the output folder).
#include <stdexcept>
#include <string>

namespace lantai {

class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace lantai
