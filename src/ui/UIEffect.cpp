/*
 * Draws outlined text and book covers by changing shared drawing state, drawing, then setting it
 * back. The placeholder and downloading covers end with a white tint, while the plain cover uses
 * whatever tint is current.
 */
#include "ui/UIEffect.h"

#include "platform/ImmediateGui.h"

namespace lantai {

void UIEffect::Label(const Rect& rect, const std::string& str, TextStyle& style, Color col) {
  Label(rect.x, rect.y, rect.width, rect.height, str, style, col);
}

void UIEffect::Label(float x, float y, float w, float h, const std::string& str, TextStyle& style,
                     Color col) {
  // The style belongs to the caller, so its colour is saved and restored. The four halo copies
  // come first because the last label must lie over them.
  const Color own = style.normal.textColor;
  style.normal.textColor = col;
  ImmediateGui::label({x + 1, y + 1, w, h}, str, style);
  ImmediateGui::label({x - 1, y - 1, w, h}, str, style);
  ImmediateGui::label({x + 1, y - 1, w, h}, str, style);
  ImmediateGui::label({x - 1, y + 1, w, h}, str, style);
  style.normal.textColor = own;
  ImmediateGui::label({x, y, w, h}, str, style);
}

void UIEffect::DrawBookCover(const Rect& r, const Image& t, int /*w*/) {
  if (t.empty()) return;
  ImmediateGui::drawTexture(r, t, ScaleMode::StretchToFill);
}

void UIEffect::DrawUnknownCover(const Rect& r, const std::string& str, TextStyle& style) {
  ImmediateGui::color() = Color::grey();
  ImmediateGui::drawTexture(r, ImmediateGui::whiteTexture());
  ImmediateGui::color() = Color::grey() * 1.5f;
  // A tenth of the box height, truncated: 305 pixels give size 30.
  style.fontSize = static_cast<int>(r.height * 0.1f);
  style.alignment = TextAnchor::MiddleCenter;
  ImmediateGui::label(r, str, style);
  ImmediateGui::color() = Color::white();
}

void UIEffect::DrawBookDownloading(const Rect& r, const Image& t, float f) {
  // f goes into the tint's alpha, so the image itself is not changed.
  ImmediateGui::color() = Color{0.5f, 0.5f, 0.5f, f};
  ImmediateGui::drawTexture(r, t);
  ImmediateGui::color() = Color::white();
}

}  // namespace lantai
