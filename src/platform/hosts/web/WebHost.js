// The page's side of the web host (WebHost.cpp declares these functions): the address, the canvas and its
// fit to the window, the data folder in IndexedDB, dropped files, the back action, the input element of
// the text entry and the state the tests read in window.lantai. Linked into lantai.js as an emscripten JavaScript library (--js-library).
mergeInto(LibraryManager.library, {
  // The page's address query, as given (with its leading '?'); the caller frees it.
  web_query__deps: ["$stringToNewUTF8"],
  web_query: function() {
    return stringToNewUTF8(window.location.search || "");
  },

  web_file_url__deps: ["$stringToNewUTF8"],
  web_file_url: function(name) {
    var n = UTF8ToString(name);
    var files = window.LANTAI_FILES || {};
    return stringToNewUTF8(files[n] ? files[n].url : n);
  },

  web_core_has_simplified_forms: function() {
    return window.LANTAI_CORE === "fonts/lantai-core-hans.otf" ? 1 : 0;
  },

  web_origin__deps: ["$stringToNewUTF8"],
  web_origin: function() {
    return stringToNewUTF8(window.location.origin || "");
  },

  // The screen in device pixels.
  web_default_width: function() {
    return Math.round(window.innerWidth * (window.devicePixelRatio || 1));
  },
  web_default_height: function() {
    return Math.round(window.innerHeight * (window.devicePixelRatio || 1));
  },

  // Sizes the canvas, keeps its shown size fitted to the window (inside the safe area), and sets up the
  // state tests read. With follow, the screen itself takes the window's size when it changes.
  web_setup_page__deps: ["$FS", "$stringToNewUTF8", "$lantaiFitCanvas", "$lantaiTakeFiles",
    "$lantaiHistorySetup"],
  web_setup_page: function(width, height, follow) {
    var canvas = document.getElementById("canvas");
    canvas.width = width;
    canvas.height = height;
    Module.lantaiCtx = canvas.getContext("2d", {alpha: false});
    Module.lantaiImage = Module.lantaiCtx.createImageData(width, height);
    function fit() {
      var size = lantaiFitCanvas(canvas, follow);
      if (size && (size[0] !== canvas.width || size[1] !== canvas.height)) {
        canvas.width = size[0];
        canvas.height = size[1];
        Module.lantaiImage = Module.lantaiCtx.createImageData(size[0], size[1]);
        _lantai_web_resize(size[0], size[1]);
      }
      lantaiFitCanvas(canvas, false);
    }
    window.addEventListener("resize", fit);
    fit();
    window.lantai = {
      frames: 0,
      screen: "",
      firstFrameOf: {},
      frameMs: 0,
      worstFrameMs: 0,
      syncs: 0,
      moreFont: "none",
      fontPieces: {loaded: 0, coming: 0},
      droppedFiles: 0,
      frameLog: null,
      resetWorst: function() { window.lantai.worstFrameMs = 0; }
    };
    // Files dropped on the page go to the app's drop handler.
    document.addEventListener("dragover", function(e) { e.preventDefault(); });
    document.addEventListener("drop", function(e) {
      e.preventDefault();
      lantaiTakeFiles(e.dataTransfer ? e.dataTransfer.files : []);
    });
    lantaiHistorySetup();
  },

  // The canvas shown as large as the window's safe area allows at the screen's shape; with follow, the
  // screen size (device pixels) the window now has, for the caller to take.
  $lantaiFitCanvas: function(canvas, follow) {
    var style = getComputedStyle(document.body);
    var w = window.innerWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    var h = window.innerHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    w = Math.max(w, 1);
    h = Math.max(h, 1);
    if (follow) {
      var ratio = window.devicePixelRatio || 1;
      return [Math.max(16, Math.round(w * ratio)), Math.max(16, Math.round(h * ratio))];
    }
    var scale = Math.min(w / canvas.width, h / canvas.height);
    canvas.style.width = (canvas.width * scale) + "px";
    canvas.style.height = (canvas.height * scale) + "px";
    return null;
  },

  // Files dropped or chosen go to the app's drop handler, each as a drop (lantaiDropFile).
  $lantaiTakeFiles__deps: ["$lantaiDropFile"],
  $lantaiTakeFiles: function(files) {
    for (var i = 0; i < files.length; ++i) lantaiDropFile(files[i]);
  },

  web_choose_files__deps: ["$lantaiTakeFiles"],
  web_choose_files: function() {
    var input = document.createElement("input");
    input.type = "file";
    input.accept = ".txt,text/plain";
    input.multiple = true;
    input.addEventListener("change", function() { lantaiTakeFiles(input.files); });
    input.click();
  },

  // The browser's back: one history entry of our own while a book is open, so back leaves the book for
  // the shelf, and back on the shelf leaves the page as on any site (never a trap of entries).
  $lantaiHistorySetup: function() {
    // Loaded anew on the entry a book had (a reload while reading): it is ours, and goes with the shelf.
    var h = Module.lantaiHistory = {ours: !!(history.state && history.state.lantai === "book"), ignorePop: false};
    window.addEventListener("popstate", function() {
      if (h.ignorePop) {
        h.ignorePop = false;
        return;
      }
      if (!h.ours) return;
      h.ours = false;
      _lantai_web_back();
    });
  },

  $lantaiHistoryOnScreen: function(name) {
    var h = Module.lantaiHistory;
    if (!h) return;
    if (name === "Book" && !h.ours) {
      history.pushState({lantai: "book"}, "");
      h.ours = true;
    } else if (name !== "Book" && h.ours) {
      // The book was left from within the app: its entry goes, quietly.
      h.ours = false;
      h.ignorePop = true;
      history.back();
    }
  },

  // A dropped file into the memory file system, each in a folder of its own (two drops of one name must not
  // overwrite each other), for the app's drop handler, which frees it once imported. A file larger than the
  // app takes is refused before it is read into memory, and so is a name no file can have ("..").
  $lantaiDropFile__deps: ["$FS", "$stringToNewUTF8"],
  $lantaiDropFile: function(file) {
    function refuse(name, why) {
      var n = stringToNewUTF8(name);
      var w = stringToNewUTF8(why);
      _lantai_web_drop_refused(n, w);
      _free(n);
      _free(w);
    }
    var name = String(file.name || "").split("/").join("_");
    if (name === "" || name === "." || name === "..") return refuse(String(file.name), "not a name a file can have");
    var limit = _lantai_web_drop_limit();
    if (limit > 0 && file.size > limit)
      return refuse(name, "larger than " + Math.floor(limit / 1048576) + " MiB: not read");
    file.arrayBuffer().then(function(bytes) {
      var dir = "/dropped/" + (Module.lantaiDrops = (Module.lantaiDrops || 0) + 1);
      try {
        FS.mkdirTree(dir);
        FS.writeFile(dir + "/" + name, new Uint8Array(bytes));
      } catch (err) {
        return refuse(name, "cannot be kept: " + err);
      }
      if (window.lantai) window.lantai.droppedFiles++;
      var p = stringToNewUTF8(dir + "/" + name);
      _lantai_web_drop(p);
      _free(p);
    }, function(err) { refuse(name, "cannot be read: " + err); });
  },

  // The data folder in IndexedDB: read once before the app starts, written back every second and when the
  // page is hidden. Only the tab that holds the data folder (lantaiTabLock) reads it and writes it back.
  web_mount_data__deps: ["$FS", "$lantaiTabLock"],
  web_mount_data: function(dir) {
    var path = UTF8ToString(dir);
    lantaiTabLock(function() {
      FS.mkdir(path);
      FS.mount(IDBFS, {}, path);
      var syncing = false;
      var again = false;
      var stopped = false;
      var waiting = [];  // called once a write that began after they asked has ended
      function save(done) {
        if (done) waiting.push(done);
        if (stopped) return;
        if (syncing) {
          again = true;
          return;
        }
        syncing = true;
        var ending = waiting.splice(0);
        FS.syncfs(false, function(err) {
          syncing = false;
          if (err) console.error("lantai: cannot write the data folder: " + err);
          else if (window.lantai) window.lantai.syncs++;
          if (again) {
            again = false;
            save();
          }
          ending.forEach(function(f) { f(); });
        });
      }
      Module.lantaiSave = save;
      Module.lantaiStopSaving = function() {
        stopped = true;
        waiting.splice(0).forEach(function(f) { f(); });
      };
      FS.syncfs(true, function(err) {
        if (err) console.error("lantai: cannot read the data folder: " + err);
        if (window.lantaiTab && window.lantaiTab.state === "yielded") return;  // taken over meanwhile
        setInterval(save, 1000);
        // Hidden or left: what the app holds in memory is written to the folder first.
        function saveOnLeave() {
          if (stopped) return;
          _lantai_web_flush();
          save();
        }
        document.addEventListener("visibilitychange", function() {
          if (document.visibilityState === "hidden") saveOnLeave();
        });
        window.addEventListener("pagehide", saveOnLeave);
        _lantai_web_start();
      });
    });
  },

  // One tab at a time owns the data folder: the one that holds the Web Lock "lantai-data-folder" (the lock
  // goes with the tab, however it ends). Another tab of the page waits and says the reader is open in another
  // tab, offering to take over; taking over asks the owner (a BroadcastChannel message) to write back what
  // it has, stop and say so, then let go of the lock, and takes it from an owner that does not answer. The
  // waiting tab reads the data folder only once it holds the lock, so it starts on what the owner wrote.
  // window.lantaiTab.state: "waiting", "taking", "owner" or "yielded".
  $lantaiTabLock__deps: ["$lantaiTabNotice"],
  $lantaiTabLock: function(start) {
    var name = "lantai-data-folder";
    var tab = window.lantaiTab = {state: "waiting"};
    if (!navigator.locks) {
      // No lock here (a page not served securely): the page runs as it did before there was one.
      console.warn("lantai: this browser cannot lock the data folder; do not open the reader in two tabs");
      tab.state = "owner";
      start();
      return;
    }
    var channel = typeof BroadcastChannel === "function" ? new BroadcastChannel(name) : null;
    var started = false;
    var answered = false;  // the owner said it is letting go
    if (channel)
      channel.onmessage = function(e) {
        if (e.data === "take-over") yieldTab(true);
        else if (e.data === "yielding") answered = true;
      };
    function yieldTab(final) {
      if (tab.state !== "owner") return;
      tab.state = "yielded";
      if (final && channel) channel.postMessage("yielding");
      try {
        _lantai_web_yield();
      } catch (e) {
        console.error(e);
      }
      function done() {
        if (Module.lantaiStopSaving) Module.lantaiStopSaving();
        if (tab.release) tab.release();
        lantaiTabNotice("\u5df2\u5728\u53e6\u4e00\u500b\u5206\u9801\u958b\u555f\uff0c\u9019\u88e1\u4e0d\u518d\u4fdd\u5b58 \u00b7 " +
                        "Lantai moved to another tab; this one no longer saves", function() { location.reload(); });
      }
      // Asked to: what this tab changed is written back first. Stolen: another tab owns the folder already.
      if (final && Module.lantaiSave) Module.lantaiSave(done);
      else done();
    }
    function hold() {
      if (started) return Promise.resolve();
      started = true;
      tab.state = "owner";
      lantaiTabNotice(null);
      return new Promise(function(resolve) {
        tab.release = resolve;
        start();
      });
    }
    function lost(e) {
      if (e && e.name === "AbortError") yieldTab(false);
      else if (e) console.error("lantai: the data folder's lock: " + e);
    }
    navigator.locks.request(name, {ifAvailable: true}, function(lock) {
      if (lock) return hold();
      lantaiTabNotice("\u5df2\u5728\u53e6\u4e00\u500b\u5206\u9801\u958b\u555f \u00b7 Lantai is open in another tab", function() {
        if (started) return;
        tab.state = "taking";
        answered = false;
        if (channel) channel.postMessage("take-over");
        // An owner that does not answer (a frozen tab) loses the lock; one that does lets go once written.
        setTimeout(function() {
          if (!started && !answered) navigator.locks.request(name, {steal: true}, hold).catch(lost);
        }, channel ? 3000 : 0);
      });
      // Granted when the owner lets go (it takes over, or the other tab closes).
      navigator.locks.request(name, hold).catch(lost);
    }).catch(lost);
  },

  // The line about the other tab, with its button (onClick), or none.
  $lantaiTabNotice: function(text, onClick) {
    var box = document.getElementById("lantai-tab");
    if (box) box.remove();
    var canvas = document.getElementById("canvas");
    if (canvas && text !== null && window.lantaiTab.state === "yielded") canvas.style.display = "none";
    if (text === null) return;
    box = document.createElement("div");
    box.id = "lantai-tab";
    box.style.cssText = "position:fixed;inset:0;display:flex;flex-direction:column;align-items:center;" +
                        "justify-content:center;gap:1em;color:#aaa;font:16px sans-serif;text-align:center";
    var p = document.createElement("p");
    p.textContent = "Lantai " + text;
    var button = document.createElement("button");
    button.id = "lantai-take-over";
    button.textContent = "\u5728\u9019\u88e1\u95b1\u8b80 \u00b7 Read here";
    button.style.cssText = "font:16px sans-serif;padding:0.6em 1.2em";
    button.onclick = onClick;
    box.appendChild(p);
    box.appendChild(button);
    document.body.appendChild(box);
  },

  web_present: function(pixels, bytes) {
    var image = Module.lantaiImage;
    image.data.set(HEAPU8.subarray(pixels, pixels + bytes));
    Module.lantaiCtx.putImageData(image, 0, 0);
  },

  web_set_brightness: function(b) {
    document.getElementById("canvas").style.filter = b < 0 ? "" : "brightness(" + b + ")";
  },

  web_frame_done: function(frames, workMs) {
    var s = window.lantai;
    s.frames = frames;
    s.frameMs = workMs;
    if (workMs > s.worstFrameMs) s.worstFrameMs = workMs;
    if (s.frameLog) s.frameLog.push(workMs);
  },

  web_screen_shown__deps: ["$lantaiHistoryOnScreen"],
  web_screen_shown: function(name) {
    var s = window.lantai;
    s.screen = UTF8ToString(name);
    lantaiHistoryOnScreen(s.screen);
    if (!(s.screen in s.firstFrameOf)) s.firstFrameOf[s.screen] = performance.now();
  },

  web_more_font_state: function(state) {
    window.lantai.moreFont = UTF8ToString(state);
  },

  web_font_pieces: function(loaded, coming) {
    window.lantai.fontPieces = {loaded: loaded, coming: coming};
  },

  // A dropped file is out of memory again (imported or refused).
  web_drop_freed: function() {
    if (window.lantai) window.lantai.droppedFiles--;
  },

  web_save_now: function() {
    if (Module.lantaiSave) Module.lantaiSave();
  },

  // The app's text entry is served by the page's own input element, laid over it on the canvas, so that a
  // phone's on-screen keyboard and its input methods work as in any page. The element is transparent: the
  // canvas draws the entry. Every edit sends the element's whole value (a composition in progress too);
  // its keys stay its own, but for Enter (not while composing), Escape, the arrows and the reader's
  // shortcuts, which go to the app.
  web_setup_text_entry__deps: ["$stringToNewUTF8"],
  web_setup_text_entry: function() {
    var input = document.getElementById("text-entry");
    if (!input) return;
    input.addEventListener("input", function() {
      var p = stringToNewUTF8(input.value);
      _lantai_web_text(p);
      _free(p);
    });
    function pass(key, ctrl) {
      var p = stringToNewUTF8(key);
      _lantai_web_key(p, ctrl ? 1 : 0);
      _free(p);
    }
    input.addEventListener("keydown", function(e) {
      // The window's handler takes keys for the reader (Backspace is its back key): not these.
      e.stopPropagation();
      if (e.isComposing || e.keyCode === 229) return;
      var ctrl = e.ctrlKey || e.metaKey;
      var shortcut = ctrl && (e.key === "f" || e.key === "F" || e.key === "d" || e.key === "D");
      if (e.key === "Enter" || e.key === "Escape" || e.key === "ArrowUp" || e.key === "ArrowDown" || shortcut) {
        e.preventDefault();
        pass(e.key, ctrl);
        // On a touch screen the keyboard goes away once the search is made, to show the hits.
        if (e.key === "Enter" && window.matchMedia && window.matchMedia("(pointer: coarse)").matches)
          input.blur();
      }
    });
    input.addEventListener("keyup", function(e) { e.stopPropagation(); });
    function place() {
      var at = Module.lantaiEntry;
      if (!at) return;
      var canvas = document.getElementById("canvas");
      var box = canvas.getBoundingClientRect();
      var sx = box.width / canvas.width, sy = box.height / canvas.height;
      input.style.left = (box.left + at.x * sx) + "px";
      input.style.top = (box.top + at.y * sy) + "px";
      input.style.width = Math.max(at.w * sx, 1) + "px";
      input.style.height = Math.max(at.h * sy, 1) + "px";
    }
    Module.lantaiPlaceEntry = place;
    window.addEventListener("resize", place);
  },

  web_text_entry: function(shown, x, y, w, h, text, setText, focus) {
    var input = document.getElementById("text-entry");
    if (!input) return;
    if (!shown) {
      Module.lantaiEntry = null;
      if (document.activeElement === input) input.blur();
      input.style.display = "none";
      return;
    }
    Module.lantaiEntry = {x: x, y: y, w: w, h: h};
    input.style.display = "block";
    Module.lantaiPlaceEntry();
    if (setText) input.value = UTF8ToString(text);
    if (focus) input.focus({preventScroll: true});
  },

  web_show_closed: function() {
    // Left as any site is left, where there is a page to go back to.
    if (history.length > 1 && !(Module.lantaiHistory && Module.lantaiHistory.ours)) {
      history.back();
      return;
    }
    var canvas = document.getElementById("canvas");
    canvas.style.display = "none";
    var p = document.createElement("p");
    p.textContent = "Lantai \u5df2\u95dc\u9589 \u00b7 reload the page to read again";
    document.body.appendChild(p);
  },
});
