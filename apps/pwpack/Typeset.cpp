// pwpack typeset: a text laid out as the reading screen lays out the chapter it opens, one JSON object a line
// for every line of every page, so typesetting can be checked (and compared with other layout engines) from
// outside the reader.
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "base/AppConfig.h"
#include "base/Files.h"
#include "base/Json.h"
#include "import/NovelDecoder.h"
#include "platform/FontMetrics.h"
#include "platform/ResourceStore.h"
#include "platform/Runtime.h"
#include "platform/hosts/Launcher.h"
#include "pwpack/Pwpack.h"
#include "reader/AllPages.h"
#include "reader/Paginator.h"
#include "state/StaticData.h"
#include "ui/Rector.h"

namespace lantai::pwpack {

namespace {

int positiveNumber(const std::string& text, const std::string& what) {
  size_t used = 0;
  int n = 0;
  try {
    n = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || n <= 0)
    throw UsageError(what + " must be a positive number: " + text, UsageError::Kind::Value);
  return n;
}

bool switchValue(const std::string& text, const std::string& what) {
  if (text == "0") return false;
  if (text == "1") return true;
  throw UsageError(what + " must be 0 or 1: " + text, UsageError::Kind::Value);
}

// Whole pixels as integers, others in their shortest form.
Json pixels(float v) {
  return v == std::floor(v) && std::fabs(v) < 1e9f ? Json(static_cast<int>(v)) : Json(v);
}

}  // namespace

int typeset(const TypesetOptions& o, std::ostream& out) {
  requireTypesetInputs(o);
  // The reader's configuration defaults, from the build's resources (the character table too).
  const std::string resources = Launcher::defaultResourcesDir();
  AppConfig::load(files::join(resources, "config/lantai.json"), "", {});
  ResourceStore::setRoot(resources);
  Runtime::setScreenSize(o.width, o.height);
  Runtime::setDeviceLanguage(o.simplified ? "ChineseSimplified" : "ChineseTraditional");
  Rector::calcScale();
  StaticData::loadCharTable();
  const bool vertical = o.vertical ? *o.vertical : AppConfig::get("verticalText") == "1";
  const bool rules = o.rules ? *o.rules : AppConfig::get("punctuationRules") == "1";

  const std::string text =
      StaticData::chineseSimplifiedString(decodeNovel(files::readBytes(o.textPath)).text);

  // The reading screen's paginator inputs for a book without a record: no side space, no extra line space.
  Paginator paginator;
  const Rect pageRect = AllPages::pageRectOfScreen();
  paginator.setPageRect(pageRect);
  paginator.setPageWidth(AllPages::lineWidthOf(pageRect, 0));
  paginator.setLineSpaceFactor(AllPages::lineSpaceFactorOf(0));
  TextStyle style;
  style.font = Font::load(AppConfig::get("font", "Noto Serif CJK TC"));
  style.fontSize = o.fontSize;
  style.alignment = TextAnchor::MiddleLeft;
  paginator.setPageStyle(style);
  Paginator::Options options;
  options.punctuationRules = rules;
  options.verticalText = vertical;
  paginator.setOptions(options);

  // The path of the chapter the reader opens: a line at a time.
  std::vector<Paginator::Page> pages;
  Paginator::Flow flow = paginator.flow(text, pages);
  while (flow.next() != Paginator::Flow::Step::End) {
  }
  const float limit = paginator.lineLength();
  for (size_t p = 0; p < pages.size(); ++p) {
    for (size_t l = 0; l < pages[p].lines.size(); ++l) {
      const Paginator::Line& line = pages[p].lines[l];
      Json row = Json::object();
      row.set("page", Json(static_cast<int>(p + 1)));
      row.set("line", Json(static_cast<int>(l + 1)));
      row.set("text", Json(line.str));
      row.set("advance", pixels(paginator.lineAdvance(line)));
      row.set("limit", pixels(limit));
      row.set("paragraphEnd", Json(line.paragraphEnd));
      Json::Style utf8;
      utf8.keepUtf8 = true;
      out << row.dump(utf8) << "\n";
    }
  }
  return 0;
}

TypesetOptions typesetOptions(const std::string& textPath, const std::string& screen,
                              const std::string& fontSize, const std::string* vertical,
                              const std::string* rules, bool simplified) {
  TypesetOptions o;
  o.textPath = textPath;
  const size_t x = screen.find('x');
  if (x == std::string::npos) throw UsageError("--screen must be WxH: " + screen, UsageError::Kind::Value);
  o.width = positiveNumber(screen.substr(0, x), "--screen width");
  o.height = positiveNumber(screen.substr(x + 1), "--screen height");
  o.fontSize = positiveNumber(fontSize, "--font-size");
  if (vertical) o.vertical = switchValue(*vertical, "--vertical");
  if (rules) o.rules = switchValue(*rules, "--rules");
  o.simplified = simplified;
  return o;
}

void requireTypesetInputs(const TypesetOptions& o) {
  if (!files::isFile(o.textPath)) throw FileError("no such file: " + o.textPath);
  // The glyph cache's largest size; a screen larger than any display would only make the page huge.
  if (o.fontSize > 1024) throw UsageError("--font-size must be at most 1024", UsageError::Kind::Value);
  if (o.width > 16384 || o.height > 16384)
    throw UsageError("--screen must be at most 16384x16384", UsageError::Kind::Value);
}

}  // namespace lantai::pwpack
