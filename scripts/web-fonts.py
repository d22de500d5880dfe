#!/usr/bin/python3
"""The web page's font files, cut from the book font with fontTools (layout tables dropped but the forms
the reader shapes with, hints kept, so glyphs render as from the whole font):

  lantai-core.otf  what the first shelf shows: the characters of every caption in the sources and of the
                   packaged books' titles and introductions, their Simplified forms (the character table),
                   ASCII and the punctuation, with the Traditional script's forms; the page
                   loads it before the first frame where the reader shows Traditional characters;
  lantai-core-hans.otf
                   the same characters with the forms of both scripts: where the reader shows Simplified
                   characters (whose marks stop in the lower left of their cells), the page loads this one
                   in its place;
  pieces/lantai-common-NN.otf
                   the characters novels use most (web-fonts-frequency.txt) that the small face lacks, as
                   many as a piece holds; the page fetches it once its first frame is up;
  pieces/lantai-book-NN.otf
                   the other characters of the packaged books (and their Simplified forms);
  pieces/lantai-piece-NN.otf
                   every other CJK character the font has: first the characters novels use most
                   (web-fonts-frequency.txt, with their Simplified forms), then the rest block by block, so
                   that a book's characters need few pieces;
  pieces.txt       which piece holds which code points: a line a piece, its file, then its ranges of code
                   points, each as the gap from the end of the one before (from 0 for the first) and, after
                   a "+", how many more it holds, in hex ("4e00+ff 2 a+3": 4E00-4EFF, 4F01, 4F0B-4F0E).
Every piece is at most 200 KB; the page fetches one when a text first needs one of its characters.
The outlines are cut without subroutines: the same glyphs, and a fifth smaller once compressed.

  web-fonts.py FONT INDEX CHARS_TABLE OUTDIR TEXT_PATH... [--forms-only TEXT_PATH...] [--books TEXT_PATH...]
  web-fonts.py --rank CORPUS_DIR OUT      the characters of a folder of novels, most frequent first
A TEXT_PATH is a file or a folder whose text files are read whole: those first make the small face, those
after --books the packaged books' pieces. Those after --forms-only are texts never shown as they stand
(the importer's word lists): of their characters the small face takes only those the font has other forms
of (the script's, the columns'), since the typesetter takes a character's form from the small face alone;
the others come in pieces as any text's.
"""
import collections
import hashlib
import multiprocessing
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

# The forms the reader asks for: columns, the script's forms, —— as one glyph, half-width digits.
FEATURES = ["vert", "vrt2", "locl", "ccmp", "hwid"]
# Chinese text only: the Japanese and Korean forms (`locl` of other language systems) stay out.
LANGUAGES = ("ZHS", "ZHT")
TEXT_SUFFIXES = {".txt", ".cpp", ".h", ".json", ".cmake", ".svg", ".md", ".html"}
FREQUENCY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web-fonts-frequency.txt")
PIECE_LIMIT = 200 * 1000  # bytes
# What a piece's glyph outlines may add up to: the rest of the file (tables, the vertical forms) stays
# well inside the limit; a piece cut larger all the same is split in two.
PIECE_OUTLINES = 165 * 1000
# The blocks the rest is grouped by, in this order.
BLOCKS = [(0x4E00, 0x9FFF), (0x3400, 0x4DBF), (0x20000, 0x2A6DF), (0x2A700, 0x323AF), (0xF900, 0xFAFF),
          (0x2E80, 0x2FDF), (0x3000, 0x33FF), (0xFE10, 0xFE4F), (0xFF00, 0xFFEF), (0x0100, 0x024F),
          (0x2000, 0x206F), (0x2100, 0x27FF)]

# Ranges that always ship: ASCII, the punctuation, the full-width forms but for the letters and the
# half-width kana and hangul, which a Chinese text hardly has (those, and Latin-1, only as far as the texts
# of the small face have them); and the blocks the pieces cover.
CORE_RANGES = [(0x20, 0x7E), (0x2000, 0x206F), (0x3000, 0x303F), (0xFF00, 0xFF20), (0xFF3B, 0xFF40),
               (0xFF5B, 0xFF60), (0xFFE0, 0xFFEF)]
MORE_RANGES = [(0x2E80, 0x2FDF), (0x3000, 0x33FF), (0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF),
               (0xFE10, 0xFE1F), (0xFE30, 0xFE4F), (0xFF00, 0xFFEF), (0x20000, 0x323AF), (0x2000, 0x206F),
               (0x00A0, 0x024F), (0x2100, 0x27FF)]


def text_files(path):
    if os.path.isfile(path):
        yield path
        return
    for root, _, files in os.walk(path):
        for name in files:
            if os.path.splitext(name)[1] in TEXT_SUFFIXES:
                yield os.path.join(root, name)


def load(font_path, index):
    if font_path.lower().endswith((".ttc", ".otc")):
        return TTCollection(font_path, lazy=True).fonts[index]
    return TTFont(font_path, lazy=True)


def cut(font_path, index, unicodes, out, languages=LANGUAGES):
    options = subset.Options()
    options.layout_features = FEATURES
    options.hinting = True
    options.notdef_outline = True
    options.desubroutinize = True
    options.name_IDs = ["*"]
    options.recalc_bounds = False
    font = load(font_path, index)
    for tag in ("GSUB", "GPOS"):
        if tag in font:
            for record in font[tag].table.ScriptList.ScriptRecord:
                kept = [l for l in record.Script.LangSysRecord if l.LangSysTag.strip() in languages]
                record.Script.LangSysRecord = kept
                record.Script.LangSysCount = len(kept)
    s = subset.Subsetter(options)
    s.populate(unicodes=sorted(unicodes))
    s.subset(font)
    font.save(out + ".tmp")
    os.replace(out + ".tmp", out)


def formed(font, cps):
    """The code points whose glyph one of FEATURES replaces in the Chinese language systems."""
    if "GSUB" not in font:
        return set()
    gsub = font["GSUB"].table
    features = set()
    for record in gsub.ScriptList.ScriptRecord:
        systems = [l.LangSys for l in record.Script.LangSysRecord if l.LangSysTag.strip() in LANGUAGES]
        if record.Script.DefaultLangSys:
            systems.append(record.Script.DefaultLangSys)
        for system in systems:
            features.update(system.FeatureIndex)
    lookups = set()
    for i in features:
        record = gsub.FeatureList.FeatureRecord[i]
        if record.FeatureTag in FEATURES:
            lookups.update(record.Feature.LookupListIndex)
    inputs = set()
    for i in lookups:
        lookup = gsub.LookupList.Lookup[i]
        for sub in lookup.SubTable:
            if lookup.LookupType == 7:
                sub = sub.ExtSubTable
            for kind in ("mapping", "ligatures", "alternates"):
                inputs.update(getattr(sub, kind, None) or {})
    cmap = font.getBestCmap()
    return {cp for cp in cps if cp in cmap and cmap[cp] in inputs}


def cut_piece(job):
    font_path, index, unicodes, out = job
    cut(font_path, index, unicodes, out)
    return os.path.getsize(out)


def rank(corpus, out):
    counts = collections.Counter()
    for f in sorted(text_files(corpus)):
        with open(f, encoding="utf-8", errors="ignore") as fh:
            counts.update(c for c in fh.read() if ord(c) >= 0x2E80)
    ranked = [c for c, n in counts.most_common() if n >= 2]
    with open(out, "w", encoding="utf-8") as fh:
        fh.write("# Ideographs of the corpus of novels, most frequent first (web-fonts.py --rank).\n")
        for i in range(0, len(ranked), 50):
            fh.write("".join(ranked[i:i + 50]) + "\n")
    print(f"web-fonts: {len(ranked)} characters ranked")


def frequent_order(simplified):
    """The ranked characters, each followed by its Simplified form."""
    order, seen = [], set()
    if not os.path.exists(FREQUENCY):
        return order
    with open(FREQUENCY, encoding="utf-8") as fh:
        for line in fh:
            if line.startswith("#"):
                continue
            for c in line.strip():
                for cp in (ord(c), simplified.get(ord(c))):
                    if cp is not None and cp not in seen:
                        seen.add(cp)
                        order.append(cp)
    return order


def plan_pieces(rest, orders, sizes):
    """Groups of code points whose outlines add up to at most PIECE_OUTLINES, each with the name its
    pieces take: for each (name, order) those of the order in that order, then the others block by
    block under the last name."""
    groups, current, weight = [], [], 0
    name = "piece"

    def close():
        nonlocal current, weight
        if current:
            groups.append((name, current))
        current, weight = [], 0

    def add(cp):
        nonlocal weight
        if current and weight + sizes(cp) > PIECE_OUTLINES:
            close()
        current.append(cp)
        weight += sizes(cp)

    placed = set()
    for name, order in orders:
        for cp in order:
            if cp in rest and cp not in placed:
                add(cp)
                placed.add(cp)
        close()
    left = sorted(rest - placed)
    for lo, hi in BLOCKS:
        for cp in left:
            if lo <= cp <= hi and cp not in placed:
                add(cp)
                placed.add(cp)
        close()
    for cp in left:
        if cp not in placed:
            add(cp)
    close()
    return groups


def ranges(cps):
    """The code points as pieces.txt writes them: each range's gap from the end of the one before, and how
    many follow its first."""
    out, cps, end = [], sorted(cps), 0
    start = prev = cps[0]
    for cp in cps[1:] + [None]:
        if cp is not None and cp == prev + 1:
            prev = cp
            continue
        out.append(f"{start - end:x}" + (f"+{prev - start:x}" if prev > start else ""))
        end = prev
        if cp is not None:
            start = prev = cp
    return " ".join(out)


def main():
    if sys.argv[1] == "--rank":
        rank(sys.argv[2], sys.argv[3])
        return
    font_path, index, table, outdir = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    args = sys.argv[5:]
    groups, name = {"": []}, ""
    for arg in args:
        if arg in ("--books", "--forms-only"):
            name = arg
            groups.setdefault(name, [])
        else:
            groups[name].append(arg)
    shelf_paths, book_paths, forms_paths = groups[""], groups.get("--books", []), groups.get("--forms-only", [])

    def read_chars(paths):
        found = []
        for path in paths:
            for f in sorted(text_files(path)):
                with open(f, encoding="utf-8", errors="ignore") as fh:
                    found += [ord(c) for c in fh.read() if ord(c) >= 0x80]
        return found

    chars = set(read_chars(shelf_paths))
    simplified = {}
    with open(table, encoding="utf-8") as fh:
        for line in fh:
            parts = line.rstrip("\n").split(",")
            if len(parts) == 2 and len(parts[0]) == 1 and len(parts[1]) == 1:
                simplified[ord(parts[0])] = ord(parts[1])
    chars.update(simplified[c] for c in list(chars) if c in simplified)
    for lo, hi in CORE_RANGES:
        chars.update(range(lo, hi + 1))

    font = load(font_path, index)
    cmap = font.getBestCmap()
    unshown = set(read_chars(forms_paths))
    unshown.update(simplified[c] for c in list(unshown) if c in simplified)
    chars.update(formed(font, unshown - chars))
    core = {c for c in chars if c in cmap}
    rest = {c for lo, hi in MORE_RANGES for c in range(lo, hi + 1) if c in cmap and c not in core}
    frequent = frequent_order(simplified)
    books, seen = [], set()
    for cp in read_chars(book_paths):
        for c in (cp, simplified.get(cp)):
            if c is not None and c not in seen:
                seen.add(c)
                books.append(c)
    # The most used first, so that the pieces a page needs are few (a book's rarer characters come later).
    rank_of = {cp: i for i, cp in enumerate(frequent)}
    books.sort(key=lambda cp: rank_of.get(cp, len(rank_of)))

    # Cut again only when the character sets, the ranking, the font or this script change.
    key = hashlib.sha256(repr((sorted(core), sorted(rest), frequent, books, font_path, index,
                               os.path.getmtime(font_path), open(__file__, "rb").read())).encode()).hexdigest()
    key_file = os.path.join(outdir, "key")
    if os.path.exists(key_file) and open(key_file).read() == key:
        return
    os.makedirs(os.path.join(outdir, "pieces"), exist_ok=True)

    # A glyph's weight: its outline's bytes in the font (about 400 for an ideograph).
    glyph_of = {cp: font.getGlyphID(name) for cp, name in cmap.items()}
    offsets = None
    if "CFF " in font:
        index_ = font["CFF "].cff.topDictIndex[0].CharStrings.charStringsIndex
        offsets = getattr(index_, "offsets", None)

    def sizes(cp):
        g = glyph_of[cp]
        return offsets[g + 1] - offsets[g] + 8 if offsets else 400

    cut(font_path, index, core, os.path.join(outdir, "lantai-core.otf"), ("ZHT",))
    cut(font_path, index, core, os.path.join(outdir, "lantai-core-hans.otf"))
    # The characters novels use most that the small face lacks, as many as one piece holds: the page
    # fetches that piece right after its first frame, so that nearly every page finds them there.
    common, weight = [], 0
    for cp in frequent:
        if cp in rest:
            if weight + sizes(cp) > PIECE_OUTLINES:
                break
            common.append(cp)
            weight += sizes(cp)
    groups = plan_pieces(rest, [("common", common), ("book", books), ("piece", frequent)], sizes)
    # Cut several at once; a piece that came out over the limit is split in two and cut again.
    pieces = []
    with multiprocessing.Pool(min(3, os.cpu_count() or 1)) as pool:
        todo = groups
        while todo:
            jobs = [(font_path, index, g, os.path.join(outdir, "pieces", f"cut-{i}.otf"))
                    for i, (_, g) in enumerate(todo)]
            again = []
            for (name, _), job, size in zip(todo, jobs, pool.map(cut_piece, jobs)):
                if size > PIECE_LIMIT and len(job[2]) > 1:
                    half = len(job[2]) // 2
                    again += [(name, job[2][:half]), (name, job[2][half:])]
                else:
                    pieces.append((name, job[2], open(job[3], "rb").read()))
                os.remove(job[3])
            todo = again
    for old in os.listdir(os.path.join(outdir, "pieces")):
        os.remove(os.path.join(outdir, "pieces", old))
    lines, numbers = [], collections.Counter()
    for kind, cps, data in pieces:
        name = f"lantai-{kind}-{numbers[kind]:02d}.otf"
        numbers[kind] += 1
        with open(os.path.join(outdir, "pieces", name), "wb") as fh:
            fh.write(data)
        lines.append(f"fonts/{name} {ranges(cps)}")
    with open(os.path.join(outdir, "pieces.txt"), "w") as fh:
        fh.write("\n".join(lines) + "\n")
    with open(key_file, "w") as fh:
        fh.write(key)
    largest = max(len(d) for _, _, d in pieces)
    print(f"web-fonts: {len(core)} characters in lantai-core.otf, {len(rest)} in {len(pieces)} pieces "
          f"(the largest {largest} bytes)")


if __name__ == "__main__":
    main()
