#pragma once
// Whether and how a book is available on the device.
#include <string>

namespace lantai {

enum class BookExistMode { None = 0, Internal = 1, Downloaded = 2, Downloading = 3, OutDated = 4 };

inline std::string bookExistModeName(BookExistMode m) {
  switch (m) {
    case BookExistMode::None:
      return "None";
    case BookExistMode::Internal:
      return "Internal";
    case BookExistMode::Downloaded:
      return "Downloaded";
    case BookExistMode::Downloading:
      return "Downloading";
    case BookExistMode::OutDated:
      return "OutDated";
  }
  return std::to_string(static_cast<int>(m));
}

}  // namespace lantai
