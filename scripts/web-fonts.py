#!/usr/bin/python3
"""The web page's two font files, cut from the book font with fontTools (layout tables dropped but the
forms the reader shapes with, hints kept, so glyphs render as from the whole font):

  lantai-core.otf  the characters of the packaged books and of every caption in the sources, their
                   Simplified forms (the character table), ASCII, Latin-1 and the CJK punctuation;
  lantai-more.otf  every other CJK character the font has, which the page fetches when a text first needs one.

  web-fonts.py FONT INDEX CHARS_TABLE OUTDIR TEXT_PATH...
A TEXT_PATH is a file or a folder whose text files are read whole.
"""
import hashlib
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

TEXT_SUFFIXES = {".txt", ".cpp", ".h", ".json", ".cmake", ".svg", ".md", ".html"}

# Ranges that always ship, and the blocks the second file covers.
CORE_RANGES = [(0x20, 0x7E), (0xA0, 0xFF), (0x2000, 0x206F), (0x3000, 0x303F), (0xFF00, 0xFFEF)]
MORE_RANGES = [(0x2E80, 0x2FDF), (0x3000, 0x33FF), (0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF),
               (0xFE10, 0xFE1F), (0xFE30, 0xFE4F), (0xFF00, 0xFFEF), (0x20000, 0x323AF), (0x2000, 0x206F),
               (0x0100, 0x024F), (0x2100, 0x27FF)]


def text_files(path):
    if os.path.isfile(path):
        yield path
        return
    for root, _, files in os.walk(path):
        for name in files:
            if os.path.splitext(name)[1] in TEXT_SUFFIXES:
                yield os.path.join(root, name)


def cut(font_path, index, unicodes, out):
    options = subset.Options()
    # The forms the reader asks for: columns, the script's forms, —— as one glyph, half-width digits.
    options.layout_features = ["vert", "vrt2", "locl", "ccmp", "hwid"]
    options.hinting = True
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.recalc_bounds = False
    if font_path.lower().endswith((".ttc", ".otc")):
        font = TTCollection(font_path, lazy=True).fonts[index]
    else:
        font = TTFont(font_path, lazy=True)
    # Chinese text only: the Japanese and Korean forms (`locl` of other language systems) stay out.
    for tag in ("GSUB", "GPOS"):
        if tag in font:
            for record in font[tag].table.ScriptList.ScriptRecord:
                kept = [l for l in record.Script.LangSysRecord if l.LangSysTag.strip() in ("ZHS", "ZHT")]
                record.Script.LangSysRecord = kept
                record.Script.LangSysCount = len(kept)
    s = subset.Subsetter(options)
    s.populate(unicodes=sorted(unicodes))
    s.subset(font)
    font.save(out + ".tmp")
    os.replace(out + ".tmp", out)


def main():
    font_path, index, table, outdir = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    chars = set()
    for path in sys.argv[5:]:
        for f in text_files(path):
            with open(f, encoding="utf-8", errors="ignore") as fh:
                chars.update(ord(c) for c in fh.read() if ord(c) >= 0x80)
    simplified = {}
    with open(table, encoding="utf-8") as fh:
        for line in fh:
            parts = line.rstrip("\n").split(",")
            if len(parts) == 2 and len(parts[0]) == 1 and len(parts[1]) == 1:
                simplified[ord(parts[0])] = ord(parts[1])
    chars.update(simplified[c] for c in list(chars) if c in simplified)
    for lo, hi in CORE_RANGES:
        chars.update(range(lo, hi + 1))

    if font_path.lower().endswith((".ttc", ".otc")):
        cmap = TTCollection(font_path, lazy=True).fonts[index].getBestCmap()
    else:
        cmap = TTFont(font_path, lazy=True).getBestCmap()
    core = {c for c in chars if c in cmap}
    more = {c for lo, hi in MORE_RANGES for c in range(lo, hi + 1) if c in cmap and c not in core}

    # Cut again only when the character sets, the font or this script change.
    key = hashlib.sha256(repr((sorted(core), sorted(more), font_path, index, os.path.getmtime(font_path),
                               open(__file__, "rb").read())).encode()).hexdigest()
    key_file = os.path.join(outdir, "key")
    outputs = [os.path.join(outdir, n) for n in ("lantai-core.otf", "lantai-more.otf")]
    if all(os.path.exists(o) for o in outputs) and os.path.exists(key_file) and open(key_file).read() == key:
        return
    os.makedirs(outdir, exist_ok=True)
    cut(font_path, index, core, outputs[0])
    cut(font_path, index, more, outputs[1])
    with open(key_file, "w") as fh:
        fh.write(key)
    print(f"web-fonts: {len(core)} characters in lantai-core.otf, {len(more)} in lantai-more.otf")


if __name__ == "__main__":
    main()
