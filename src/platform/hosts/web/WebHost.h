#pragma once
// The browser host: the same screens in a web page. The canvas is presented into the page's
// <canvas id="canvas"> with putImageData (dimmed by the window brightness through a CSS filter, so the
// canvas pixels stay those of the other hosts); mouse, touch, keys and the wheel come from the page; the
// browser's animation frames run the frames with the real frame time; the data folder lives in IndexedDB
// and survives reloads (the log goes to the browser's console, not to a file there), and one tab at a time
// owns it (a second tab waits and can take it over: WebHost.js); the font's small face ships with the
// page and the rest of its ideographs is fetched in pieces, each when a text first needs one of its
// characters. The browser's back action is the back key; files dropped on the page or chosen in the
// shelf's file chooser go to the app's drop handler. The page's side of all this is WebHost.js, linked in
// as a JavaScript library.
//
// For tests and benchmarks the page keeps `window.lantai` up to date: frames, screen (the current screen's
// name), firstFrameOf (screen name -> ms since navigation of its first presented frame), frameMs (the
// last frame's work), worstFrameMs (the longest frame since resetWorst()), frameLog (set it to an array
// and every frame's work is pushed), syncs (data folder writes finished), moreFont ("none", "loading",
// "ready" or "failed", for the pieces of the font's rest), fontPieces ({loaded, coming}), droppedFiles
// (dropped files held in memory, not yet imported or refused); and `window.lantaiTab.state`: "waiting",
// "taking", "owner" or "yielded".
#include "platform/hosts/Launcher.h"

namespace lantai {

class WebHost {
 public:
  // The options of the page's address: size=WxH, language=NAME, and set=KEY=VALUE (repeatable), laid over
  // the defaults (data folder /data, resources /resources, the shipped small face as the book font, the
  // page's own origin as the book server).
  static LaunchOptions optionsFromPage();
  // Mounts the data folder, waits for its stored contents, configures the runtime and enters the first
  // screen, then lets the browser run the frames. Returns at once.
  static void run(const LaunchOptions& options);
};

}  // namespace lantai
