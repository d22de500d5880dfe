#pragma once
// Settings of the content tool: the base URLs of the source sites, the two resource folders, the wait
// between pages and the largest page accepted. Read from the tool's JSON file and overridden by KEY=VALUE
// pairs from the command line.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lantai {

struct WebTextSettings {
  std::string siteA;  // source site bases, e.g. "http://127.0.0.1:8080"
  std::string siteB;
  std::string siteC;
  std::string siteD;
  std::string siteE;
  std::string resourcesRoot = ".";      // holds book/, book_temp/ and the character lists
  std::string packagedResources = ".";  // the app project's packaged resources (common/chars, ...)
  double pageDelay = 1;                 // seconds between pages; files of the post-processing wait a tenth
  // Largest page body accepted, in bytes: a longer (or endless) page ends at this size and is not used.
  uint64_t pageSizeLimit = kDefaultPageSizeLimit;

  static constexpr uint64_t kDefaultPageSizeLimit = 8ull << 20;

  // The names accepted by set and the settings file.
  static const std::vector<std::string>& keys();
  // Raises std::runtime_error for an unknown key, a pageDelay that is not a non-negative number or a
  // pageSizeLimit that is not a whole number of bytes above 0.
  void set(const std::string& key, const std::string& value);
  // Reads a JSON object of these keys (strings, or a number for pageDelay). Raises std::runtime_error for a
  // file that cannot be read or does not parse, naming the file.
  void loadFile(const std::string& path);
  // The base URL of a site ('A' to 'E') without a trailing "/". Raises std::runtime_error when it is unset.
  std::string site(char letter) const;
};

}  // namespace lantai
