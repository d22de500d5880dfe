#pragma once
// The app's configuration: a JSON object of string keys shipped in resources/config/lantai.json, over
// which a user file and then command-line --set KEY=VALUE pairs are laid. Keys: font, storeString,
// bookServerUrl, policyServerUrl, rewardAdsID, appOpenAdsID, interstitialAdsID, bannerAdsID, language,
// systemBrightness, and any the tools add.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lantai {

class AppConfig {
 public:
  // Loads the defaults file, then the user file (when it exists), then the overrides. Values that are not
  // strings in the files are taken in their JSON text form. Raises std::runtime_error for a file that
  // does not parse, naming the file.
  static void load(const std::string& defaultsFile, const std::string& userFile,
                   const std::vector<std::pair<std::string, std::string>>& overrides);
  static std::string get(const std::string& key, const std::string& defaultValue = "");
  static std::optional<std::string> find(const std::string& key);
  static void set(const std::string& key, const std::string& value);
  static void clear();
  // Parses "KEY=VALUE" (the first "=" splits); nullopt when there is no "=" or the key is empty.
  static std::optional<std::pair<std::string, std::string>> parseAssignment(const std::string& text);
};

}  // namespace lantai
