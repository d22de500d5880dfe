#include "platform/ImmediateGui.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/Utf.h"
#include "platform/GuiEvent.h"
#include "platform/render/Canvas.h"

namespace lantai {

namespace {

struct Group {
  Vec2 origin;
  Rect clip;  // canvas pixels
};

struct GuiState {
  Canvas* canvas = nullptr;
  Color color = Color::white();
  Color background = Color::white();
  std::vector<Group> groups;
  uint64_t nextId = 0;
  struct IdScope {
    uint64_t key;
    uint64_t count = 0;
  };
  std::vector<IdScope> idScopes;
  uint64_t pressedId = 0;  // 0: no control holds the pointer
  bool passIsMouseUp = false;
  float dragSlop = 12;
  Vec2 pressPosition;
  bool pressDragged = false;
};

GuiState& gui() {
  static GuiState s;
  return s;
}

Rect screenClip() {
  Canvas* c = gui().canvas;
  if (c) return {0, 0, static_cast<float>(c->width()), static_cast<float>(c->height())};
  const float big = std::numeric_limits<float>::max() / 4;
  return {-big, -big, 2 * big, 2 * big};
}

const Group& top() {
  auto& g = gui().groups;
  if (g.empty()) g.push_back({{}, screenClip()});
  return g.back();
}

Color mul(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Ids by call order are small numbers; ids inside a scope have the top bit set and come from the scope's
// key and the control's order in it.
uint64_t nextControlId() {
  GuiState& s = gui();
  if (s.idScopes.empty()) return ++s.nextId;
  GuiState::IdScope& scope = s.idScopes.back();
  uint64_t h = scope.key ^ (++scope.count * 0x9E3779B97F4A7C15ull);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return h | (uint64_t{1} << 63);
}

bool isRepaint() {
  return GuiEvent::current().type == EventType::Repaint;
}

// The event's pointer over r (relative to the current group) and inside the visible part of the group.
bool pointerOver(const Rect& r) {
  const Group& g = top();
  const Vec2 p = GuiEvent::current().mousePosition;
  const Rect abs{r.x + g.origin.x, r.y + g.origin.y, r.width, r.height};
  return abs.contains(p) && g.clip.contains(p);
}

void drawStyled(const Rect& r, const std::string& text, const TextStyle& style, const TextStyleState& state,
                bool withBackground) {
  Canvas* c = gui().canvas;
  if (!c) return;
  if (withBackground && !state.background.empty())
    c->drawImageBordered(r, state.background, style.border, mul(gui().background, gui().color));
  if (!text.empty()) c->drawText(r, text, style, mul(state.textColor, gui().color));
}

}  // namespace

Color& ImmediateGui::color() {
  return gui().color;
}
Color& ImmediateGui::backgroundColor() {
  return gui().background;
}

void ImmediateGui::beginGroup(const Rect& r) {
  const Group& g = top();
  const Vec2 o = g.origin + Vec2{r.x, r.y};
  const Rect want{o.x, o.y, r.width, r.height};
  const float x0 = std::max(g.clip.x, want.x), y0 = std::max(g.clip.y, want.y);
  const float x1 = std::min(g.clip.xMax(), want.xMax()), y1 = std::min(g.clip.yMax(), want.yMax());
  gui().groups.push_back({o, {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)}});
  if (gui().canvas) gui().canvas->pushGroup(r);
}

void ImmediateGui::endGroup() {
  auto& g = gui().groups;
  if (g.size() > 1) {
    g.pop_back();
    if (gui().canvas) gui().canvas->popGroup();
  }
}

void ImmediateGui::label(const Rect& r, const std::string& text, const TextStyle& style) {
  if (isRepaint()) drawStyled(r, text, style, style.normal, false);
}

void ImmediateGui::verticalLabel(const Rect& r, const std::string& text, const TextStyle& style) {
  if (!isRepaint() || text.empty()) return;
  if (Canvas* c = gui().canvas) c->drawVerticalText(r, text, style, mul(style.normal.textColor, gui().color));
}

void ImmediateGui::setLine(const Rect& r, const std::vector<SetChar>& chars, const TextStyle& style,
                           bool vertical, TextScript script, bool formAdvances) {
  if (!isRepaint() || chars.empty()) return;
  if (Canvas* c = gui().canvas)
    c->drawSetLine(r, chars.data(), chars.size(), style, mul(style.normal.textColor, gui().color), vertical,
                   script, formAdvances);
}

void ImmediateGui::box(const Rect& r, const std::string& text, const TextStyle& style) {
  if (isRepaint()) drawStyled(r, text, style, style.normal, true);
}

bool ImmediateGui::button(const Rect& r, const std::string& text, const TextStyle& style) {
  GuiState& s = gui();
  const uint64_t id = nextControlId();
  GuiEvent& ev = GuiEvent::current();
  switch (ev.type) {
    case EventType::MouseDown:
      if (pointerOver(r)) {
        s.pressedId = id;
        ev.type = EventType::Ignore;  // used: controls drawn later do not see the press
      }
      return false;
    case EventType::MouseDrag:
      if (s.pressedId == id) ev.type = EventType::Ignore;
      return false;
    case EventType::MouseUp:
      if (s.pressedId == id) {
        s.pressedId = 0;
        ev.type = EventType::Ignore;
        return pointerOver(r) && !s.pressDragged;
      }
      return false;
    case EventType::Repaint: {
      // While another control holds the pointer, this one shows no hover.
      const bool hover = pointerOver(r) && (s.pressedId == 0 || s.pressedId == id);
      TextStyleState state = hover ? style.hover : style.normal;
      if (hover && state.background.empty()) state.background = style.normal.background;
      drawStyled(r, text, style, state, true);
      return false;
    }
    default:
      return false;
  }
}

void ImmediateGui::drawTexture(const Rect& r, const Image& image, ScaleMode mode) {
  if (!isRepaint() || image.empty() || !gui().canvas) return;
  Canvas& c = *gui().canvas;
  const float iw = static_cast<float>(image.width()), ih = static_cast<float>(image.height());
  if (!(r.width > 0) || !(r.height > 0)) return;
  const float imageAspect = iw / ih, rectAspect = r.width / r.height;
  switch (mode) {
    case ScaleMode::StretchToFill:
      c.drawImage(r, image, gui().color);
      break;
    case ScaleMode::ScaleToFit: {
      Rect fit = r;
      if (rectAspect > imageAspect) {
        fit.width = r.height * imageAspect;
        fit.x = r.x + (r.width - fit.width) / 2;
      } else {
        fit.height = r.width / imageAspect;
        fit.y = r.y + (r.height - fit.height) / 2;
      }
      c.drawImage(fit, image, gui().color);
      break;
    }
    case ScaleMode::ScaleAndCrop: {
      Rect uv{0, 0, 1, 1};
      if (rectAspect > imageAspect) {
        uv.height = imageAspect / rectAspect;
        uv.y = (1 - uv.height) / 2;
      } else {
        uv.width = rectAspect / imageAspect;
        uv.x = (1 - uv.width) / 2;
      }
      c.drawImage(r, image, uv, gui().color);
      break;
    }
  }
}

void ImmediateGui::pushId(uint64_t key) {
  GuiState& s = gui();
  // A scope inside another takes the outer one's key and place too.
  if (!s.idScopes.empty()) key ^= nextControlId();
  s.idScopes.push_back({key});
}

void ImmediateGui::popId() {
  if (!gui().idScopes.empty()) gui().idScopes.pop_back();
}

namespace {

// What may go into a one-line entry: no control characters (a pasted line feed or tab is dropped).
std::string entryText(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    const char32_t cp = utf::next(in, i);
    if (cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) utf::append(out, cp);
  }
  return out;
}

// The first maxLength code points of text.
void keepAtMost(std::string& text, size_t maxLength) {
  size_t at = 0;
  for (size_t n = 0; n < maxLength && at < text.size(); ++n) utf::next(text, at);
  text.resize(at);
}

}  // namespace

bool ImmediateGui::textField(const Rect& r, std::string& text, const TextStyle& style,
                             const std::string& placeholder, size_t maxLength) {
  GuiEvent& ev = GuiEvent::current();
  const std::string before = text;
  if (ev.type == EventType::TextInput) {
    const std::string typed = entryText(ev.text);
    text = ev.replaceText ? typed : text + typed;
    keepAtMost(text, maxLength);
    ev.type = EventType::Ignore;
  } else if (ev.type == EventType::KeyDown && ev.keyCode == KeyCode::Backspace) {
    size_t last = text.size();
    while (last > 0 && (static_cast<unsigned char>(text[last - 1]) & 0xC0) == 0x80) --last;
    text.resize(last > 0 ? last - 1 : 0);
    ev.type = EventType::Ignore;
  }
  if (text != before) {
    TextInput::typed(text);
    return true;
  }
  if (ev.type != EventType::Repaint) return false;

  const Group& g = top();
  TextInput::show({r.x + g.origin.x, r.y + g.origin.y, r.width, r.height}, text);
  TextStyle s = style;
  s.alignment = TextAnchor::MiddleLeft;
  s.wordWrap = false;
  const float padLeft = static_cast<float>(s.padding.left);
  const float padRight = static_cast<float>(s.padding.right);
  const Rect content{r.x + padLeft, r.y, std::max(r.width - padLeft - padRight, 0.0f), r.height};
  const float caretWidth = std::max(2.0f, static_cast<float>(s.effectiveFontSize()) / 16.0f);
  if (text.empty()) {
    if (!placeholder.empty()) {
      TextStyle p = s;
      p.normal.textColor.a *= 0.5f;
      label(r, placeholder, p);
    }
  }
  // The end of the text that fits before the caret: walked back from the end, so a long text costs only
  // what is shown.
  const Font font = s.effectiveFont();
  const int size = s.effectiveFontSize();
  float width = 0;
  size_t from = text.size();
  while (from > 0) {
    size_t b = from - 1;
    while (b > 0 && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) --b;
    size_t i = b;
    const float a = static_cast<float>(FontMetrics::advance(font, utf::next(text, i), size));
    if (width + a > content.width - caretWidth) break;
    width += a;
    from = b;
  }
  if (from < text.size()) label(r, text.substr(from), s);
  const float caretHeight = std::min(r.height, s.lineHeight());
  const Color tint = color();
  color() = mul(s.normal.textColor, tint);
  drawTexture({content.x + width, r.y + (r.height - caretHeight) / 2, caretWidth, caretHeight},
              whiteTexture());
  color() = tint;
  return false;
}

void ImmediateGui::setDragSlop(float pixels) {
  gui().dragSlop = pixels;
}

float ImmediateGui::dragSlop() {
  return gui().dragSlop;
}

bool ImmediateGui::pressIsDrag() {
  return gui().pressDragged;
}

const Image& ImmediateGui::whiteTexture() {
  return Image::white();
}

TextStyle& ImmediateGui::defaultLabelStyle() {
  static TextStyle style = [] {
    TextStyle s;
    s.normal.textColor = Color::white();
    s.hover.textColor = Color::white();
    s.wordWrap = true;
    return s;
  }();
  return style;
}

void ImmediateGui::bindCanvas(Canvas* canvas) {
  GuiState& s = gui();
  s.canvas = canvas;
  s.groups.clear();
  if (canvas) canvas->resetGroups();
}

Canvas* ImmediateGui::canvas() {
  return gui().canvas;
}

void ImmediateGui::beginPass() {
  GuiState& s = gui();
  s.color = Color::white();
  s.background = Color::white();
  s.nextId = 0;
  s.idScopes.clear();
  s.groups.clear();
  s.groups.push_back({{}, screenClip()});
  if (s.canvas) s.canvas->resetGroups();
  const GuiEvent& ev = GuiEvent::current();
  s.passIsMouseUp = ev.type == EventType::MouseUp;
  if (ev.type == EventType::Repaint) TextInput::beginRepaint();
  // Every controller's pass of one event sees the same press state.
  if (ev.type == EventType::MouseDown) {
    s.pressPosition = ev.mousePosition;
    s.pressDragged = false;
  } else if (ev.type == EventType::MouseDrag || ev.type == EventType::MouseUp) {
    const Vec2 d{ev.mousePosition.x - s.pressPosition.x, ev.mousePosition.y - s.pressPosition.y};
    if (d.x * d.x + d.y * d.y > s.dragSlop * s.dragSlop) s.pressDragged = true;
  }
}

void ImmediateGui::recoverPass() {
  GuiState& s = gui();
  s.idScopes.clear();
  s.color = Color::white();
  s.background = Color::white();
  s.groups.clear();
  s.groups.push_back({{}, screenClip()});
  if (s.canvas) s.canvas->resetGroups();
}

void ImmediateGui::endPass() {
  GuiState& s = gui();
  // A release ends every press, also one whose control was not drawn in this pass.
  if (s.passIsMouseUp) s.pressedId = 0;
  s.groups.clear();
  s.groups.push_back({{}, screenClip()});
  if (s.canvas) s.canvas->resetGroups();
}

}  // namespace lantai
