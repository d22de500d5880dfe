// The page's side of the web host (WebHost.cpp declares these functions): the address, the canvas and its
// fit to the window, the data folder in IndexedDB, dropped files, the back action and the state the tests
// read in window.lantai. Linked into lantai.js as an emscripten JavaScript library (--js-library).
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

  web_show_closed: function() {
    var canvas = document.getElementById("canvas");
    canvas.style.display = "none";
    var p = document.createElement("p");
    p.textContent = "Lantai \u5df2\u95dc\u9589 \u00b7 reload the page to read again";
    document.body.appendChild(p);
  },
});
