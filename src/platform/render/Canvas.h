#pragma once
// The software canvas every GUI pass draws into: an RGBA8 image with a clip and translation stack,
// tinted image blits (stretch, bilinear, nine-slice) and text from the glyph cache.
//
// A frame can be recorded instead of drawn at once (beginFrame ... endFrame): every draw is kept as the
// pixel operation it comes down to, with its clip, colours and sources resolved (an image by identity and
// version, a glyph by its coverage mask), and endFrame rasterises the frame only when its operations differ
// from those of the last frame it rasterised. A still screen then costs its GUI passes and one comparison.
// Frames are compared whole: the frames that do change here (a page sliding away, a list scrolling, a new
// font size) change nearly all of the screen, so redrawing only a damaged part would rarely save anything.
// What they do share is their beginning (the still background under a scrolling list, the page under the
// one sliding away): when that costs more than a copy of the canvas, its pixels are kept and the next
// frame that begins the same way starts from them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "platform/Image.h"
#include "platform/ScriptForms.h"
#include "platform/TextStyle.h"
#include "platform/render/Raster.h"

namespace lantai {

struct Glyph;

class Canvas {
 public:
  Canvas(int width, int height);
  void resize(int width, int height);
  int width() const;
  int height() const;
  // Sets every pixel to c (no blending, clip ignored).
  void clear(Color c);
  const Image& image() const { return mImage; }
  Image& image() { return mImage; }

  // Groups: translate to r's top-left (relative to the current group) and clip to r.
  void pushGroup(const Rect& r);
  void popGroup();
  void resetGroups();
  // The current group's origin and clip in canvas pixels.
  Vec2 origin() const;
  Rect clip() const;

  // Draws src stretched into dst, multiplied by tint, bilinear, alpha-blended. A tint alpha above 1
  // makes translucent pixels more opaque, up to fully opaque.
  void drawImage(const Rect& dst, const Image& src, Color tint);
  // The same with only the part uv of src (0..1 units, origin top-left).
  void drawImage(const Rect& dst, const Image& src, const Rect& uv, Color tint);
  // Nine-slice: corners keep their pixel size, edges stretch along, the middle stretches both ways.
  void drawImageBordered(const Rect& dst, const Image& src, const RectOffset& border, Color tint);
  void fillRect(const Rect& dst, Color c);
  // Text laid out by the style in r (padding, alignment, wrapping, content offset, clipping), drawn in
  // color (already the state's text colour times the tint).
  void drawText(const Rect& r, const std::string& text, const TextStyle& style, Color color);
  // The text as one column top to bottom (VerticalText forms), centred across r; the alignment's left,
  // centre or right puts it at the top, middle or bottom of r. No wrapping.
  void drawVerticalText(const Rect& r, const std::string& text, const TextStyle& style, Color color);
  // A line set by the typesetter (ScriptForms.h): each character at its place along r, a row vertically
  // centred in r or a column centred across it, in the script's forms. `formAdvances`: the line was set
  // with the forms' advances; otherwise a row takes a form only where it keeps the character's advance.
  void drawSetLine(const Rect& r, const SetChar* chars, size_t count, const TextStyle& style, Color color,
                   bool vertical, TextScript script, bool formAdvances);

  // Starts recording a frame: draws from here to endFrame are kept, not rasterised.
  void beginFrame();
  // Ends the recording. Rasterises the frame and returns true, unless it is the same as the last frame
  // rasterised and the pixels were not written otherwise since; then the image is left as it is.
  bool endFrame();
  bool recording() const { return mRecording; }
  // The next endFrame rasterises whatever it recorded.
  void invalidate();
  // What the frames rasterised since the last call may have changed: with partial, nothing outside
  // bounds (a frame drawn over a kept beginning); otherwise anything may have.
  struct Damage {
    raster::Bounds bounds;
    bool partial = false;
  };
  Damage takeDamage();
  // Frames endFrame rasterised since the canvas was made.
  uint64_t rasterisedFrames() const { return mRasterised; }

  // One pixel operation of a recorded frame. Sources are compared by address (and an image also by its
  // version, which no other picture ever has), so no pixels are read to tell two frames apart.
  struct Op {
    enum class Kind : uint8_t { Clear, Fill, Blit, Mask } kind = Kind::Fill;
    raster::Bounds bounds;                       // Clear, Fill: the pixels; Blit, Mask: the clip
    Rect rect;                                   // Blit: the target rectangle
    Rect uv;                                     // Blit: the part of the source
    Color color;                                 // the clear or fill colour, the blit's tint, the mask's ink
    const void* source = nullptr;                // Blit: the image's pixels; Mask: the coverage
    uint64_t version = 0;                        // Blit: the image's version
    int x = 0, y = 0, w = 0, h = 0, stride = 0;  // Mask: placement and size of the coverage
    friend bool operator==(const Op&, const Op&) = default;
  };

 private:
  void rasterise(const Op& op);  // a clear, fill or blit
  // Any operation; a mask's ink is made again only when its colour differs from the last one's.
  void draw(const Op& op, raster::Ink& ink, Color& inkColor);
  // Records one glyph's coverage with its top-left at (x, y) in color.
  void recordGlyph(const raster::Bounds& clip, int x, int y, const Glyph& g, Color color);
  // Where a text drawn in r goes: r in canvas pixels, inside the style's padding, and the clip in pixels.
  struct TextArea {
    Rect box, content;
    raster::Bounds clip;
  };
  TextArea textArea(const Rect& r, const TextStyle& style) const;
  void drawNow(const Op& op);

  Image mImage;
  std::vector<Rect> mClips;
  std::vector<Vec2> mOrigins;

  bool mRecording = false;
  std::vector<Op> mOps;       // the frame being recorded
  std::vector<Op> mShownOps;  // the last frame rasterised
  bool mShownValid = false;
  uint64_t mShownVersion = 0;  // the image's version right after that frame
  // The pixels after the first mSnapshotOps of a frame, when those cost more than copying the canvas
  // and the frame before shared them: later frames that begin the same way start from them.
  Image mSnapshot;
  std::vector<Op> mSnapshotOps;
  bool mSnapshotValid = false;
  int mStillFrames = 0;  // frames in a row that were the same as the one shown
  static constexpr int kSnapshotKeptFrames = 60;
  // The images of the frame being recorded stay alive until it is rasterised; only their identity is
  // kept after it.
  std::vector<std::shared_ptr<Image::Data>> mHeld;
  // Pictures whose premultiplied copy a recorded frame made: a copy goes back once a frame no longer
  // draws its picture (the shelf's translucent 800 x 960 mask kept 3 MiB for the whole run).
  std::vector<std::weak_ptr<Image::Data>> mCopies;
  void releaseUnusedCopies();
  // The snapshot's pixels into the canvas within area, but for a rectangle the frame covers next.
  void copySnapshotExcept(const raster::Bounds& area, const raster::Bounds& covered);
  // What the frame last rasterised drew over the snapshot's pixels (valid while the canvas holds them
  // elsewhere): the next frame from the snapshot copies back only that.
  // Whether the ops from start on (an opaque fill over covered, and what lies on it) are the last frame's
  // moved by dx whole pixels, so that its pixels can be moved instead; moveRows moves them.
  // edge: where glyphs cut by the screen's edge otherwise than before lie; redrawBand draws the layer
  // again in the columns around them.
  bool movedLayer(size_t start, const raster::Bounds& covered, int& dx, raster::Bounds& edge) const;
  void moveRows(const raster::Bounds& r, int dx);
  void redrawBand(size_t start, const raster::Bounds& covered, const raster::Bounds& edge);
  raster::Bounds mDamage;
  bool mDamagePartial = false;
  bool mDamageAny = false;
  raster::Bounds mOverSnapshot;
  bool mOverSnapshotValid = false;
  uint64_t mRasterised = 0;
};

}  // namespace lantai
