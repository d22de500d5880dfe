#pragma once
// The current GUI event and the pointer and key state of the frame.
// GUI events carry top-left positions; the platform pointer position (Input::mousePosition) has its
// origin at the bottom-left, y up. A drag's delta is in the platform convention (y up), so
// `offset - delta.y` makes a list follow the finger.
#include <set>

#include "base/Types.h"

namespace lantai {

enum class EventType { Layout, Repaint, MouseDown, MouseUp, MouseDrag, KeyDown, ScrollWheel, Ignore };

// Back is the system's own back action where it is not the back key (the browser's): it leaves the
// screen rather than stepping back within it.
enum class KeyCode { None, Escape, Left, Right, PageUp, PageDown, Space, Up, Down, Back };

struct GuiEvent {
  EventType type = EventType::Ignore;
  Vec2 mousePosition;  // top-left origin, pixels
  Vec2 delta;          // drag movement since the last drag event, y up; wheel: y > 0 scrolls content up
  KeyCode keyCode = KeyCode::None;
  int button = 0;

  // The event being processed by the current GUI pass.
  static GuiEvent& current();
};

// Pointer and key state as the runtime saw it at the start of this frame.
class Input {
 public:
  static Vec2 mousePosition();                 // bottom-left origin, y up, pixels
  static bool getMouseButton(int button);      // held
  static bool getMouseButtonDown(int button);  // went down this frame
  static bool getMouseButtonUp(int button);    // went up this frame
  static bool getKeyDown(KeyCode key);         // went down this frame
  static bool getKey(KeyCode key);             // held

  // Runtime side: the state for the frame about to run.
  struct FrameState {
    Vec2 mousePosition;  // bottom-left origin
    bool buttonHeld[3] = {false, false, false};
    bool buttonDown[3] = {false, false, false};
    bool buttonUp[3] = {false, false, false};
    std::set<KeyCode> keysDown;
    std::set<KeyCode> keysHeld;
  };
  static void setFrameState(const FrameState& state);
  static const FrameState& frameState();
};

}  // namespace lantai
