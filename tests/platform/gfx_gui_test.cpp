// The immediate-mode GUI: when things draw, button clicks, groups, tints and fitted textures.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "platform/render/Canvas.h"

using namespace lantai;

namespace {

using Rgba = std::array<int, 4>;

class GfxGui : public ::testing::Test {
 protected:
  GfxGui() : canvas(100, 100) {
    canvas.clear(Color::black());
    ImmediateGui::bindCanvas(&canvas);
  }
  ~GfxGui() override { ImmediateGui::bindCanvas(nullptr); }

  // One GUI pass for an event of type t at the top-left position p.
  void pass(EventType t, Vec2 p, const std::function<void()>& body) {
    GuiEvent& e = GuiEvent::current();
    e = GuiEvent{};
    e.type = t;
    e.mousePosition = p;
    ImmediateGui::beginPass();
    body();
    ImmediateGui::endPass();
  }

  Rgba px(int x, int y) const {
    const uint8_t* p = canvas.image().pixels() + (static_cast<size_t>(y) * canvas.width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  Canvas canvas;
};

// Two side-by-side buttons, as a screen would draw them every pass.
struct TwoButtons {
  bool left = false, right = false;
  void operator()() {
    TextStyle s;
    left = ImmediateGui::button({0, 0, 50, 50}, "", s);
    right = ImmediateGui::button({50, 0, 50, 50}, "", s);
  }
};

}  // namespace

TEST_F(GfxGui, ButtonClicksOnReleaseOverTheControlThatWasPressed) {
  struct Case {
    const char* name;
    Vec2 down, up;
    bool left, right;
  } cases[] = {
      {"press and release on left", {10, 10}, {16, 16}, true, false},
      {"press and release on right", {60, 10}, {66, 20}, false, true},
      {"press and release on left, farther apart than the slop", {5, 5}, {40, 40}, false, false},
      {"press left, release right", {10, 10}, {60, 10}, false, false},
      {"press right, release left", {60, 10}, {10, 10}, false, false},
      {"press left, release outside", {10, 10}, {10, 80}, false, false},
      {"press outside, release left", {10, 80}, {10, 10}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoButtons b;
    pass(EventType::MouseDown, c.down, std::ref(b));
    EXPECT_FALSE(b.left || b.right);  // nothing on the press
    // Frames in between: the press survives layout and repaint passes.
    for (int frame = 0; frame < 3; ++frame) {
      pass(EventType::Layout, c.down, std::ref(b));
      pass(EventType::Repaint, c.down, std::ref(b));
      EXPECT_FALSE(b.left || b.right);
    }
    pass(EventType::MouseUp, c.up, std::ref(b));
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.right, c.right);
    // The release ended the press: a second release clicks nothing.
    pass(EventType::MouseUp, c.up, std::ref(b));
    EXPECT_FALSE(b.left || b.right);
  }
}

TEST_F(GfxGui, APressThatMovedBeyondTheSlopIsADragEvenWhenItEndsWhereItBegan) {
  ASSERT_EQ(ImmediateGui::dragSlop(), 12);
  for (const float far : {11.0f, 13.0f}) {
    SCOPED_TRACE(far);
    TwoButtons b;
    pass(EventType::MouseDown, {10, 10}, std::ref(b));
    pass(EventType::MouseDrag, {10 + far, 10}, std::ref(b));
    EXPECT_EQ(ImmediateGui::pressIsDrag(), far > 12);
    pass(EventType::MouseDrag, {10, 10}, std::ref(b));
    pass(EventType::MouseUp, {10, 10}, std::ref(b));
    EXPECT_EQ(b.left, far < 12);
    // The next press starts afresh.
    pass(EventType::MouseDown, {10, 10}, std::ref(b));
    EXPECT_FALSE(ImmediateGui::pressIsDrag());
    pass(EventType::MouseUp, {10, 10}, std::ref(b));
    EXPECT_TRUE(b.left);
  }
}

TEST_F(GfxGui, ButtonUsesThePointerEventsItTakes) {
  TextStyle s;
  EventType seenAfter = EventType::Ignore;
  pass(EventType::MouseDown, {10, 10}, [&] {
    ImmediateGui::button({0, 0, 50, 50}, "", s);
    seenAfter = GuiEvent::current().type;
  });
  EXPECT_EQ(seenAfter, EventType::Ignore);
  pass(EventType::MouseDown, {70, 70}, [&] {
    ImmediateGui::button({0, 0, 50, 50}, "", s);
    seenAfter = GuiEvent::current().type;
  });
  EXPECT_EQ(seenAfter, EventType::MouseDown);  // a press elsewhere goes on to later code
}

TEST_F(GfxGui, HitTestsFollowGroupsAndTheirClip) {
  TextStyle s;
  bool clicked = false;
  auto body = [&](Vec2 size) {
    return [&, size] {
      ImmediateGui::beginGroup({40, 40, size.x, size.y});
      clicked = ImmediateGui::button({0, 0, 30, 30}, "", s);
      ImmediateGui::endGroup();
    };
  };
  pass(EventType::MouseDown, {45, 45}, body({60, 60}));
  pass(EventType::MouseUp, {45, 45}, body({60, 60}));
  EXPECT_TRUE(clicked);  // (5, 5) inside the group
  pass(EventType::MouseDown, {5, 5}, body({60, 60}));
  pass(EventType::MouseUp, {5, 5}, body({60, 60}));
  EXPECT_FALSE(clicked);  // the button is not at the screen's origin
  // The part of the button clipped away by a 10 x 10 group cannot be hit.
  pass(EventType::MouseDown, {60, 60}, body({10, 10}));
  pass(EventType::MouseUp, {60, 60}, body({10, 10}));
  EXPECT_FALSE(clicked);
}

TEST_F(GfxGui, DrawsOnlyOnRepaint) {
  TextStyle style;
  style.fontSize = 30;
  style.normal.textColor = Color::white();
  style.normal.background = Image::white();
  for (EventType t : {EventType::Layout, EventType::MouseDown, EventType::MouseDrag, EventType::KeyDown}) {
    pass(t, {200, 200}, [&] {
      ImmediateGui::label({0, 0, 100, 100}, "國", style);
      ImmediateGui::box({0, 0, 100, 100}, "國", style);
      ImmediateGui::button({0, 0, 100, 100}, "國", style);
      ImmediateGui::drawTexture({0, 0, 100, 100}, Image::white());
    });
    for (int y = 0; y < 100; y += 7)
      for (int x = 0; x < 100; x += 7) ASSERT_EQ(px(x, y), (Rgba{0, 0, 0, 255}));
  }
}

TEST_F(GfxGui, BoxBackgroundTakesBackgroundColourTimesTint) {
  TextStyle style;
  style.normal.background = Image::white();
  pass(EventType::Repaint, {-1, -1}, [&] {
    ImmediateGui::backgroundColor() = Color{1, 0, 0, 1};
    ImmediateGui::color() = Color{0.5f, 1, 1, 1};
    ImmediateGui::box({0, 0, 10, 10}, "", style);
    ImmediateGui::label({20, 0, 10, 10}, "", style);  // a label draws no background
  });
  EXPECT_EQ(px(5, 5), (Rgba{128, 0, 0, 255}));
  EXPECT_EQ(px(25, 5), (Rgba{0, 0, 0, 255}));
  // The next pass starts from white again.
  pass(EventType::Repaint, {-1, -1}, [&] {
    EXPECT_EQ(ImmediateGui::color(), Color::white());
    EXPECT_EQ(ImmediateGui::backgroundColor(), Color::white());
    ImmediateGui::beginGroup({50, 50, 10, 10});
  });
  pass(EventType::Repaint, {-1, -1}, [&] { ImmediateGui::box({0, 0, 10, 10}, "", style); });
  EXPECT_EQ(px(5, 5), (Rgba{255, 255, 255, 255}));  // the group left open was dropped
}

TEST_F(GfxGui, ButtonShowsHoverUnderThePointer) {
  TextStyle style;
  style.normal.background = Image::white();
  style.normal.textColor = Color::black();
  Image red = Image::create(1, 1);
  red.setPixel(0, 0, Color::red());
  style.hover.background = red;
  auto body = [&] {
    ImmediateGui::button({0, 0, 40, 40}, "", style);
    ImmediateGui::button({50, 0, 40, 40}, "", style);
  };
  pass(EventType::Repaint, {10, 10}, body);
  EXPECT_EQ(px(20, 20), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(px(70, 20), (Rgba{255, 255, 255, 255}));
  // While the first button holds the pointer, the second shows no hover.
  pass(EventType::MouseDown, {10, 10}, body);
  pass(EventType::Repaint, {60, 10}, body);
  EXPECT_EQ(px(70, 20), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(px(20, 20), (Rgba{255, 255, 255, 255}));
  pass(EventType::MouseUp, {60, 10}, body);
}

TEST_F(GfxGui, DrawTextureStretchesFitsAndCrops) {
  // A 2:1 image: left half red, right half blue.
  Image img = Image::create(2, 1);
  img.setPixel(0, 0, Color::red());
  img.setPixel(1, 0, Color{0, 0, 1, 1});
  auto draw = [&](ScaleMode mode) {
    canvas.clear(Color::black());
    pass(EventType::Repaint, {}, [&] { ImmediateGui::drawTexture({0, 0, 100, 100}, img, mode); });
  };
  draw(ScaleMode::StretchToFill);
  EXPECT_EQ(px(0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(px(99, 99), (Rgba{0, 0, 255, 255}));

  draw(ScaleMode::ScaleToFit);  // 100 x 50, centred vertically
  EXPECT_EQ(px(50, 24), (Rgba{0, 0, 0, 255}));
  EXPECT_NE(px(50, 25), (Rgba{0, 0, 0, 255}));
  EXPECT_NE(px(50, 74), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(px(50, 75), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(px(0, 50), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(px(99, 50), (Rgba{0, 0, 255, 255}));

  draw(ScaleMode::ScaleAndCrop);  // fills the square with the middle of the image
  for (int y : {0, 99}) {
    EXPECT_NE(px(0, y), (Rgba{0, 0, 0, 255}));
    EXPECT_NE(px(99, y), (Rgba{0, 0, 0, 255}));
  }
  EXPECT_GT(px(10, 50)[0], px(10, 50)[2]);  // left still reddish
  EXPECT_GT(px(90, 50)[2], px(90, 50)[0]);

  // The tint multiplies textures.
  canvas.clear(Color::black());
  pass(EventType::Repaint, {}, [&] {
    ImmediateGui::color() = Color{0, 1, 0, 0.5f};
    ImmediateGui::drawTexture({0, 0, 10, 10}, ImmediateGui::whiteTexture());
  });
  EXPECT_EQ(px(5, 5), (Rgba{0, 128, 0, 255}));
}

TEST_F(GfxGui, TextFieldTakesTypedTextAndTellsTheHostsWhereItIs) {
  TextInput::reset();
  std::string text = "ab";
  TextStyle s;
  s.normal.textColor = Color::white();
  bool changed = false;
  auto field = [&] { changed = ImmediateGui::textField({10, 20, 80, 30}, text, s, "hint", 5); };
  auto typed = [&](const std::string& t, bool whole) {
    GuiEvent& e = GuiEvent::current();
    e = GuiEvent{};
    e.type = EventType::TextInput;
    e.text = t;
    e.replaceText = whole;
    ImmediateGui::beginPass();
    field();
    const bool used = e.type == EventType::Ignore;
    ImmediateGui::endPass();
    return used;
  };
  auto key = [&](KeyCode k) {
    GuiEvent& e = GuiEvent::current();
    e = GuiEvent{};
    e.type = EventType::KeyDown;
    e.keyCode = k;
    ImmediateGui::beginPass();
    field();
    ImmediateGui::endPass();
  };

  struct Step {
    std::string typed;
    bool whole;
    std::string text;  // after it
  } steps[] = {
      {"\xE5\x8A\x89", false, "ab\xE5\x8A\x89"},  // 劉, inserted at the end
      {"c\nd\te\x7F", false,
       "ab\xE5\x8A\x89"
       "cd"},                // control characters dropped; 5 at most
      {"xyz", true, "xyz"},  // a browser's whole value
      {"", true, ""},
  };
  for (const Step& st : steps) {
    EXPECT_TRUE(typed(st.typed, st.whole)) << "the event is used up";
    EXPECT_EQ(text, st.text);
  }
  text = "a\xE5\x8A\x89";
  key(KeyCode::Backspace);
  EXPECT_TRUE(changed);
  EXPECT_EQ(text, "a") << "the last character, not its last byte";
  key(KeyCode::Backspace);
  key(KeyCode::Backspace);
  EXPECT_EQ(text, "");

  // Drawn: the hosts know where and what; text the app sets itself is a new revision, typing is not.
  pass(EventType::Repaint, {}, field);
  EXPECT_TRUE(TextInput::shown());
  EXPECT_EQ(TextInput::rect(), (Rect{10, 20, 80, 30}));
  const uint64_t revision = TextInput::revision();
  typed("q", false);
  pass(EventType::Repaint, {}, field);
  EXPECT_EQ(TextInput::text(), "q");
  EXPECT_EQ(TextInput::revision(), revision);
  text = "set";
  pass(EventType::Repaint, {}, field);
  EXPECT_EQ(TextInput::revision(), revision + 1);
  // A repaint without the field: it is gone.
  pass(EventType::Repaint, {}, [] {});
  EXPECT_FALSE(TextInput::shown());
  TextInput::requestFocus();
  EXPECT_TRUE(TextInput::takeFocusRequest());
  EXPECT_FALSE(TextInput::takeFocusRequest());
  TextInput::reset();
}

TEST(GfxInput, FrameStateIsWhatTheRuntimeSet) {
  Input::FrameState s;
  s.mousePosition = {12, 34};
  s.buttonHeld[0] = true;
  s.buttonDown[0] = true;
  s.keysDown.insert(KeyCode::Escape);
  s.keysHeld.insert(KeyCode::Escape);
  Input::setFrameState(s);
  EXPECT_EQ(Input::mousePosition(), (Vec2{12, 34}));
  EXPECT_TRUE(Input::getMouseButton(0));
  EXPECT_TRUE(Input::getMouseButtonDown(0));
  EXPECT_FALSE(Input::getMouseButtonUp(0));
  EXPECT_FALSE(Input::getMouseButton(7));  // out of range: not held
  EXPECT_TRUE(Input::getKeyDown(KeyCode::Escape));
  EXPECT_FALSE(Input::getKeyDown(KeyCode::Left));
  Input::setFrameState({});
  EXPECT_FALSE(Input::getKey(KeyCode::Escape));
}

// A list that draws only the rows in view, then a control after it: the rows in view change between the
// press and the release (the list scrolled, a row was added above).
TEST_F(GfxGui, ControlsInIdScopesKeepTheirIdsWhenTheRowsDrawnChange) {
  struct Case {
    const char* name;
    bool scoped;
    int rowsAtPress, rowsAtRelease;  // rows drawn before the control
    bool clicked;
  };
  const Case cases[] = {
      {"scoped rows, fewer at the release", true, 5, 2, true},
      {"scoped rows, more at the release", true, 1, 4, true},
      {"scoped rows, the same", true, 3, 3, true},
      // Without scopes the control after the rows takes another id: its click is lost.
      {"unscoped rows, fewer at the release", false, 5, 2, false},
  };
  TextStyle s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool clicked = false;
    auto frame = [&](int rows) {
      return [&, rows] {
        for (int k = 0; k < rows; ++k) {
          if (c.scoped) ImmediateGui::pushId(1000 + static_cast<uint64_t>(k));
          ImmediateGui::button({0, 60, 10, 10}, "", s);  // off the pointer
          if (c.scoped) ImmediateGui::popId();
        }
        clicked |= ImmediateGui::button({50, 0, 50, 50}, "", s);
      };
    };
    pass(EventType::MouseDown, {75, 25}, frame(c.rowsAtPress));
    pass(EventType::MouseUp, {75, 25}, frame(c.rowsAtRelease));
    EXPECT_EQ(clicked, c.clicked);
  }
}

TEST_F(GfxGui, AButtonInAnIdScopeClicksWhereverItIsDrawnAmongTheOthers) {
  // Row 7 is pressed while rows 5 to 8 are drawn, released while 7 to 9 are (5 and 6 culled): its button,
  // the third drawn and then the first, is the same.
  TextStyle s;
  int clickedRow = -1;
  auto rows = [&](int first, int last) {
    return [&, first, last] {
      for (int k = first; k <= last; ++k) {
        ImmediateGui::pushId(static_cast<uint64_t>(k));
        if (ImmediateGui::button({0, static_cast<float>(10 * (k - 5)), 100, 10}, "", s)) clickedRow = k;
        ImmediateGui::popId();
      }
    };
  };
  pass(EventType::MouseDown, {50, 25}, rows(5, 8));
  pass(EventType::MouseUp, {50, 25}, rows(7, 9));
  EXPECT_EQ(clickedRow, 7);
}
