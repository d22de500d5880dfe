#pragma once
// The colour-scheme table, the current scheme, the shared interface images and the empty style of
// invisible tap areas. Filled once at start-up and shared by every screen for the whole run.
#include <array>
#include <string>

#include "base/Types.h"
#include "platform/Image.h"
#include "platform/TextStyle.h"
#include "ui/Scheme.h"

namespace lantai {

class UIStyles {
 public:
  static constexpr int kSchemeCount = 5;

  inline static std::array<Scheme, kSchemeCount> schemes;
  inline static Scheme scheme;
  inline static TextStyle emptyStyle;

  inline static Image texCover;
  inline static Image texCoverOld;
  inline static Image texMask;
  inline static Image texHome;
  inline static Image texMore;
  inline static Image texRound;
  inline static Image texBook;
  inline static Image texNewBook;
  inline static Image texIndexes;
  inline static Image texFontIcon1;
  inline static Image texFontIcon2;
  inline static Image texLightness1;
  inline static Image texLightness2;

  static void Load();
  static void LoadUISchemes();
  static void LoadUITextures();
  // Makes the scheme at index current; an index outside the table selects scheme 0.
  static void selectScheme(int index);
  // The packaged image "ui/<name>"; empty when it does not exist.
  static Image UITexture(const std::string& name);
  static void DrawDebugRect(const Rect& r, Color c);
};

}  // namespace lantai
