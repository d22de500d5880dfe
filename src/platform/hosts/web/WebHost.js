// The page's side of the web host (WebHost.cpp declares these functions): the address, the canvas and its
// fit to the window, the data folder in IndexedDB, dropped files, the back action, the input element of
// the text entry and the state the tests read in window.lantai. Linked into lantai.js as an emscripten JavaScript library (--js-library).
mergeInto(LibraryManager.library, {
  // The page's address query, as given (with its leading '?'); the caller frees it.
  web_query__deps: ["$stringToNewUTF8"],
  web_query: function() {
    return stringToNewUTF8(window.location.search || "");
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

  // Sizes the canvas, keeps its shown size fitted to the window, and sets up the state tests read.
  web_setup_page__deps: ["$FS", "$stringToNewUTF8"],
  web_setup_page: function(width, height) {
    var canvas = document.getElementById("canvas");
    canvas.width = width;
    canvas.height = height;
    Module.lantaiCtx = canvas.getContext("2d", {alpha: false});
    Module.lantaiImage = Module.lantaiCtx.createImageData(width, height);
    function fit() {
      var scale = Math.min(window.innerWidth / width, window.innerHeight / height);
      canvas.style.width = (width * scale) + "px";
      canvas.style.height = (height * scale) + "px";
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
      frameLog: null,
      resetWorst: function() { window.lantai.worstFrameMs = 0; }
    };
    // Files dropped on the page go to the app's drop handler, from a folder of their own.
    document.addEventListener("dragover", function(e) { e.preventDefault(); });
    document.addEventListener("drop", function(e) {
      e.preventDefault();
      var files = e.dataTransfer ? e.dataTransfer.files : [];
      for (var i = 0; i < files.length; ++i) {
        (function(file) {
          file.arrayBuffer().then(function(bytes) {
            var dir = "/dropped";
            if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
            var path = dir + "/" + (file.name.split("/").join("_") || "dropped");
            FS.writeFile(path, new Uint8Array(bytes));
            var p = stringToNewUTF8(path);
            _lantai_web_drop(p);
            _free(p);
          });
        })(files[i]);
      }
    });
    // The browser's back action is the app's back key; a history entry of our own catches it.
    history.pushState({lantai: 1}, "");
    window.addEventListener("popstate", function() {
      _lantai_web_back();
      history.pushState({lantai: 1}, "");
    });
  },

  // The data folder in IndexedDB: read once before the app starts, written back every second and when the
  // page is hidden.
  web_mount_data__deps: ["$FS"],
  web_mount_data: function(dir) {
    var path = UTF8ToString(dir);
    FS.mkdir(path);
    FS.mount(IDBFS, {}, path);
    var syncing = false;
    var again = false;
    function save() {
      if (syncing) {
        again = true;
        return;
      }
      syncing = true;
      FS.syncfs(false, function(err) {
        syncing = false;
        if (err) console.error("lantai: cannot write the data folder: " + err);
        else if (window.lantai) window.lantai.syncs++;
        if (again) {
          again = false;
          save();
        }
      });
    }
    Module.lantaiSave = save;
    FS.syncfs(true, function(err) {
      if (err) console.error("lantai: cannot read the data folder: " + err);
      setInterval(save, 1000);
      document.addEventListener("visibilitychange", function() {
        if (document.visibilityState === "hidden") save();
      });
      window.addEventListener("pagehide", save);
      _lantai_web_start();
    });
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

  web_screen_shown: function(name) {
    var s = window.lantai;
    s.screen = UTF8ToString(name);
    if (!(s.screen in s.firstFrameOf)) s.firstFrameOf[s.screen] = performance.now();
  },

  web_more_font_state: function(state) {
    window.lantai.moreFont = UTF8ToString(state);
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
    var canvas = document.getElementById("canvas");
    canvas.style.display = "none";
    var p = document.createElement("p");
    p.textContent = "Lantai \u5df2\u95dc\u9589 \u00b7 reload the page to read again";
    document.body.appendChild(p);
  },
});
