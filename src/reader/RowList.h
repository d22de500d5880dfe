#pragma once
// A list of rows of one height scrolling up and down in a screen rectangle, with the pointer rules of the
// reader's lists: a drag in it scrolls it and, once beyond the tap slop, chooses nothing; flicked, it glides
// on and slows down (a press stops it and chooses nothing); the wheel scrolls three rows a notch; a press
// and a release on a row with no drag between choose that row.
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Types.h"
#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "platform/Runtime.h"
#include "ui/Momentum.h"
#include "ui/Rector.h"

namespace lantai {

class RowList {
 public:
  Rect area;            // screen pixels
  float rowHeight = 1;  // pixels
  int count = 0;
  float offset = 0;  // the top of row 0 from the top of the area: 0 or less

  // The row under a pointer in the platform convention (origin bottom-left, y up), or -1.
  int rowAt(Vec2 pointer) const {
    if (!Rector::rectContainsTouchPosition(area, pointer)) return -1;
    const float y = static_cast<float>(Runtime::screenHeight()) - pointer.y - area.y - offset;
    const int row = static_cast<int>(std::floor(y / rowHeight));
    return row >= 0 && row < count ? row : -1;
  }
  // Row r in screen pixels.
  Rect rowRect(int row) const {
    return {area.x, area.y + offset + rowHeight * static_cast<float>(row), area.width, rowHeight};
  }
  // Lowers the offset by delta, as far as the last row ending at the bottom (a list that fits stays put).
  void scrollBy(float delta) {
    const float lowest = std::min(area.height - rowHeight * static_cast<float>(count), 0.0f);
    offset = std::clamp(offset - delta, lowest, 0.0f);
  }
  // Brings a row wholly into the area.
  void reveal(int row) {
    const float top = offset + rowHeight * static_cast<float>(row);
    if (top < 0) offset -= top;
    if (top + rowHeight > area.height) offset -= top + rowHeight - area.height;
  }
  // The rows that reach into the area: [first, last).
  std::pair<int, int> visible() const {
    const int first = std::max(0, static_cast<int>(std::floor(-offset / rowHeight)));
    return {first, std::min(count, first + static_cast<int>(std::ceil(area.height / rowHeight)) + 1)};
  }

  // One GUI event: the row a tap chose (on its release), or -1.
  int handle(const GuiEvent& ev) {
    switch (ev.type) {
      case EventType::MouseDown: {
        const bool gliding = mMomentum.moving();
        mMomentum.stop();
        mPressed = gliding ? -1 : rowAt(pointerOf(ev));
        break;
      }
      case EventType::MouseDrag:
        if (ImmediateGui::pressIsDrag()) mPressed = -1;
        if (Rector::rectContainsTouchPosition(area, pointerOf(ev))) {
          const float before = offset;
          scrollBy(ev.delta.y);
          mMomentum.track(offset - before, Runtime::time());
        }
        break;
      case EventType::Repaint:
        // Once a frame: the glide after a flick, stopped where the list ends.
        if (mMomentum.moving()) {
          const float before = offset;
          const float glide = mMomentum.step(Runtime::deltaTime(), Runtime::time());
          scrollBy(-glide);
          if (glide != 0 && offset == before) mMomentum.stop();
        }
        break;
      case EventType::ScrollWheel:
        if (Rector::rectContainsTouchPosition(area, pointerOf(ev)))
          scrollBy(ev.delta.y * kWheelRows * rowHeight);
        break;
      case EventType::MouseUp: {
        const int row = mPressed;
        mPressed = -1;
        if (ImmediateGui::pressIsDrag()) mMomentum.release(Runtime::time());
        return ImmediateGui::pressIsDrag() ? -1 : row;
      }
      default:
        break;
    }
    return -1;
  }
  // The row the press in progress began on (-1: none, or it became a drag); a press can be let go early.
  int pressed() const { return mPressed; }
  void cancelPress() { mPressed = -1; }

  static constexpr float kWheelRows = 3;

 private:
  static Vec2 pointerOf(const GuiEvent& ev) {
    return {ev.mousePosition.x, static_cast<float>(Runtime::screenHeight()) - ev.mousePosition.y};
  }
  int mPressed = -1;
  Momentum mMomentum;
};

}  // namespace lantai
