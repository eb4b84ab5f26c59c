#!/usr/bin/python3
"""Reads back the installer's art and checks what the program relies on.

    /usr/bin/python3 res/art/check_art.py [--regen]

Every file is decoded here by hand from its bytes, independently of the
generator, and checked against the sizes and colour rules the program uses:

  * images.rc: the language line, and the ID, type and file of each resource
  * bitmaps: uncompressed 24-bit bottom-up BMP with a 40-byte header, the
    expected size, no pure red (the transparent key) anywhere, and on faces
    160-163 none of the three dialog greys either; on button faces this holds
    after reduction to a 16-bit display's 5 bits a channel too, because the
    program compares with its key at the display's depth
  * the label colour of each face, red and green button bodies, the banner's
    emblem and lettering, and the picture frame's edges and gradient
  * button faces match the pixels behind them (skin or picture frame) at
    their corners, so their rounded ends blend in
  * skins: pure red outside an outline that is closed (no red hole inside,
    nothing red even at 16 bits), no red in any button rectangle, and enough
    contrast for white text where the program draws it
  * icons: directory, 16-colour 32x32 and 16x16 images (and the 256-colour
    one), transparent corners, a visible picture
  * cursor: 32x32 monochrome, hot spot (5,0) on the tip of the finger

With --regen the generator is also run twice into temporary folders, and both
runs must equal the files in the tree byte for byte.

Exits with status 1 and names every failed check.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.dirname(HERE)

KEY = (255, 0, 0)
DIALOG_GREYS = {(192, 192, 192), (212, 208, 200), (236, 233, 216)}

# id: (width, height)
BITMAPS = {
    135: (83, 33), 136: (83, 33), 137: (80, 33), 138: (78, 33),
    139: (80, 32), 140: (80, 32), 151: (84, 24), 150: (84, 24),
    154: (53, 22), 155: (53, 22), 156: (53, 22), 157: (53, 22),
    160: (54, 24), 161: (54, 24), 162: (55, 23), 163: (55, 23),
    158: (492, 60), 164: (335, 150),
}
# label colour that must show in the face (the solid core of the letters)
LABEL_COLOURS = {
    135: (64, 99, 29), 136: (0, 0, 0), 137: (255, 132, 0), 138: (0, 0, 0),
    139: (255, 102, 0), 140: (0, 0, 0), 151: (65, 101, 42), 150: (0, 0, 0),
    154: (255, 255, 255), 155: (255, 255, 255), 156: (255, 255, 255),
    157: (255, 255, 255), 160: (255, 255, 255), 161: (255, 255, 255),
    162: (255, 255, 255), 163: (255, 255, 255),
}
RED_FACES = {154, 156, 161, 163}
GREEN_FACES = {155, 157, 160, 162}
# faces that sit on a skin: id -> (skin, left, top)
ON_SKIN = {
    139: ("setup", 14, 414), 140: ("setup", 14, 414),
    135: ("setup", 93, 414), 136: ("setup", 93, 414),
    137: ("setup", 173, 414), 138: ("setup", 173, 414),
    151: ("setup", 539, 446), 150: ("setup", 539, 446),
    156: ("tipdia", 98, 94), 157: ("tipdia", 98, 94),
    154: ("tipdia", 160, 94), 155: ("tipdia", 160, 94),
    # the result dialog's buttons sit on its background picture
    160: ("frame", 132, 94), 161: ("frame", 132, 94),
    162: ("frame", 218, 94), 163: ("frame", 218, 94),
}
KEYED_FACES = set(LABEL_COLOURS)
SKINS = {
    "setup": ("skins/setup.bmp", (640, 480),
              # button rectangles, inclusive
              [(14, 414, 97, 446), (93, 414, 176, 446), (173, 414, 256, 446),
               (539, 446, 622, 478)],
              # must be inside the outline too
              [(623, 479)],
              # where white text is drawn
              []),
    "tipdia": ("skins/image/tipdia.bmp", (344, 130),
               [(98, 94, 154, 116), (160, 94, 216, 116)],
               [],
               [(100, 30, 310, 80)]),
}

failures = []


def check(cond, what):
    if cond:
        print("ok   " + what)
    else:
        print("FAIL " + what)
        failures.append(what)
    return cond


def colour_bin(c):
    """A colour as a 16-bit display keeps it (5 bits a channel): the program
    compares with its key after such a conversion."""
    return (c[0] >> 3, c[1] >> 3, c[2] >> 3)


def near(colours, keys):
    """Colours that a 16-bit display would not tell from one of keys."""
    bins = {colour_bin(k) for k in keys}
    return {c for c in colours if colour_bin(c) in bins}


def read(rel):
    with open(os.path.join(RES, rel), "rb") as f:
        return f.read()


# ------------------------------------------------------------------ BMP

class Bitmap:
    def __init__(self, w, h, rows):
        self.w, self.h, self.rows = w, h, rows  # rows[y][x], y = 0 at the top

    def px(self, x, y):
        return self.rows[y][x]

    def colours(self):
        s = set()
        for r in self.rows:
            s.update(r)
        return s


def parse_bmp(rel):
    """Returns a Bitmap, or None after reporting what is wrong."""
    data = read(rel)
    ok = check(len(data) >= 54 and data[:2] == b"BM", rel + ": BM signature")
    if not ok:
        return None
    fsize, r1, r2, off = struct.unpack_from("<IHHI", data, 2)
    (bsize, w, h, planes, bpp, comp, isize, xppm, yppm, used,
     important) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    ok = check(bsize == 40, rel + ": BITMAPINFOHEADER (40 bytes), got %d" % bsize)
    ok &= check(bpp == 24 and planes == 1, rel + ": 24 bits per pixel, 1 plane")
    ok &= check(comp == 0, rel + ": uncompressed")
    ok &= check(h > 0, rel + ": stored bottom-up (positive height)")
    stride = (w * 3 + 3) & ~3
    ok &= check(off == 54, rel + ": pixels follow the headers")
    ok &= check(fsize == len(data) == off + stride * abs(h),
                rel + ": file size matches %dx%d with 4-byte rows" % (w, abs(h)))
    ok &= check(isize in (0, stride * abs(h)), rel + ": image size field")
    if not ok:
        return None
    rows = []
    for y in range(h):
        start = off + (h - 1 - y) * stride
        line = data[start:start + w * 3]
        rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, w * 3, 3)])
        pad = data[start + w * 3:start + stride]
        if pad.strip(b"\0"):
            check(False, rel + ": row padding is zero")
            return None
    return Bitmap(w, h, rows)


# -------------------------------------------------------------- images.rc

def parse_rc():
    text = read("images.rc").decode("ascii")
    lines = [l.split("//")[0].strip() for l in text.splitlines()]
    lines = [l for l in lines if l]
    entries = {}
    lang_at = None
    first_entry = None
    for n, l in enumerate(lines):
        m = re.match(r"^LANGUAGE\s+(\w+)\s*,\s*(\w+)$", l)
        if m:
            lang_at = n
            check(int(m.group(1), 0) == 0x04 and int(m.group(2), 0) == 0x02,
                  "images.rc: LANGUAGE 0x04, 0x02 (Chinese, simplified)")
            continue
        m = re.match(r'^(\d+)\s+(BITMAP|ICON|CURSOR)\s+"([^"]+)"$', l)
        if check(m is not None, "images.rc: understood line: " + l):
            if first_entry is None:
                first_entry = n
            rid = int(m.group(1))
            check(rid not in entries, "images.rc: id %d used once" % rid)
            entries[rid] = (m.group(2), m.group(3))
    check(lang_at is not None and first_entry is not None and lang_at < first_entry,
          "images.rc: LANGUAGE comes before the resources")
    return entries


# ------------------------------------------------------------ icon / cursor

def parse_dib(data, off, size, what):
    """Decodes an icon or cursor image; returns (w, h, bpp, palette, pixels,
    mask) with pixels as palette indices and mask 1 = transparent."""
    (bsize, w, h2, planes, bpp, comp, isize, _, _, used, _) = struct.unpack_from(
        "<IiiHHIIiiII", data, off)
    check(bsize == 40, what + ": BITMAPINFOHEADER")
    check(comp == 0 and planes == 1, what + ": uncompressed, 1 plane")
    h = h2 // 2
    check(h2 == 2 * w, what + ": header height is twice the width (colour + mask)")
    ncol = used or (1 << bpp)
    pal_off = off + 40
    palette = [struct.unpack_from("<BBBB", data, pal_off + 4 * i)[:3][::-1]
               for i in range(ncol)]
    xstride = ((w * bpp + 31) // 32) * 4
    astride = ((w + 31) // 32) * 4
    xor_off = pal_off + 4 * ncol
    and_off = xor_off + xstride * h
    check(40 + 4 * ncol + (xstride + astride) * h == size,
          what + ": bytes in the directory entry match the image")

    def bits(base, stride, depth, x, y):
        row = base + (h - 1 - y) * stride
        bitpos = x * depth
        byte = data[row + bitpos // 8]
        shift = 8 - depth - bitpos % 8
        return (byte >> shift) & ((1 << depth) - 1)

    pixels = [[bits(xor_off, xstride, bpp, x, y) for x in range(w)] for y in range(h)]
    mask = [[bits(and_off, astride, 1, x, y) for x in range(w)] for y in range(h)]
    return w, h, bpp, palette, pixels, mask


def parse_dir(rel, want_type):
    data = read(rel)
    res, typ, count = struct.unpack_from("<HHH", data, 0)
    check(res == 0 and typ == want_type,
          rel + ": %s directory" % ("icon" if want_type == 1 else "cursor"))
    entries = []
    end = 6 + 16 * count
    for i in range(count):
        w, h, ncol, r, a, b, size, off = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        check(off >= end and off + size <= len(data), rel + ": image %d lies in the file" % i)
        entries.append((w or 256, h or 256, ncol, a, b, size, off))
    spans = sorted((e[6], e[6] + e[5]) for e in entries)
    check(all(a[1] <= b[0] for a, b in zip(spans, spans[1:])), rel + ": images do not overlap")
    return data, entries


def check_icon(rel, wanted):
    """wanted: list of (size, bpp) in directory order."""
    data, entries = parse_dir(rel, 1)
    check([(e[0], e[1]) for e in entries] == [(s, s) for s, _ in wanted],
          rel + ": image sizes %s" % ", ".join("%dx%d" % (s, s) for s, _ in wanted))
    for (w, h, ncol, planes, bpp, size, off), (s, want_bpp) in zip(entries, wanted):
        what = "%s %dx%d" % (rel, w, h)
        check(bpp == want_bpp and planes == 1, what + ": %d bpp in the directory" % want_bpp)
        check(ncol == ((1 << want_bpp) % 256), what + ": colour count in the directory")
        dw, dh, dbpp, pal, pixels, mask = parse_dib(data, off, size, what)
        check((dw, dh, dbpp) == (s, s, want_bpp), what + ": %d bpp image" % want_bpp)
        check(len(pal) == 1 << want_bpp, what + ": palette of %d colours" % (1 << want_bpp))
        corners = [mask[0][0], mask[0][s - 1], mask[s - 1][0], mask[s - 1][s - 1]]
        check(all(corners), what + ": transparent corners")
        opaque = [(x, y) for y in range(s) for x in range(s) if not mask[y][x]]
        check(len(opaque) > s * s // 3, what + ": the picture covers a good share of it")
        clear_black = all(pal[pixels[y][x]] == (0, 0, 0)
                          for y in range(s) for x in range(s) if mask[y][x])
        check(clear_black, what + ": transparent pixels are black in the colour bits")
        used = {pal[pixels[y][x]] for (x, y) in opaque}
        check(len(used) >= 6, what + ": uses %d colours" % len(used))
        # a screen above a box: the top half and the bottom half are both drawn
        top = sum(1 for (x, y) in opaque if y < s // 2)
        bottom = sum(1 for (x, y) in opaque if y >= s // 2)
        check(top > s and bottom > s, what + ": drawn in both halves")


def check_cursor(rel):
    data, entries = parse_dir(rel, 2)
    if not check(len(entries) == 1, rel + ": one image"):
        return
    w, h, ncol, hx, hy, size, off = entries[0]
    check((w, h) == (32, 32), rel + ": 32x32")
    check((hx, hy) == (5, 0), rel + ": hot spot (5,0) in the directory entry")
    dw, dh, bpp, pal, pixels, mask = parse_dib(data, off, size, rel)
    check((dw, dh, bpp) == (32, 32, 1), rel + ": monochrome image")
    check(pal[:2] == [(0, 0, 0), (255, 255, 255)], rel + ": black and white palette")
    opaque = [(x, y) for y in range(32) for x in range(32) if not mask[y][x]]
    black = [(x, y) for (x, y) in opaque if pixels[y][x] == 0]
    white = [(x, y) for (x, y) in opaque if pixels[y][x] == 1]
    inverted = [(x, y) for y in range(32) for x in range(32) if mask[y][x] and pixels[y][x]]
    check(not mask[0][5] and pixels[0][5] == 0, rel + ": black outline pixel at (5,0)")
    check(min(y for _, y in opaque) == 0 and all(x >= 5 for x, y in opaque if y == 0),
          rel + ": (5,0) is the top-left end of the finger tip")
    check(len(white) > 100 and len(black) > 40, rel + ": white hand with black outline")
    check(not inverted, rel + ": no screen-inverting pixels")
    # every white pixel is enclosed: none touches the transparent area
    leak = [(x, y) for (x, y) in white
            for (dx, dy) in ((1, 0), (-1, 0), (0, 1), (0, -1))
            if not (0 <= x + dx < 32 and 0 <= y + dy < 32) or mask[y + dy][x + dx]]
    check(not leak, rel + ": the outline closes around the white")


# ----------------------------------------------------------------- skins

def luminance(c):
    def lin(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(v) for v in c)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def white_text_contrast(bm, box):
    """Lowest contrast ratio of white text against the pixels of box."""
    x0, y0, x1, y1 = box
    lmax = max(luminance(bm.px(x, y)) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))
    return 1.05 / (lmax + 0.05)


def check_skin(name):
    rel, size, buttons, inside, text_boxes = SKINS[name]
    bm = parse_bmp(rel)
    if bm is None:
        return None
    if not check((bm.w, bm.h) == size, rel + ": %dx%d" % size):
        return None
    w, h = size
    corners = [(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)]
    check(all(bm.px(x, y) == KEY for x, y in corners), rel + ": pure red in the four corners")
    # the key colour must be exactly the area outside the outline: every red
    # pixel is reachable from the edge through red pixels
    seen = set()
    stack = [(x, y) for x in range(w) for y in (0, h - 1) if bm.px(x, y) == KEY]
    stack += [(x, y) for y in range(h) for x in (0, w - 1) if bm.px(x, y) == KEY]
    while stack:
        p = stack.pop()
        if p in seen:
            continue
        seen.add(p)
        x, y = p
        for q in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if 0 <= q[0] < w and 0 <= q[1] < h and q not in seen and bm.px(*q) == KEY:
                stack.append(q)
    reds = sum(1 for row in bm.rows for c in row if c == KEY)
    check(reds == len(seen), rel + ": no pure red inside the outline (%d stray)" % (reds - len(seen)))
    close = sum(1 for row in bm.rows for c in row if c != KEY and near([c], [KEY]))
    check(close == 0, rel + ": nothing inside the outline is red at 16 bits (%d pixels)" % close)
    check(0 < reds < w * h // 10, rel + ": the outline cuts off some, but not much")
    for (x0, y0, x1, y1) in buttons:
        clean = all(bm.px(x, y) != KEY for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))
        check(clean, rel + ": button area x %d..%d y %d..%d inside the outline" % (x0, x1, y0, y1))
    for (x, y) in inside:
        check(bm.px(x, y) != KEY, rel + ": (%d,%d) inside the outline" % (x, y))
    for box in text_boxes:
        c = white_text_contrast(bm, box)
        check(c >= 4.5, rel + ": white text at x %d..%d y %d..%d reads well (contrast %.1f)"
              % (box[0], box[2], box[1], box[3], c))
    return bm


# ------------------------------------------------------------------ main

def regenerate_matches(entries_files):
    gen = os.path.join(HERE, "gen_art.py")
    outs = []
    for k in range(2):
        d = tempfile.mkdtemp(prefix="kyart")
        subprocess.check_call([sys.executable, gen, "--out", d])
        outs.append(d)
    for rel in entries_files:
        a = [open(os.path.join(d, rel), "rb").read() for d in outs]
        check(a[0] == a[1], rel + ": two runs of the generator give the same bytes")
        check(a[0] == read(rel), rel + ": the file in the tree is what the generator makes")


def main():
    entries = parse_rc()
    want = set(BITMAPS) | {128, 141}
    check(want <= set(entries), "images.rc: lists every bitmap, icon 128 and cursor 141")
    check(set(entries) <= want | {152}, "images.rc: nothing unexpected")
    for rid, (typ, path) in sorted(entries.items()):
        kind = "BITMAP" if rid in BITMAPS else "CURSOR" if rid == 141 else "ICON"
        check(typ == kind, "images.rc: %d is a %s" % (rid, kind))
        check(os.path.isfile(os.path.join(RES, path)), "images.rc: %d file %s exists" % (rid, path))

    skins = {n: check_skin(n) for n in SKINS}
    if 164 in entries and os.path.isfile(os.path.join(RES, entries[164][1])):
        skins["frame"] = parse_bmp(entries[164][1])

    for rid in sorted(BITMAPS):
        if rid not in entries or not os.path.isfile(os.path.join(RES, entries[rid][1])):
            continue
        rel = entries[rid][1]
        bm = parse_bmp(rel)
        if bm is None:
            continue
        what = "%s (%d)" % (rel, rid)
        if not check((bm.w, bm.h) == BITMAPS[rid], what + ": %dx%d" % BITMAPS[rid]):
            continue
        cols = bm.colours()
        check(KEY not in cols, what + ": no pure red")
        if rid in KEYED_FACES:
            check(not near(cols, [KEY]), what + ": no pure red at 16 bits either")
        if 160 <= rid <= 163:
            check(not (cols & DIALOG_GREYS), what + ": none of the dialog greys")
            check(not near(cols, DIALOG_GREYS), what + ": none of them at 16 bits either")
        if rid in LABEL_COLOURS:
            c = LABEL_COLOURS[rid]
            n = sum(1 for row in bm.rows for p in row if p == c)
            check(n >= 12, what + ": label in %s (%d solid pixels)" % (c, n))
        mid = bm.px(bm.w // 2, bm.h * 3 // 4)
        if rid in RED_FACES:
            check(mid[0] > mid[1] + 80 and mid[0] > mid[2] + 80, what + ": red body")
        if rid in GREEN_FACES:
            check(mid[1] > mid[0] + 30 and mid[1] > mid[2] + 80, what + ": green body")
        if rid in ON_SKIN and skins.get(ON_SKIN[rid][0]):
            sk = skins[ON_SKIN[rid][0]]
            _, left, top = ON_SKIN[rid]
            pts = [(0, 0), (0, bm.h - 1), (bm.w - 1, bm.h - 1)]
            same = all(bm.px(x, y) == sk.px(left + x, top + y) for x, y in pts)
            check(same, what + ": corners show the %s behind it at (%d,%d)"
                  % (ON_SKIN[rid][0], left, top))
        if rid == 158:
            check(bm.px(0, 0) == (255, 255, 255) and bm.px(bm.w - 1, bm.h - 1) == (255, 255, 255),
                  what + ": white background")
            orange = sum(1 for row in bm.rows[:] for p in row[:70]
                         if p[0] > 220 and 80 < p[1] < 190 and p[2] < 80)
            check(orange > 300, what + ": orange emblem at the left")
            dark = sum(1 for row in bm.rows for p in row[60:260] if max(p) < 60)
            check(dark > 300, what + ": black lettering after the emblem")
        if rid == 164:
            edge = bm.px(0, bm.h // 2)
            check(edge[0] > 150 and edge[0] > edge[1] > edge[2], what + ": gold outer edge")
            brownish = sum(1 for x in range(4, 16) for y in range(30, 120)
                       if all(abs(a - b) <= 40 for a, b in zip(bm.px(x, y), (177, 54, 0))))
            check(brownish > 12 * 90 * 0.8, what + ": reddish-brown border")
            col = [bm.px(bm.w // 2, y) for y in range(22, bm.h - 22)]
            check(all(p[0] == p[1] == p[2] for p in col[3:-3]), what + ": grey picture area")
            check(all(a[0] <= b[0] for a, b in zip(col[3:], col[4:-3])),
                  what + ": picture gets lighter downwards")
            check(col[3][0] < 40 and col[-4][0] > 170, what + ": from near black to light grey")
            check(all(bm.px(20, y)[0] == bm.px(20, y)[1] == bm.px(20, y)[2]
                      for y in range(24, bm.h - 24)) and
                  all(bm.px(x, 20)[0] == bm.px(x, 20)[1] == bm.px(x, 20)[2]
                      for x in range(24, bm.w - 24)),
                  what + ": picture starts by x=20, y=20")
            c = white_text_contrast(bm, (30, 30, 310, 80))
            check(c >= 4.5, what + ": white text at x 30..310 y 30..80 reads well "
                  "(contrast %.1f)" % c)

    if 128 in entries:
        check_icon(entries[128][1], [(32, 4), (16, 4)])
    if 152 in entries:
        check_icon(entries[152][1], [(16, 8)])
    if 141 in entries:
        check_cursor(entries[141][1])

    if "--regen" in sys.argv[1:]:
        files = sorted({p for _, p in entries.values()} |
                       {SKINS[n][0] for n in SKINS})
        regenerate_matches(files)

    if failures:
        print("\nfailed checks:")
        for f in failures:
            print("  " + f)
        return 1
    print("\nall checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
