#pragma once
// Immediate-mode drawing and controls, called from GUI passes. Drawing happens on Repaint events only;
// controls also look at input events. Coordinates are pixels relative to the innermost group.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Types.h"
#include "platform/Image.h"
#include "platform/ScriptForms.h"
#include "platform/TextStyle.h"

namespace lantai {

enum class ScaleMode { StretchToFill, ScaleToFit, ScaleAndCrop };

class Canvas;  // platform/render

class ImmediateGui {
 public:
  // Multiplies every image and text drawn (the GUI tint).
  static Color& color();
  // Multiplies the background images of boxes and buttons.
  static Color& backgroundColor();

  // A group translates its contents to the rectangle's top-left and clips them to it.
  static void beginGroup(const Rect& r);
  static void endGroup();

  static void label(const Rect& r, const std::string& text, const TextStyle& style);
  // A label set as one column top to bottom in the font's vertical forms (platform/VerticalText.h),
  // centred across r; the style's left, centre or right alignment puts it at r's top, middle or bottom.
  static void verticalLabel(const Rect& r, const std::string& text, const TextStyle& style);
  // A line set by the typesetter: its characters at their places along r (Canvas::drawSetLine).
  static void setLine(const Rect& r, const std::vector<SetChar>& chars, const TextStyle& style, bool vertical,
                      TextScript script, bool formAdvances);
  // A label with the style's background image drawn behind the text.
  static void box(const Rect& r, const std::string& text, const TextStyle& style);
  // True in the event in which it is clicked: the release over the control whose press began on it.
  // Controls are identified by call order within a pass, or within the innermost id scope (pushId).
  // Hover state draws while the pointer is over it.
  static bool button(const Rect& r, const std::string& text, const TextStyle& style);
  static void drawTexture(const Rect& r, const Image& image, ScaleMode mode = ScaleMode::StretchToFill);
  // A one-line text entry over r (the caller draws its box). TextInput events put text into `text`
  // (control characters dropped, at most maxLength code points kept) and Backspace takes its last
  // character off; both are used up. On repaint it draws the end of the text that fits, in the style, with
  // a steady caret after it (a blinking one would make two runs of the same input look different), or the
  // placeholder in the style's colour at half its alpha while the text is empty; and it tells the hosts
  // where it is (TextInput). True in the event that changed the text.
  static bool textField(const Rect& r, std::string& text, const TextStyle& style,
                        const std::string& placeholder, size_t maxLength);

  // Controls between pushId and popId take their ids from the key and their order inside the scope, and
  // do not count in the pass's order: a list that draws only the rows on screen gives each row's controls
  // the same ids at any scroll position, and the controls drawn after the list keep theirs.
  static void pushId(uint64_t key);
  static void popId();

  // A press whose pointer has moved farther than the slop (pixels, 12 by default) from where it went down
  // is a drag: no button reports a click for it, and lists that handle their own taps ask pressIsDrag.
  static void setDragSlop(float pixels);
  static float dragSlop();
  // Whether the press in progress, or the one released by the current event, has become a drag.
  static bool pressIsDrag();

  static const Image& whiteTexture();
  // The skin's label style (used for plain captions such as the frame-rate overlay).
  static TextStyle& defaultLabelStyle();

  // The runtime binds the canvas and resets tint, colours and the group stack at each pass.
  static void bindCanvas(Canvas* canvas);
  static Canvas* canvas();
  static void beginPass();
  static void endPass();
  // After a controller's GUI pass failed: closes the groups it left open and resets tint and background
  // colour, while control ids, the press in progress and the event (used or not) carry on, so the
  // controllers after it behave as in a pass without the failure.
  static void recoverPass();
};

}  // namespace lantai
