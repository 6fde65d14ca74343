#!/usr/bin/env python3
# The PNG files the script guide's picture example loads, and one of every form PNG allows, written byte by byte with zlib and struct (not by the program under test).
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_row(samples, depth):
    """One row's samples at the bit depth, big-endian as PNG stores them."""
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


# Adam7: (first column, first row, column step, row step) of each pass.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def raw_data(rows, depth, interlaced):
    """The filtered (filter 0) scanlines: rows are lists of pixels, each a tuple of samples."""
    def line(pixels):
        return b"\0" + pack_row([s for p in pixels for s in p], depth)

    if not interlaced:
        return b"".join(line(r) for r in rows)
    height, width = len(rows), len(rows[0])
    out = b""
    for x0, y0, dx, dy in ADAM7:
        for y in range(y0, height, dy):
            pixels = [rows[y][x] for x in range(x0, width, dx)]
            if pixels:
                out += line(pixels)
    return out


def png(rows, depth, colour_type, interlaced=False, palette=None, transparency=None):
    height, width = len(rows), len(rows[0])
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlaced else 0))
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if transparency is not None:
        out += chunk(b"tRNS", transparency)
    out += chunk(b"IDAT", zlib.compress(raw_data(rows, depth, interlaced)))
    out += chunk(b"IEND", b"")
    return out


# Two pixels each: the example reads pixel (0, 0) and pixel (1, 0).
# A palette of red, green and blue; red is transparent (its tRNS alpha is 0).
PALETTE = [(255, 0, 0), (0, 255, 0), (0, 0, 255)]
PICTURES = {
    "grey": png([[(10,), (200,)]], 8, 0),
    "grey_alpha": png([[(10, 255), (200, 128)]], 8, 4),
    "rgb": png([[(255, 0, 0), (0, 0, 255)]], 8, 2),
    "rgba": png([[(255, 0, 0, 255), (0, 0, 255, 128)]], 8, 6),
    # 3 x 3, so that Adam7's passes are not all one pixel; rows differ.
    "rgb_interlaced": png([[(255, 0, 0), (0, 0, 255), (0, 255, 0)],
                           [(1, 2, 3), (4, 5, 6), (7, 8, 9)],
                           [(9, 8, 7), (6, 5, 4), (3, 2, 1)]], 8, 2, interlaced=True),
    "palette": png([[(0,), (2,)]], 8, 3, palette=PALETTE, transparency=b"\x00"),
    "palette_4bit": png([[(0,), (2,)]], 4, 3, palette=PALETTE),
    "grey_16bit": png([[(2570,), (51400,)]], 16, 0),
    "grey_1bit": png([[(0,), (1,)]], 1, 0),
}

# Bit depths PNG allows for each colour type, and the samples of a pixel.
DEPTHS = {0: [1, 2, 4, 8, 16], 2: [8, 16], 3: [1, 2, 4, 8], 4: [8, 16], 6: [8, 16]}
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
# 5 x 3: rows end inside a byte at the small depths, and every Adam7 pass but
# the ones that start past the third row and column holds pixels.
FORM_WIDTH, FORM_HEIGHT = 5, 3


def form_rows(colour_type, depth):
    top = (1 << depth) - 1
    if colour_type == 3:
        top = min(top, 5)  # indices into a palette of six colours
    rows = []
    for y in range(FORM_HEIGHT):
        row = []
        for x in range(FORM_WIDTH):
            row.append(tuple((x * 7 + y * 13 + c * 29 + 3) % (top + 1) for c in range(CHANNELS[colour_type])))
        rows.append(row)
    return rows


def every_form():
    """(name, bytes, manifest line) for every depth and colour type, plain and
    Adam7, and the 8-bit grey, RGB and palette forms with a tRNS chunk."""
    six = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (9, 8, 7), (100, 110, 120), (250, 251, 252)]
    trns = {0: struct.pack(">H", 3), 2: struct.pack(">HHH", 3, 16, 29), 3: b"\x00\x80"}
    for colour_type, depths in DEPTHS.items():
        for depth in depths:
            for interlaced in (False, True):
                for with_trns in (False, True):
                    if with_trns and (depth != 8 or colour_type not in trns):
                        continue
                    rows = form_rows(colour_type, depth)
                    data = png(rows, depth, colour_type, interlaced, six if colour_type == 3 else None,
                               trns[colour_type] if with_trns else None)
                    name = "type%d_depth%d%s%s" % (colour_type, depth, "_adam7" if interlaced else "",
                                                   "_trns" if with_trns else "")
                    samples = [s for row in rows for pixel in row for s in pixel]
                    line = " ".join(str(v) for v in [name, depth, colour_type, FORM_WIDTH, FORM_HEIGHT] + samples)
                    yield name, data, line


def write(folder, name, data):
    with open(os.path.join(folder, name + ".png"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    # make_pictures.py FOLDER: the guide's pictures in FOLDER/pictures.
    # make_pictures.py --every-form FOLDER: every form in FOLDER/forms, with
    # forms.txt naming each: name, depth, colour type, width, height, samples.
    if sys.argv[1] == "--every-form":
        folder = os.path.join(sys.argv[2], "forms")
        os.makedirs(folder, exist_ok=True)
        lines = []
        for name, data, line in every_form():
            write(folder, name, data)
            lines.append(line)
        with open(os.path.join(folder, "forms.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
    else:
        folder = os.path.join(sys.argv[1], "pictures")
        os.makedirs(folder, exist_ok=True)
        for name, data in PICTURES.items():
            write(folder, name, data)
