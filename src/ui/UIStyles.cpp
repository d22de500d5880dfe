/*
 * Fills the shared scheme table and interface images, then keeps a copy of the chosen scheme for
 * drawing code. Load runs both steps; the scheme step reads StaticData::scheme, so that index must
 * be set beforehand. Nothing here writes the index back.
 */
#include "ui/UIStyles.h"

#include "platform/ImmediateGui.h"
#include "platform/ResourceStore.h"
#include "state/StaticData.h"

namespace lantai {

void UIStyles::Load() {
  LoadUISchemes();
  LoadUITextures();
}

void UIStyles::LoadUISchemes() {
  struct Row {
    Color bk, txt, front, bar, title;
  };
  // The position of a row is the scheme's index, so reordering rows changes what a stored index
  // selects.
  static const Row rows[kSchemeCount] = {
      {Color::rgba8(0, 0, 0), Color::rgba8(172, 172, 172), Color::rgba8(172, 172, 172),
       Color::rgba8(22, 22, 22), Color::rgba8(131, 131, 133)},
      {Color::rgba8(35, 38, 47), Color::rgba8(255, 255, 255), Color::rgba8(173, 173, 175),
       Color::rgba8(38, 38, 38), Color::rgba8(131, 131, 133)},
      {Color::rgba8(212, 233, 212), Color::rgba8(0, 0, 0), Color::rgba8(78, 89, 78),
       Color::rgba8(190, 222, 190), Color::rgba8(118, 127, 119)},
      {Color::rgba8(239, 226, 203), Color::rgba8(0, 0, 0), Color::rgba8(91, 89, 83),
       Color::rgba8(233, 224, 200), Color::rgba8(139, 131, 118)},
      {Color::rgba8(240, 240, 240), Color::rgba8(0, 0, 0), Color::rgba8(91, 96, 104),
       Color::rgba8(233, 233, 233), Color::rgba8(131, 132, 135)},
  };
  std::array<Scheme, kSchemeCount> table;
  for (int i = 0; i < kSchemeCount; ++i) {
    // Starts from the defaults, so the fields without a column, selecedColor and bkTexture, are
    // the same in all the schemes.
    Scheme s;
    s.index = i;
    s.bkColor = rows[i].bk;
    s.txtColor = rows[i].txt;
    s.frontColor = rows[i].front;
    s.barColor = rows[i].bar;
    s.titleTxtColor = rows[i].title;
    table[i] = s;
  }
  // The table has to be in place before selectScheme copies an entry from it.
  schemes = table;
  selectScheme(StaticData::scheme);
}

// Copies the entry, so later edits to schemes show only after another selection. Index 4 selects
// the last row; 5 or -1 falls back to row 0.
void UIStyles::selectScheme(int index) {
  // Only the picker writes the stored index, but a hand-edited settings file may hold anything.
  scheme = schemes[index >= 0 && index < kSchemeCount ? index : 0];
}

void UIStyles::LoadUITextures() {
  texBook = UITexture("bot_bar_book_hov");
  texNewBook = UITexture("bot_bar_new_book");
  texHome = UITexture("bot_bar_home_hov");
  texMore = UITexture("bot_bar_more_hov");
  texRound = UITexture("col_silder_btn_h");
  texIndexes = UITexture("bot_bar_indexes_hov");
  texFontIcon1 = UITexture("txt_btn_n");
  texFontIcon2 = UITexture("txt_btn_s");
  texLightness1 = UITexture("bot_bar_light");
  texLightness2 = UITexture("bot_bar_light_hov");
  texMask = UITexture("mask");
  texCover = UITexture("pw_cover");
  texCoverOld = UITexture("cover");
}

Image UIStyles::UITexture(const std::string& name) {
  return ResourceStore::loadImage("ui/" + name);
}

// Overwrites the tint and leaves it white, so a caller with its own tint must set it again.
void UIStyles::DrawDebugRect(const Rect& r, Color c) {
  ImmediateGui::color() = c;
  ImmediateGui::drawTexture(r, ImmediateGui::whiteTexture());
  ImmediateGui::color() = Color::white();
}

}  // namespace lantai
