#!/usr/bin/python3
"""Lays out the web page for serving, in the folder the page was built into:

  * every file the page loads gets a versioned name, its content hash (lantai.3f2a9c1b04de.wasm), and a
    brotli twin (.br) and a gzip twin (.gz) that the server sends as they are, with their lengths (brotli
    to the browsers that take it, a fifth smaller than gzip for the code);
  * index.html is written from its template with the table of those names and their sizes (the loading
    bar counts the bytes against it);
  * the app icon at 192 and 512 pixels, the web app manifest and the service worker that keeps the page
    for offline use.

  web-page.py OUT_DIR TEMPLATE_DIR ICON_ART
OUT_DIR holds lantai.js, lantai.wasm, lantai.data and the font files (fonts/: the pieces and their table); TEMPLATE_DIR holds
index.html and sw.js; ICON_ART is a white-on-transparent PNG drawn onto the icon.
"""
import brotli
import gzip
import hashlib
import json
import os
import re
import struct
import sys
import zlib

# What the page itself needs before the first frame; the font pieces come when a text needs them.
ENTRY_FILES = ["lantai.js", "lantai.wasm", "lantai.data"]
# The small font face in the forms of each script (the page loads one beside the entry files), and the
# table of the font's pieces, which the page fetches after its first frame.
CORES = ["fonts/lantai-core.otf", "fonts/lantai-core-hans.otf"]
TABLE = "fonts/pieces.txt"
HASHED = re.compile(r"\.[0-9a-f]{12}\.[a-z0-9]+(\.gz|\.br)?$")
# The scheme the app opens in: its page colour and its front (icon) colour.
BACKGROUND = (0, 0, 0)
FRONT = (172, 172, 172)


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def write(path, data):
    with open(path + ".tmp", "wb") as fh:
        fh.write(data)
    os.replace(path + ".tmp", path)


def compressed(path, data):
    """The .br and .gz twins of a file served compressed; a versioned file's twins made by an earlier
    build stay (its name says its content)."""
    if not os.path.exists(path + ".br"):
        write(path + ".br", brotli.compress(data, quality=11, lgwin=24))
    if not os.path.exists(path + ".gz"):
        write(path + ".gz", gzip.compress(data, 9, mtime=0))


def versioned(out, rel, data):
    """Writes rel under its versioned name (and its compressed twins); returns that name."""
    stem, ext = os.path.splitext(rel)
    name = f"{stem}.{digest(data)}{ext}"
    path = os.path.join(out, name)
    if not os.path.exists(path):
        write(path, data)
    if ext != ".png":
        compressed(path, data)
    return name


def read_png(path):
    """An 8-bit RGBA, non-interlaced PNG as (width, height, rows of RGBA bytes)."""
    data = open(path, "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace:
                raise SystemExit(f"web-page: {path} is not an 8-bit RGBA PNG")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(line)
        prev = line
    return width, height, rows


def png_bytes(size, pixels):
    raw = b"".join(b"\0" + bytes(pixels[y * size * 3:(y + 1) * size * 3]) for y in range(size))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon(size, art):
    """The art in the front colour on the page colour, in the middle 60 % of a square (room for the
    mask a phone lays over an icon)."""
    aw, ah, rows = art
    pixels = bytearray(size * size * 3)
    box = size * 0.6
    scale = box / max(aw, ah)
    x0, y0 = (size - aw * scale) / 2, (size - ah * scale) / 2
    for y in range(size):
        for x in range(size):
            # Box filter over the art pixels under this icon pixel.
            sx0, sy0 = (x - x0) / scale, (y - y0) / scale
            sx1, sy1 = (x + 1 - x0) / scale, (y + 1 - y0) / scale
            cover, n = 0.0, 0
            for ty in range(max(0, int(sy0)), min(ah, int(sy1) + 1)):
                for tx in range(max(0, int(sx0)), min(aw, int(sx1) + 1)):
                    cover += rows[ty][tx * 4 + 3] / 255.0
                    n += 1
            alpha = cover / n if n else 0.0
            for ch in range(3):
                pixels[(y * size + x) * 3 + ch] = round(BACKGROUND[ch] * (1 - alpha) + FRONT[ch] * alpha)
    return png_bytes(size, pixels)


def main():
    out, templates, art_path = sys.argv[1], sys.argv[2], sys.argv[3]
    files = {}
    for rel in ENTRY_FILES + sorted("fonts/" + n for n in os.listdir(os.path.join(out, "fonts"))):
        data = open(os.path.join(out, rel), "rb").read()
        files[rel] = {"url": versioned(out, rel, data), "bytes": len(data)}

    art = read_png(art_path)
    icons = []
    for size in (192, 512):
        name = versioned(out, f"icon-{size}.png", icon(size, art))
        icons.append({"src": name, "sizes": f"{size}x{size}", "type": "image/png", "purpose": "any"})
    colour = "#%02x%02x%02x" % BACKGROUND
    manifest = {
        "name": "Lantai 蘭臺", "short_name": "Lantai", "description": "讀古典長篇小說",
        "start_url": "./", "scope": "./", "display": "standalone", "orientation": "portrait",
        "background_color": colour, "theme_color": colour, "lang": "zh-Hant", "icons": icons,
    }
    manifest_name = versioned(out, "manifest.webmanifest",
                              json.dumps(manifest, ensure_ascii=False, indent=1).encode())

    table = json.dumps(files, separators=(",", ":"))
    page = open(os.path.join(templates, "index.html"), encoding="utf-8").read()
    page = page.replace("@FILES@", table).replace("@MANIFEST@", manifest_name).replace("@THEME@", colour)
    # The service worker keeps the page, the code and the icons from the start, the font pieces as they
    # are fetched; its version changes with any of them, so a new page replaces the old one whole.
    keep = ["./", manifest_name] + [i["src"] for i in icons] + [files[f]["url"] for f in ENTRY_FILES + CORES + [TABLE]]
    version = digest((page + "".join(keep)).encode())
    worker = open(os.path.join(templates, "sw.js"), encoding="utf-8").read()
    # The packaged books' pieces are kept too, once the rest is: those books then read offline at once.
    books = [v["url"] for k, v in files.items() if k.startswith("fonts/lantai-book-")]
    worker = worker.replace("@VERSION@", version).replace("@PRECACHE@", json.dumps(keep))
    worker = worker.replace("@BOOKS@", json.dumps(books))
    for name, text in (("index.html", page), ("sw.js", worker)):
        path = os.path.join(out, name)
        for twin in (".br", ".gz"):
            if os.path.exists(path + twin):
                os.remove(path + twin)
        write(path, text.encode())
        compressed(path, text.encode())

    # Versions of earlier builds go; the names in use stay.
    current = {v["url"] for v in files.values()} | {i["src"] for i in icons} | {manifest_name}
    for root, _, names in os.walk(out):
        for n in names:
            rel = os.path.relpath(os.path.join(root, n), out)
            if HASHED.search(rel) and re.sub(r"\.(gz|br)$", "", rel) not in current:
                os.remove(os.path.join(root, n))
    print(f"web-page: {len(files)} files versioned, service worker {version}")


if __name__ == "__main__":
    main()
