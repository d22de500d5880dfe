"""Book archives (.pw) written directly, for measuring scripts that need thousands of them: the layout
FileCompresser reads (a gzip stream of the folder table, the file table and the data), unenciphered, which
the reader takes as a downloaded book too."""
import gzip
import json
import os
import struct


def _string(s):
    b = s.encode("utf-8")
    n, out = len(b), bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            return bytes(out) + b


def write(path, files, level=6):
    """A .pw archive of {entry path: bytes}, entries in the order given."""
    table = bytearray(struct.pack("<i", 0)) + struct.pack("<i", len(files))
    rows = []
    for p in files:
        rows.append(len(table) + len(_string(p)))
        table += _string(p) + struct.pack("<qq", 0, 0)
    data = bytearray(table)
    for at, content in zip(rows, files.values()):
        struct.pack_into("<qq", data, at, len(data), len(content))
        data += content
    with open(path, "wb") as f:
        f.write(gzip.compress(bytes(data), level))


def small_book(book_id, title, cover):
    """The files of a short downloaded book: introduction, cover, two chapters."""
    return {book_id + "/intro.txt": ("%s;測量者;測量;%s 的簡介，一句話。" % (title, title)).encode("utf-8"),
            book_id + "/cover.jpg": cover,
            book_id + "/chapters.txt": ("%s\n第一章\n第二章\n" % title).encode("utf-8"),
            book_id + "/book/page_1.txt": "\u3000\u3000第一章的正文。\n".encode("utf-8"),
            book_id + "/book/page_2.txt": "\u3000\u3000第二章的正文。\n".encode("utf-8")}


def shelf_data(folder, count, cover):
    """A data folder whose reading history holds `count` downloaded books (b1 read first), all on the
    device; the policy agreed to, so no dialog opens."""
    temp = os.path.join(folder, "books", "temp")
    os.makedirs(temp)
    ids = ["b%d" % (i + 1) for i in range(count)]
    for i, book_id in enumerate(ids):
        write(os.path.join(temp, book_id + ".pw"), small_book(book_id, "書%d" % (i + 1), cover), level=1)
    with open(os.path.join(folder, "settings.json"), "w", encoding="utf-8") as f:
        json.dump({"readedBooks": json.dumps(ids), "policy": "measured"}, f)
    return folder
