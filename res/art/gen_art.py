#!/usr/bin/python3
"""Draws every picture KyInstall ships.

    /usr/bin/python3 res/art/gen_art.py [--out DIR]

writes, relative to res/:
  art/*.bmp            button faces, banner and picture frame (linked in as
                       BITMAP resources by images.rc)
  art/kyinstall.ico    program icon, 32x32 and 16x16 in 16 colours
  art/kyinstall256.ico the same picture as one 16x16 image in 256 colours
  art/hand.cur         monochrome pointing-hand cursor
  art/corvalene.ico    the product's icon, Corvalene's emblem, 48, 32 and 16
                       pixels in 32-bit colour with alpha
  art/<xx>/*.bmp       the same faces and banner with the words of language xx
                       (de, fr, es, it, ru; see LANGUAGES)
  skins/setup.bmp      main window face, 640x480
  skins/setup_<xx>.bmp the same with the greeting and tagline of language xx
  skins/image/tipdia.bmp  question dialog face, 344x130

The generated files are kept in the tree so that building the installer needs
no Python.  Output is deterministic: no clock, and every random choice comes
from a generator with a fixed seed, so a second run gives identical bytes.

Needs python3-pil, fonts-dejavu-core and fonts-urw-base35 (the script face
used for the product name).

Colour rules the program relies on:
  * Pure red (255,0,0) is the transparent key of the window skins.  It is
    painted outside the window outline and nowhere inside it.
  * Button faces are keyed on pure red too, but are meant to be opaque
    rectangles, so they contain none.  Where a face has rounded ends, its
    corners show the pixels that lie behind the face at its place (the skin,
    or for faces 160-163 the picture frame 164), so the button blends in.
  * Faces 160-163 are keyed on the system's button face colour, so they also
    avoid the three usual dialog greys.
  * "Avoid" holds at 16 bits per pixel as well: no pixel that should stay
    opaque comes within one 5-bit level of a key colour.
"""

import math
import os
import random
import struct
import sys
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.dirname(HERE)
# where main() writes; --out DIR sends a fresh set elsewhere (check_art.py
# uses that to compare a new run with the files in the tree)
OUT = RES

# Shapes are drawn this many times larger and box-filtered down, which gives
# clean anti-aliased edges.  Text is rendered at the final size, where
# FreeType's hinting keeps small labels crisp.
SS = 4

KEY = (255, 0, 0)
DIALOG_GREYS = ((192, 192, 192), (212, 208, 200), (236, 233, 216))

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
URW = "/usr/share/fonts/opentype/urw-base35/"
FONT_FILES = {
    "sans": DEJAVU + "DejaVuSans.ttf",
    "sans-bold": DEJAVU + "DejaVuSans-Bold.ttf",
    "sans-cond-bold": DEJAVU + "DejaVuSansCondensed-Bold.ttf",
    "serif-italic": DEJAVU + "DejaVuSerif-Italic.ttf",
    "script": URW + "Z003-MediumItalic.otf",
}

# Brand colours.
ORANGE = (247, 127, 16)
ORANGE_DARK = (196, 84, 0)
INK = (52, 36, 22)


def font(name, px):
    path = FONT_FILES[name]
    if not os.path.exists(path):
        pkg = "fonts-urw-base35" if path.startswith(URW) else "fonts-dejavu-core"
        sys.exit("gen_art: missing font %s (Debian package %s)" % (path, pkg))
    return ImageFont.truetype(path, px)


def seed_of(name):
    # str hashes change between interpreter runs; crc32 does not.
    return zlib.crc32(name.encode("utf-8"))


# ---------------------------------------------------------------- colours

def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def sample(stops, t):
    """Colour at t (0..1) along a list of (position, colour) stops."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return lerp(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 0.0)
    return stops[-1][1]


def vgradient(w, h, stops, y0=0, y1=None):
    """RGB image w x h whose rows follow the stops between rows y0 and y1."""
    if y1 is None:
        y1 = h
    col = Image.new("RGB", (1, h))
    px = col.load()
    for y in range(h):
        px[0, y] = sample(stops, (y + 0.5 - y0) / float(y1 - y0))
    return col.resize((w, h), Image.NEAREST)


def hgradient(w, h, stops):
    row = Image.new("RGB", (w, 1))
    px = row.load()
    for x in range(w):
        px[x, 0] = sample(stops, (x + 0.5) / float(w))
    return row.resize((w, h), Image.NEAREST)


def colour_bin(c):
    """The colour as a 16-bit display keeps it (5 bits a channel)."""
    return (c[0] >> 3, c[1] >> 3, c[2] >> 3)


def nudge_colours(img, forbidden, region=None):
    """Moves every pixel that a 16-bit display would show as one of the
    forbidden colours into the next shade of blue.

    The program compares pixels with its key colours after the bitmap has
    been converted to the display's depth, so a pixel that merely comes close
    to a key (254,0,0 next to 255,0,0) would turn transparent there too.  A
    step of one 5-bit level in one channel is hardly visible.  region is an
    optional 'L' mask: only pixels where it is non-zero are touched.
    """
    bad = {colour_bin(c) for c in forbidden}
    px = img.load()
    mp = region.load() if region is not None else None
    w, h = img.size
    for y in range(h):
        for x in range(w):
            c = px[x, y]
            if colour_bin(c) in bad and (mp is None or mp[x, y]):
                r, g, b = c
                while colour_bin((r, g, b)) in bad:
                    bb = b >> 3
                    b = (bb - 1) * 8 + 7 if bb > 0 else 8
                px[x, y] = (r, g, b)
    return img


# ------------------------------------------------------------ the canvas

class Canvas:
    """An RGB picture drawn SS times larger; coordinates are final pixels."""

    def __init__(self, w, h, fill=(255, 255, 255), base=None):
        self.w, self.h = w, h
        if base is not None:
            self.im = base.convert("RGB").resize((w * SS, h * SS), Image.NEAREST)
        else:
            self.im = Image.new("RGB", (w * SS, h * SS), fill)
        self.d = ImageDraw.Draw(self.im, "RGBA")

    @classmethod
    def over(cls, w, h, big):
        """A canvas whose drawing-scale picture is the image big."""
        cv = cls.__new__(cls)
        cv.w, cv.h = w, h
        cv.im = big
        cv.d = ImageDraw.Draw(cv.im, "RGBA")
        return cv

    @staticmethod
    def s(pts):
        return [(x * SS, y * SS) for x, y in pts]

    @staticmethod
    def box(b):
        return [b[0] * SS, b[1] * SS, b[2] * SS - 1, b[3] * SS - 1]

    def poly(self, pts, fill):
        self.d.polygon(self.s(pts), fill=fill)

    def line(self, pts, fill, width):
        self.d.line(self.s(pts), fill=fill, width=max(1, int(round(width * SS))),
                    joint="curve")

    def ellipse(self, b, fill):
        self.d.ellipse(self.box(b), fill=fill)

    # masks are 'L' images at the drawing scale
    def new_mask(self):
        return Image.new("L", self.im.size, 0)

    def mask_poly(self, pts):
        m = self.new_mask()
        ImageDraw.Draw(m).polygon(self.s(pts), fill=255)
        return m

    def mask_rrect(self, b, r):
        m = self.new_mask()
        ImageDraw.Draw(m).rounded_rectangle(self.box(b), radius=r * SS, fill=255)
        return m

    def mask_ellipse(self, b):
        m = self.new_mask()
        ImageDraw.Draw(m).ellipse(self.box(b), fill=255)
        return m

    def fill(self, mask, src, opacity=1.0):
        """Paint src (a colour or an image at drawing scale) through mask."""
        if isinstance(src, tuple):
            src = Image.new("RGB", self.im.size, src[:3])
        elif src.size != self.im.size:
            src = src.resize(self.im.size, Image.BILINEAR)
        if opacity < 1.0:
            mask = mask.point(lambda v: int(v * opacity + 0.5))
        self.im.paste(src.convert("RGB"), (0, 0), mask)

    def shadow(self, mask, dx, dy, blur, colour, opacity):
        m = ImageChops.offset(mask, int(dx * SS), int(dy * SS))
        if blur:
            m = m.filter(ImageFilter.GaussianBlur(blur * SS))
        self.fill(m, colour, opacity)

    def vgrad(self, stops, y0=0, y1=None):
        """Gradient image at drawing scale between final rows y0 and y1."""
        y1 = self.h if y1 is None else y1
        return vgradient(self.im.size[0], self.im.size[1], stops, y0 * SS, y1 * SS)

    def result(self):
        return self.im.reduce(SS)


def scale_mask(mask):
    """Coverage of a drawing-scale mask at final size."""
    return mask.reduce(SS)


# --------------------------------------------------------------- text

def text_box(fnt, s):
    return fnt.getbbox(s, anchor="ls")


def cap_height(fnt):
    return -fnt.getbbox("H", anchor="ls")[1]


def centred_origin(fnt, s, cx, cy):
    """Baseline origin that centres the ink of s horizontally and its capitals
    vertically around (cx, cy)."""
    b = text_box(fnt, s)
    x = cx - (b[0] + b[2]) / 2.0
    y = cy + cap_height(fnt) / 2.0
    return int(round(x)), int(round(y))


def draw_text(img, xy, s, fnt, fill):
    ImageDraw.Draw(img, "RGBA").text(xy, s, font=fnt, fill=fill, anchor="ls")


def text_mask(size, xy, s, fnt):
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).text(xy, s, font=fnt, fill=255, anchor="ls")
    return m


def soft_centred_origin(fnt_name, px, s, cx, cy):
    """Like centred_origin, but exact to a fraction of a pixel, for text
    drawn with heavy_text_mask."""
    f = font(fnt_name, int(round(px * SS)))
    b = f.getbbox(s, anchor="ls")
    return (cx - (b[0] + b[2]) / (2.0 * SS), cy + cap_height(f) / (2.0 * SS))


def heavy_text_mask(size, xy, s, fnt_name, px, weight=0.0):
    """Text mask drawn at drawing scale, without hinting, so letters keep
    their designed spacing at small sizes; xy may be fractional.  weight
    smears the strokes sideways by that many final pixels: thin display faces
    get a heavier stroke without losing their anti-aliasing."""
    big = Image.new("L", (size[0] * SS, size[1] * SS), 0)
    d = ImageDraw.Draw(big)
    f = font(fnt_name, int(round(px * SS)))
    steps = int(round(weight * SS))
    for k in range(steps + 1):
        d.text((xy[0] * SS + k, xy[1] * SS + k * 0.3), s, font=f, fill=255, anchor="ls")
    return big.reduce(SS)


def paste_colour(img, mask, colour, opacity=1.0):
    if opacity < 1.0:
        mask = mask.point(lambda v: int(v * opacity + 0.5))
    img.paste(Image.new("RGB", img.size, colour), (0, 0), mask)


def text_with_shadow(img, xy, s, fnt, fill, shadow, dx=0, dy=1, blur=0.0,
                     opacity=0.5):
    m = text_mask(img.size, (xy[0] + dx, xy[1] + dy), s, fnt)
    if blur:
        m = m.filter(ImageFilter.GaussianBlur(blur))
    paste_colour(img, m, shadow, opacity)
    draw_text(img, xy, s, fnt, fill)


# -------------------------------------------------------------- motifs

LEAF_COLOURS = {
    # light half, dark half, outline and veins
    "orange": ((255, 176, 64), (240, 118, 12), (160, 64, 0)),
    "green": ((150, 204, 70), (96, 160, 36), (44, 92, 18)),
    "deep": ((92, 150, 52), (60, 118, 36), (30, 70, 20)),
    "yellow": ((250, 206, 80), (226, 164, 30), (150, 98, 10)),
    "rust": ((222, 110, 50), (186, 70, 20), (110, 36, 6)),
}


def leaf_outline(bx, by, length, width, angle, n=28):
    """Points of a leaf whose stem end is at (bx, by) and whose tip points in
    direction angle (degrees, counter-clockwise from +x).  Returns the upper
    edge, the lower edge and the midrib end points."""
    a = math.radians(angle)
    ux, uy = math.cos(a), -math.sin(a)
    nx, ny = -uy, ux
    upper, lower = [], []
    for i in range(n + 1):
        t = i / float(n)
        hw = width / 2.0 * math.sin(math.pi * t ** 0.72)
        px, py = bx + ux * length * t, by + uy * length * t
        upper.append((px + nx * hw, py + ny * hw))
        lower.append((px - nx * hw, py - ny * hw))
    return upper, lower, (ux, uy, nx, ny)


def draw_leaf(cv, bx, by, length, width, angle, kind, stem=True, veins=True,
              shadow=0.0):
    light, dark, edge = LEAF_COLOURS[kind]
    upper, lower, (ux, uy, nx, ny) = leaf_outline(bx, by, length, width, angle)
    outline = upper + lower[::-1]
    if shadow:
        cv.shadow(cv.mask_poly(outline), 0.4, 0.9, 0.7, (30, 20, 0), shadow)
    if stem:
        cv.line([(bx, by), (bx - ux * length * 0.2 + nx * length * 0.04,
                            by - uy * length * 0.2 + ny * length * 0.04)],
                edge + (255,), max(0.6, width * 0.09))
    # the two halves are shaded differently, as if the leaf were folded
    # along its midrib
    mid = [(bx + ux * length * t, by + uy * length * t)
           for t in (i / 28.0 for i in range(29))]
    cv.poly(upper + mid[::-1], light + (255,))
    cv.poly(lower + mid[::-1], dark + (255,))
    cv.line(outline + [outline[0]], edge + (235,), max(0.5, width * 0.07))
    if veins and length >= 7:
        cv.line([(bx, by), mid[25]], edge + (170,), max(0.35, width * 0.05))
        for t in (0.3, 0.5, 0.7):
            px, py = bx + ux * length * t, by + uy * length * t
            reach = width * 0.34 * math.sin(math.pi * t ** 0.72)
            for side in (1, -1):
                ex = px + ux * length * 0.12 + nx * reach * side
                ey = py + uy * length * 0.12 + ny * reach * side
                cv.line([(px, py), (ex, ey)], edge + (120,), max(0.3, width * 0.04))


def wood_grain(cv, mask_box, rnd, colours, spacing, amp, width, alpha,
               vertical=False):
    """Thin wavy grain lines over the final-pixel box (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = mask_box
    if vertical:
        lo, hi, a0, a1 = x0, x1, y0, y1
    else:
        lo, hi, a0, a1 = y0, y1, x0, x1
    pos = lo - spacing * rnd.random()
    while pos < hi + spacing:
        f1 = rnd.uniform(0.02, 0.06)
        f2 = rnd.uniform(0.08, 0.16)
        p1 = rnd.uniform(0, 6.3)
        p2 = rnd.uniform(0, 6.3)
        a_ = amp * rnd.uniform(0.4, 1.0)
        c = colours[rnd.randrange(len(colours))]
        w = width * rnd.uniform(0.5, 1.2)
        pts = []
        u = a0 - 2
        while u <= a1 + 2:
            off = a_ * math.sin(u * f1 + p1) + a_ * 0.35 * math.sin(u * f2 + p2)
            pts.append((pos + off, u) if vertical else (u, pos + off))
            u += 0.5
        cv.line(pts, c + (int(alpha * rnd.uniform(0.5, 1.0)),), w)
        pos += spacing * rnd.uniform(0.6, 1.4)


# ------------------------------------------------------------ plank faces

PLANK_WOOD = [(0.0, (252, 240, 212)), (0.45, (241, 221, 180)), (1.0, (224, 192, 140))]
PLANK_RIM = [(0.0, (168, 118, 64)), (1.0, (118, 76, 36))]
PLANK_GRAIN = [(206, 166, 112), (196, 152, 96), (220, 186, 136)]


PLANK_LABEL_PX = 12.5
PLANK_LABEL_MIN_PX = 10.0
# the label's ink keeps this far from the plank's rounded ends
PLANK_LABEL_PAD = 3.0


def plank_label_room(w, lower):
    """The left and right edges the label's ink must stay within."""
    # the label is centred between the body's left end and this edge, left
    # of the knob on the lower plank (as plank_face places it)
    edge = (w - 3.0 - 10.0) if lower else (w - 4.0 - 4.0)
    return 1.0 + PLANK_LABEL_PAD, edge - PLANK_LABEL_PAD


def plank_label_px(label, w, lower):
    """The largest size, from the English labels' 12.5 pixels down in
    quarter steps, at which the label fits its plank; None when it does not
    fit even at the smallest."""
    left, right = plank_label_room(w, lower)
    px = PLANK_LABEL_PX
    while px >= PLANK_LABEL_MIN_PX:
        f = font("sans-cond-bold", int(round(px * SS)))
        b = f.getbbox(label, anchor="ls")
        if (b[2] - b[0]) / float(SS) + 0.25 * 2 <= right - left:
            return px
        px -= 0.25
    return None


def plank_face(bg, label, text_colour, leaf, seed, lower=False, px=PLANK_LABEL_PX):
    """A light cream wooden plank with a darker rim, a label and a leaf over
    its top-right corner.  The lower plank also has a dark knob at its right
    end.  bg is the piece of the skin that lies behind the face."""
    w, h = bg.size
    cv = Canvas(w, h, base=bg)
    rnd = random.Random(seed)
    if lower:
        body = (1.0, 4.0, w - 3.0, h - 2.0)
    else:
        body = (1.0, 5.0, w - 4.0, h - 2.0)
    bh = body[3] - body[1]
    r = bh * 0.42
    rim = 1.4

    outer = cv.mask_rrect(body, r)
    cv.shadow(outer, 0.5, 1.2, 0.9, (20, 30, 0), 0.5)
    cv.fill(outer, cv.vgrad(PLANK_RIM, body[1], body[3]))
    inner_box = (body[0] + rim, body[1] + rim, body[2] - rim, body[3] - rim)
    inner = cv.mask_rrect(inner_box, r - rim)
    wood = Canvas.over(w, h, cv.vgrad(PLANK_WOOD, inner_box[1], inner_box[3]))
    wood_grain(wood, (0, inner_box[1], w, inner_box[3]), rnd, PLANK_GRAIN,
               spacing=2.6, amp=0.9, width=0.45, alpha=150)
    cv.fill(inner, wood.im)
    # light catches the upper edge, the lower edge is in shade
    top_hl = cv.mask_rrect((inner_box[0] + r * 0.5, inner_box[1],
                            inner_box[2] - r * 0.5, inner_box[1] + 1.0), 0.5)
    cv.fill(top_hl, (255, 252, 236), 0.85)
    bottom_sh = ImageChops.subtract(inner, ImageChops.offset(inner, 0, -int(1.2 * SS)))
    cv.fill(bottom_sh, (150, 104, 56), 0.45)
    # end grain lines near both rounded ends
    for ex in (inner_box[0] + r * 0.55, inner_box[2] - r * 0.55):
        cv.line([(ex, inner_box[1] + 2.2), (ex + rnd.uniform(-0.5, 0.5), inner_box[3] - 2.2)],
                (170, 124, 70, 70), 0.45)

    if lower:
        # knob at the right end
        kcx, kcy, kr = body[2] - 6.0, (body[1] + body[3]) / 2.0 + 0.5, 2.9
        knob = cv.mask_ellipse((kcx - kr, kcy - kr, kcx + kr, kcy + kr))
        cv.shadow(knob, 0.4, 0.7, 0.5, (40, 20, 0), 0.6)
        cv.fill(knob, cv.vgrad([(0, (120, 86, 58)), (1, (36, 22, 12))], kcy - kr, kcy + kr))
        cv.ellipse((kcx - kr * 0.55, kcy - kr * 0.7, kcx + kr * 0.15, kcy - kr * 0.05),
                   (255, 240, 220, 150))

    # leaf over the top-right corner
    if lower:
        draw_leaf(cv, w - 19.0, 8.0, 16.5, 8.0, 20, leaf, shadow=0.45)
    else:
        draw_leaf(cv, w - 14.5, 9.5, 14.5, 8.0, 40, leaf, shadow=0.45)

    img = cv.result()

    right = body[2] - (10.0 if lower else 4.0)
    cx = (body[0] + right) / 2.0
    cy = (body[1] + body[3]) / 2.0 + 0.25
    xy = soft_centred_origin("sans-cond-bold", px, label, cx, cy)
    m = heavy_text_mask(img.size, xy, label, "sans-cond-bold", px, 0.25)
    if text_colour == (0, 0, 0):
        # black labels look carved: a soft light edge below
        paste_colour(img, ImageChops.offset(m, 0, 1), (255, 250, 230), 0.7)
    else:
        paste_colour(img, ImageChops.offset(m, 0, 1), (96, 56, 16), 0.35)
    paste_colour(img, m, text_colour)
    return nudge_colours(img, [KEY])


# ----------------------------------------------------------- glossy faces

GLOSS = {
    "red": dict(stops=[(0.0, (252, 120, 108)), (0.48, (226, 44, 38)),
                       (0.52, (206, 28, 24)), (1.0, (150, 14, 12))],
                text_shadow=(110, 6, 6), rim=(124, 10, 10)),
    "green": dict(stops=[(0.0, (214, 250, 140)), (0.48, (132, 214, 34)),
                         (0.52, (110, 196, 18)), (1.0, (66, 140, 8))],
                  text_shadow=(34, 84, 0), rim=(50, 104, 6)),
}
FRAMES = {
    "grey": [(0.0, (226, 226, 228)), (0.5, (170, 170, 174)), (1.0, (118, 118, 122))],
    # a cool grey: blue stays 8 or more above red, so no shade of it is one
    # of the neutral or warm dialog greys
    "light": [(0.0, (244, 247, 255)), (0.5, (204, 209, 222)), (1.0, (162, 167, 182))],
}


def glossy_face(bg, label, colour, frame, forbidden):
    """A glossy pill button in a grey frame; its rounded corners show bg, the
    picture that lies behind the face."""
    w, h = bg.size
    g = GLOSS[colour]
    cv = Canvas(w, h, base=bg)
    fr = (0.0, 0.0, float(w), float(h))
    rad = h * 0.32
    outer = cv.mask_rrect(fr, rad)
    cv.fill(outer, cv.vgrad(FRAMES[frame]))
    # a bright line just inside the frame's top edge
    hl = cv.mask_rrect((fr[0] + rad * 0.6, 0.4, fr[2] - rad * 0.6, 1.1), 0.3)
    cv.fill(hl, (255, 255, 255), 0.7)

    t = 2.0
    body = (fr[0] + t, fr[1] + t, fr[2] - t, fr[3] - t)
    brad = max(1.0, rad - t * 0.8)
    bm = cv.mask_rrect(body, brad)
    cv.fill(bm, g["rim"])
    inner_b = (body[0] + 0.7, body[1] + 0.7, body[2] - 0.7, body[3] - 0.7)
    im = cv.mask_rrect(inner_b, max(0.8, brad - 0.7))
    cv.fill(im, cv.vgrad(g["stops"], inner_b[1], inner_b[3]))
    # gloss: a soft white sheen over the upper half
    bw = inner_b[2] - inner_b[0]
    bhh = inner_b[3] - inner_b[1]
    gl = cv.mask_rrect((inner_b[0] + 1.2, inner_b[1] + 0.6, inner_b[2] - 1.2,
                        inner_b[1] + bhh * 0.48), max(0.8, brad - 1.2))
    sheen = cv.vgrad([(0.0, (255, 255, 255)), (1.0, (255, 255, 255))])
    fade = vgradient(w * SS, h * SS, [(0.0, (200,) * 3), (1.0, (40,) * 3)],
                     int(inner_b[1] * SS), int((inner_b[1] + bhh * 0.48) * SS)).convert("L")
    cv.fill(ImageChops.multiply(gl, fade), sheen, 0.75)
    # a warm glow at the bottom edge, as light passing through the gel
    glow = cv.mask_ellipse((inner_b[0] + bw * 0.15, inner_b[3] - bhh * 0.35,
                            inner_b[2] - bw * 0.15, inner_b[3] + bhh * 0.35))
    glow = ImageChops.multiply(glow.filter(ImageFilter.GaussianBlur(2 * SS)), im)
    cv.fill(glow, lerp(g["stops"][0][1], (255, 255, 255), 0.2), 0.45)

    img = cv.result()
    fnt = font("sans-bold", 11)
    xy = centred_origin(fnt, label, w / 2.0, h / 2.0 + 0.3)
    text_with_shadow(img, xy, label, fnt, (255, 255, 255), g["text_shadow"],
                     dx=0, dy=1, blur=0.6, opacity=0.9)
    return nudge_colours(img, forbidden)


# ------------------------------------------------------------ the emblem

def draw_emblem(cv, cx, cy, r, shadow=0.35):
    """Corvalene's mark: an orange speech bubble with a white sprout."""
    bubble = cv.mask_ellipse((cx - r, cy - r, cx + r, cy + r))
    tail = cv.mask_poly([(cx - r * 0.62, cy + r * 0.55), (cx - r * 0.98, cy + r * 1.12),
                         (cx - r * 0.12, cy + r * 0.9)])
    shape = ImageChops.lighter(bubble, tail)
    if shadow:
        cv.shadow(shape, r * 0.04, r * 0.08, r * 0.08, (60, 30, 0), shadow)
    cv.fill(shape, cv.vgrad([(0.0, (255, 170, 60)), (0.55, ORANGE), (1.0, (222, 92, 0))],
                            cy - r, cy + r * 1.1))
    # rim light along the top
    hl = ImageChops.subtract(
        cv.mask_ellipse((cx - r * 0.86, cy - r * 0.94, cx + r * 0.86, cy + r * 0.3)),
        cv.mask_ellipse((cx - r * 0.9, cy - r * 0.8, cx + r * 0.9, cy + r * 0.5)))
    cv.fill(hl, (255, 226, 170), 0.55)
    # sprout: a curved stem and two leaves
    white = (255, 253, 246, 255)
    sx, sy = cx + r * 0.02, cy + r * 0.58
    stem = []
    for i in range(17):
        t = i / 16.0
        stem.append((sx - r * 0.08 * math.sin(t * math.pi), sy - r * 0.78 * t))
    cv.line(stem, white, r * 0.11)
    top = stem[-1]
    for (ang, ln, wd) in ((148, 0.62, 0.36), (30, 0.7, 0.4)):
        up, lo, _ = leaf_outline(top[0], top[1] + r * 0.05, r * ln, r * wd, ang)
        cv.poly(up + lo[::-1], white)
    up, lo, _ = leaf_outline(stem[9][0], stem[9][1], r * 0.42, r * 0.24, 160)
    cv.poly(up + lo[::-1], white)


# ----------------------------------------------------------------- banner

def banner(slogan_text="Learn a language, one day at a time"):
    w, h = 492, 60
    cv = Canvas(w, h, fill=(255, 255, 255))
    draw_emblem(cv, 30.0, 27.0, 20.0, shadow=0.25)
    # a faint warm line under the lettering
    cv.fill(cv.mask_rrect((70, 53.2, 482, 54.2), 0.5),
            hgradient(w * SS, h * SS, [(0.0, (255, 255, 255)), (0.2, (250, 196, 140)),
                                       (0.7, (246, 226, 204)), (1.0, (255, 255, 255))]))
    img = cv.result()
    paste_colour(img, heavy_text_mask(img.size, (66, 42), "Corvalene", "script", 44, 1.0),
                 (0, 0, 0))
    slogan = font("sans", 12)
    s = slogan_text
    b = text_box(slogan, s)
    # right-aligned, at least 10 pixels clear of the name "Corvalene",
    # whose ink ends at x 221
    if w - 12 - b[2] + b[0] < 232:
        sys.exit("gen_art: banner tagline %r runs into the name" % s)
    draw_text(img, (w - 12 - b[2], 41), s, slogan, (118, 118, 118))
    return nudge_colours(img, [KEY])


# ---------------------------------------------------------- picture frame

GOLD = [(0.0, (255, 232, 150)), (0.5, (212, 162, 60)), (1.0, (150, 104, 28))]


def picture_frame():
    w, h = 335, 150
    cv = Canvas(w, h, fill=(0, 0, 0))
    full = cv.mask_rrect((0, 0, w, h), 0)
    cv.fill(full, cv.vgrad(GOLD))
    brown = (177, 54, 0)
    b0 = 2.0
    cv.fill(cv.mask_rrect((b0, b0, w - b0, h - b0), 0), brown)
    # bevel of the broad border: light from the top left
    o, i = b0, 17.0
    cv.poly([(o, o), (w - o, o), (w - i, i), (i, i)], (232, 120, 50, 80))
    cv.poly([(o, o), (i, i), (i, h - i), (o, h - o)], (232, 120, 50, 45))
    cv.poly([(o, h - o), (i, h - i), (w - i, h - i), (w - o, h - o)], (60, 10, 0, 70))
    cv.poly([(w - o, o), (w - o, h - o), (w - i, h - i), (w - i, i)], (60, 10, 0, 45))
    # a fine groove in the middle of the border
    g = 9.0
    cv.d.rectangle(Canvas.box((g, g, w - g, h - g)), outline=(120, 30, 0, 150),
                   width=max(1, SS // 2))
    cv.d.rectangle(Canvas.box((g + 0.5, g + 0.5, w - g + 0.5, h - g + 0.5)),
                   outline=(214, 106, 40, 110), width=max(1, SS // 2))
    # inner gold edge
    cv.fill(cv.mask_rrect((i, i, w - i, h - i), 0), cv.vgrad(list(reversed(GOLD)), i, h - i))
    ii = 19.0
    # the picture: near black at the top, light grey at the bottom; the
    # curve keeps the upper half (where white text goes) dark
    stops = [(k / 12.0, (int(14 + 196 * (k / 12.0) ** 1.7),) * 3) for k in range(13)]
    cv.fill(cv.mask_rrect((ii, ii, w - ii, h - ii), 0), cv.vgrad(stops, ii, h - ii))
    # inner shadow thrown by the frame
    sh = cv.mask_rrect((ii, ii, w - ii, h - ii), 0)
    edge = ImageChops.subtract(sh, ImageChops.offset(sh, int(1.5 * SS), int(1.5 * SS)))
    cv.fill(edge.filter(ImageFilter.GaussianBlur(1.2 * SS)), (0, 0, 0), 0.5)
    img = cv.result()
    return nudge_colours(img, [KEY])


# ------------------------------------------------------------ window skin

def outline_points(d, w=640, h=480):
    """Outline of the main window, moved inwards by d pixels: a signboard
    with a gentle crest in the middle of the top edge and rounded corners
    (a small radius at the bottom right, where the Close plank sits)."""
    top = 16.0
    crest_cx, crest_hw, crest_h = 320.0, 210.0, 16.0
    rtl, rtr, rbl, rbr = 22.0, 22.0, 18.0, 12.0

    def top_y(x):
        u = (x - crest_cx) / crest_hw
        bump = 0.5 + 0.5 * math.cos(math.pi * u) if abs(u) < 1 else 0.0
        return top - crest_h * bump + d

    L, R, B = d, w - d, h - d
    pts = []

    def arc(cx, cy, r, a0, a1, n=18):
        for k in range(n + 1):
            a = math.radians(a0 + (a1 - a0) * k / n)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))

    T = top + d
    arc(L + max(rtl - d, 1), T + max(rtl - d, 1), max(rtl - d, 1), 180, 270)
    x = L + rtl
    while x < R - rtr:
        pts.append((x, top_y(x)))
        x += 2.0
    arc(R - max(rtr - d, 1), T + max(rtr - d, 1), max(rtr - d, 1), 270, 360)
    arc(R - max(rbr - d, 1), B - max(rbr - d, 1), max(rbr - d, 1), 0, 90)
    arc(L + max(rbl - d, 1), B - max(rbl - d, 1), max(rbl - d, 1), 90, 180)
    return pts


FRAME = 10.0
WALNUT = [(0.0, (120, 78, 42)), (1.0, (84, 52, 26))]
WALNUT_GRAIN = [(66, 38, 16), (104, 66, 34), (140, 96, 56)]

MEADOW = [(0.0, (156, 206, 88)), (0.45, (118, 178, 62)), (1.0, (82, 140, 42))]
MEADOW_Y0, MEADOW_Y1 = 356.0, 480.0


def hill_y(x, base, waves):
    return base + sum(a * math.sin(x / p + ph) for a, p, ph in waves)


def front_hill_y(x):
    return hill_y(x, 378.0, ((9.0, 120.0, 0.7), (4.0, 47.0, 1.9)))


def path_at(y):
    """Centre and half width of the footpath at row y (it starts on the far
    hills at PATH_TOP and widens towards the viewer)."""
    s_ = (y - PATH_TOP) / (480.0 - PATH_TOP)
    cx = 404 + 110 * s_ * math.sin(1.1 / (s_ + 0.3) + 2.6)
    return cx, 1.5 + 62 * s_ ** 1.15


PATH_TOP = 340.0


def draw_tree(cv, rnd, cx, cy, rad, ground):
    # shadow on the grass, then a tapering trunk with a flared foot
    cv.ellipse((cx - 42, ground - 5, cx + 46, ground + 6), (30, 70, 10, 60))
    cv.ellipse((cx - 24, ground - 3, cx + 28, ground + 4), (30, 70, 10, 60))
    trunk = [(cx - 15, ground + 1), (cx - 8, ground - 4), (cx - 6, ground - 30),
             (cx - 4.5, cy + 40), (cx - 3, cy + 8), (cx + 3, cy + 8), (cx + 5, cy + 40),
             (cx + 6.5, ground - 30), (cx + 8.5, ground - 4), (cx + 16, ground + 1),
             (cx + 4, ground), (cx, ground + 2), (cx - 5, ground)]
    cv.fill(cv.mask_poly(trunk),
            hgradient(cv.w * SS, cv.h * SS, [(0.0, (0, 0, 0)), ((cx - 9) / cv.w, (150, 104, 62)),
                                             ((cx + 9) / cv.w, (74, 46, 24)), (1.0, (0, 0, 0))]))
    bark = (92, 60, 32, 255)
    cv.line([(cx - 2, cy + 34), (cx - 14, cy + 18), (cx - 26, cy + 6)], bark, 3.5)
    cv.line([(cx + 3, cy + 28), (cx + 16, cy + 14), (cx + 30, cy + 4)], bark, 3.5)
    cv.line([(cx, cy + 20), (cx + 2, cy - 16)], bark, 3)
    for k in range(5):
        bx = cx - 3 + k * 1.6
        cv.line([(bx, ground - 8 - rnd.uniform(0, 10)), (bx + rnd.uniform(-1, 1), cy + 50 + rnd.uniform(0, 30))],
                (60, 36, 16, 90), 0.5)
    # a dark mass so the crown reads as dense, then many leaves on top
    for (ox, oy, rr) in ((0, 0, 1.0), (-0.5, 0.25, 0.62), (0.52, 0.22, 0.62),
                         (-0.2, -0.45, 0.7), (0.35, -0.35, 0.6)):
        r2 = rad * rr * 0.78
        cv.ellipse((cx + ox * rad - r2, cy + oy * rad - r2,
                    cx + ox * rad + r2, cy + oy * rad + r2), (48, 104, 34, 255))
    kinds = ["green"] * 6 + ["deep"] * 5 + ["orange"] * 2 + ["yellow"]
    for k in range(300):
        a = rnd.uniform(0, 2 * math.pi)
        dist = rad * math.sqrt(rnd.random()) * 1.02
        lx = cx + math.cos(a) * dist * 1.12
        ly = cy + math.sin(a) * dist * 0.92
        draw_leaf(cv, lx, ly, rnd.uniform(10, 15), rnd.uniform(5, 7.5),
                  rnd.uniform(0, 360), kinds[rnd.randrange(len(kinds))],
                  stem=False, veins=False)


BUBBLES = [
    # text, centre, accent colour, tail side
    ("Hello!", (122, 214), (226, 108, 0), -1),
    ("Bonjour !", (270, 196), (20, 120, 140), 1),
    ("¡Hola!", (412, 222), (74, 128, 28), 1),
    ("Ciao!", (76, 284), (150, 60, 120), 1),
    ("Привет!", (208, 270), (177, 54, 0), -1),
    ("Hallo!", (340, 284), (36, 92, 160), 1),
]


def setup_skin_scene():
    """The main window's picture without its words: the image, the outline
    mask at drawing scale, and the greetings of the speech bubbles, which
    are the same in every language."""
    w, h = 640, 480
    cv = Canvas(w, h, fill=(0, 0, 0))
    rnd = random.Random(seed_of("setup skin"))
    outer_pts = outline_points(0.0)
    inner_pts = outline_points(FRAME)
    outer = cv.mask_poly(outer_pts)
    inner = cv.mask_poly(inner_pts)

    # walnut frame, grain running along each side
    across = Canvas.over(w, h, cv.vgrad(WALNUT))
    wood_grain(across, (0, 0, w, h), rnd, WALNUT_GRAIN, 1.7, 1.6, 0.5, 150)
    down = Canvas.over(w, h, hgradient(w * SS, h * SS, WALNUT))
    wood_grain(down, (0, 0, w, h), rnd, WALNUT_GRAIN, 1.7, 1.6, 0.5, 150, vertical=True)
    cv.fill(outer, across.im)
    sides = ImageChops.lighter(cv.mask_poly([(0, 16), (232, 248), (0, 480)]),
                               cv.mask_poly([(640, 16), (408, 248), (640, 480)]))
    cv.fill(ImageChops.multiply(sides, outer), down.im)
    # rounded bevel: light on the outer edge, shade towards the inside
    cv.line(outline_points(1.0) + [outline_points(1.0)[0]], (214, 168, 116, 150), 1.2)
    cv.line(outline_points(0.3) + [outline_points(0.3)[0]], (40, 22, 8, 200), 0.8)
    cv.line(outline_points(FRAME - 1.6) + [outline_points(FRAME - 1.6)[0]],
            (46, 26, 10, 160), 1.4)

    # ---- the scene inside the frame
    sc = Canvas.over(w, h, cv.vgrad([(0.0, (146, 196, 236)), (0.36, (206, 230, 244)),
                                     (0.66, (253, 240, 214)), (1.0, (253, 236, 204))]))
    # sun glow behind the tree
    for k in range(26):
        rr = 150 - k * 5.2
        sc.ellipse((548 - rr, 120 - rr, 548 + rr, 120 + rr), (255, 236, 176, 14))
    sc.ellipse((526, 98, 570, 142), (255, 248, 214, 200))
    # clouds
    for (cx, cy, s) in ((92, 70, 1.0), (470, 52, 0.8), (250, 150, 0.6)):
        cl = sc.new_mask()
        dd = ImageDraw.Draw(cl)
        for (ox, oy, rx, ry) in ((-30, 6, 24, 13), (-6, -4, 26, 19), (22, 4, 24, 14),
                                 (0, 10, 44, 10)):
            dd.ellipse(Canvas.box((cx + (ox - rx) * s, cy + (oy - ry) * s,
                                   cx + (ox + rx) * s, cy + (oy + ry) * s)), fill=255)
        cl = cl.filter(ImageFilter.GaussianBlur(1.2 * SS))
        sc.fill(cl, (255, 255, 255), 0.75)
    # far hills in haze, nearer hills greener
    far = [(x, hill_y(x, 304, ((14, 80, 1.0), (7, 33, 0.4)))) for x in range(0, 641, 4)]
    sc.poly(far + [(640, 480), (0, 480)], (168, 204, 178, 255))
    mid = [(x, hill_y(x, 336, ((16, 110, 2.4), (6, 41, 0.3)))) for x in range(0, 641, 4)]
    sc.fill(sc.mask_poly(mid + [(640, 480), (0, 480)]),
            sc.vgrad([(0.0, (142, 192, 100)), (1.0, (110, 166, 70))], 316, 380))
    # a footpath winding off into the hills
    path_l, path_r = [], []
    y = PATH_TOP
    while y <= 482:
        pcx, hw = path_at(y)
        path_l.append((pcx - hw, y))
        path_r.append((pcx + hw, y))
        y += 1.0
    # the front meadow: its colour depends on the row only, so button faces
    # cut from it fit wherever they are placed along a row
    front = [(x, front_hill_y(x)) for x in range(0, 641, 2)]
    fm = sc.mask_poly(front + [(640, 480), (0, 480)])
    sc.fill(fm, sc.vgrad(MEADOW, MEADOW_Y0, MEADOW_Y1))
    rim = ImageChops.subtract(fm, ImageChops.offset(fm, 0, int(2.5 * SS)))
    sc.fill(rim.filter(ImageFilter.GaussianBlur(0.8 * SS)), (200, 236, 130), 0.6)
    pm = sc.mask_poly(path_l + path_r[::-1])
    sc.shadow(pm, 0, 0.8, 1.0, (70, 110, 30), 0.5)
    sc.fill(pm, sc.vgrad([(0.0, (240, 226, 186)), (1.0, (216, 188, 136))], PATH_TOP, 480))
    # the path's edges are a little darker, worn in by feet
    pe = ImageChops.subtract(pm, pm.filter(ImageFilter.MinFilter(2 * SS + 1)))
    sc.fill(pe.filter(ImageFilter.GaussianBlur(SS)), (176, 146, 96), 0.5)
    # flowers and tufts, kept away from the rows where the buttons sit
    for k in range(70):
        fx = rnd.uniform(268, 528)
        fy = rnd.uniform(392, 468)
        pcx, hw = path_at(fy)
        if abs(fx - pcx) < hw + 6:
            continue
        col = [(255, 255, 255), (255, 214, 64), (255, 150, 40), (232, 120, 170)][k % 4]
        rr = rnd.uniform(1.1, 1.8)
        sc.line([(fx, fy + 1), (fx + rnd.uniform(-1.2, 1.2), fy + 4.5)], (64, 116, 34, 200), 0.6)
        sc.ellipse((fx - rr, fy - rr, fx + rr, fy + rr), col + (235,))
        sc.ellipse((fx - 0.5, fy - 0.5, fx + 0.5, fy + 0.5), (200, 120, 0, 255))
    for k in range(40):
        gx = rnd.uniform(262, 530)
        gy = rnd.uniform(384, 476)
        pcx, hw = path_at(gy)
        if abs(gx - pcx) < hw + 3:
            continue
        for j in range(3):
            sc.line([(gx + j * 1.2, gy), (gx + j * 1.2 + rnd.uniform(-2, 2), gy - rnd.uniform(3, 6))],
                    (70, 128, 36, 160), 0.5)

    # tree on the right, standing in the front meadow
    draw_tree(sc, rnd, 552, 226, 64, 392)

    # greetings in speech bubbles
    bub_font = font("sans-bold", 15)
    bubble_text = []
    for (txt, (bx, by), col, side) in BUBBLES:
        tb = text_box(bub_font, txt)
        tw = tb[2] - tb[0]
        bw, bh = tw + 24, 30
        x0, y0 = bx - bw / 2.0, by - bh / 2.0
        shape = sc.mask_rrect((x0, y0, x0 + bw, y0 + bh), 11)
        tx = bx + side * bw * 0.18
        tail = sc.mask_poly([(tx - 7, y0 + bh - 2), (tx + 5, y0 + bh - 2),
                             (tx - side * 6 + side * 14, y0 + bh + 9)])
        shape = ImageChops.lighter(shape, tail)
        sc.shadow(shape, 1.0, 2.0, 2.0, (40, 60, 40), 0.35)
        sc.fill(shape, col)
        shrink = shape.filter(ImageFilter.MinFilter(2 * SS + 1))
        sc.fill(shrink, sc.vgrad([(0.0, (255, 255, 255)), (1.0, (250, 246, 236))], y0, y0 + bh))
        bubble_text.append((txt, (bx, by), col))

    # falling leaves near the title and the tree
    for (lx, ly, ln, ang, kind) in ((472, 128, 14, 200, "orange"), (450, 170, 12, 300, "green"),
                                    (500, 330, 11, 250, "yellow"), (138, 136, 12, 20, "orange"),
                                    (30, 200, 11, 120, "green"), (604, 356, 12, 160, "rust")):
        draw_leaf(sc, lx, ly, ln, ln * 0.52, ang, kind, shadow=0.25)

    cv.fill(inner, sc.im)
    # inner edge of the frame: a thin gold bead and a soft shadow on the scene
    ring = ImageChops.subtract(inner, cv.mask_poly(outline_points(FRAME + 3.0)))
    cv.fill(ring.filter(ImageFilter.GaussianBlur(1.6 * SS)), (40, 30, 10), 0.35)
    cv.line(inner_pts + [inner_pts[0]], (222, 178, 96, 255), 1.1)

    # the emblem beside the title
    draw_emblem(cv, 142.0, 84.0, 27.0)

    return cv.result(), outer, bubble_text


def spaced_capitals(words):
    """'Welcome to' -> 'W E L C O M E   T O': letters one space apart,
    words three."""
    return "   ".join(" ".join(word.upper()) for word in words.split())


# The greeting line and the tagline may take this much of the window's
# width: the crest of the frame and the room left of the tree.
SKIN_TEXT_WIDTH = 520


def setup_skin(scene=None, welcome="W E L C O M E   T O",
               slogan="Learn a language, one day at a time"):
    """The main window's skin with its greeting line and tagline."""
    img, outer, bubble_text = scene if scene else setup_skin_scene()
    img = img.copy()
    bub_font = font("sans-bold", 15)

    # ---- text
    f_welcome = font("sans", 16)
    s = welcome
    tb = text_box(f_welcome, s)
    if tb[2] - tb[0] > SKIN_TEXT_WIDTH:
        sys.exit("gen_art: greeting %r is %d pixels wide, more than %d" % (s, tb[2] - tb[0], SKIN_TEXT_WIDTH))
    draw_text(img, (int(330 - tb[2] / 2), 38), s, f_welcome, (128, 92, 56))
    f_title = font("script", 74)
    s = "Corvalene"
    tb = text_box(f_title, s)
    xy = (int(332 - tb[2] / 2), 110)
    title = heavy_text_mask(img.size, xy, s, "script", 74, 1.5)
    paste_colour(img, ImageChops.offset(title, 1, 2).filter(ImageFilter.GaussianBlur(1.5)),
                 (255, 255, 255), 0.9)
    paste_colour(img, title, INK)
    f_slogan = font("serif-italic", 17)
    s = slogan
    tb = text_box(f_slogan, s)
    if tb[2] - tb[0] > SKIN_TEXT_WIDTH:
        sys.exit("gen_art: tagline %r is %d pixels wide, more than %d" % (s, tb[2] - tb[0], SKIN_TEXT_WIDTH))
    draw_text(img, (int(332 - tb[2] / 2), 142), s, f_slogan, (112, 82, 54))
    for (txt, (bx, by), col) in bubble_text:
        draw_text(img, centred_origin(bub_font, txt, bx, by), txt, bub_font, col)

    # ---- the cut-out: pure red outside the outline, never inside it
    cover = scale_mask(outer).point(lambda v: 255 if v >= 128 else 0)
    nudge_colours(img, [KEY], cover)
    img.paste(Image.new("RGB", img.size, KEY), (0, 0), ImageChops.invert(cover))
    return img


def tip_skin():
    w, h = 344, 130
    cv = Canvas(w, h, fill=(0, 0, 0))
    rnd = random.Random(seed_of("question dialog"))
    rad = 16.0
    outer = cv.mask_rrect((0, 0, w, h), rad)
    cv.fill(outer, cv.vgrad([(0.0, (132, 88, 48)), (1.0, (86, 54, 26))]))
    cv.fill(cv.mask_rrect((1.5, 1.5, w - 1.5, h - 1.5), rad - 1.5),
            cv.vgrad([(0.0, (116, 76, 40)), (1.0, (78, 48, 22))]))
    cv.d.rounded_rectangle(Canvas.box((0.6, 0.6, w - 0.6, h - 0.6)), radius=(rad - 0.6) * SS,
                           outline=(190, 142, 90, 140), width=SS)
    b = 4.0
    cv.fill(cv.mask_rrect((b, b, w - b, h - b), rad - b), (222, 176, 94))
    b2 = 5.2
    panel = cv.mask_rrect((b2, b2, w - b2, h - b2), rad - b2)
    cv.fill(panel, cv.vgrad([(0.0, (46, 82, 60)), (0.5, (34, 64, 46)), (1.0, (24, 46, 32))],
                            b2, h - b2))
    # soft light behind the emblem, kept clear of the buttons
    for k in range(18):
        rr = 44 - k * 1.9
        cv.ellipse((50 - rr, 56 - rr, 50 + rr, 56 + rr), (120, 190, 120, 7))
    # inner shadow under the top bead
    edge = ImageChops.subtract(panel, ImageChops.offset(panel, 0, int(2 * SS)))
    cv.fill(edge.filter(ImageFilter.GaussianBlur(1.5 * SS)), (0, 0, 0), 0.5)
    # a sprig in the top right corner
    draw_leaf(cv, 314, 22, 15, 7.5, 35, "green", shadow=0.3)
    draw_leaf(cv, 314, 22, 13, 7, 95, "orange", shadow=0.3)
    draw_leaf(cv, 314, 22, 11, 6, 160, "deep", shadow=0.3)
    # question-mark emblem
    qx, qy, qr = 50.0, 56.0, 29.0
    disc = cv.mask_ellipse((qx - qr, qy - qr, qx + qr, qy + qr))
    cv.shadow(disc, 0.8, 1.8, 2.0, (0, 0, 0), 0.55)
    cv.fill(disc, (255, 236, 200))
    d2 = cv.mask_ellipse((qx - qr + 2, qy - qr + 2, qx + qr - 2, qy + qr - 2))
    cv.fill(d2, cv.vgrad([(0.0, (255, 176, 70)), (0.55, ORANGE), (1.0, (214, 86, 0))],
                         qy - qr, qy + qr))
    hl = ImageChops.subtract(
        cv.mask_ellipse((qx - qr * 0.8, qy - qr * 0.9, qx + qr * 0.8, qy + qr * 0.2)),
        cv.mask_ellipse((qx - qr * 0.86, qy - qr * 0.74, qx + qr * 0.86, qy + qr * 0.4)))
    cv.fill(hl, (255, 232, 180), 0.6)
    img = cv.result()
    q = font("sans-bold", 40)
    xy = centred_origin(q, "?", qx, qy)
    text_with_shadow(img, xy, "?", q, (255, 255, 255), (120, 50, 0), dx=1, dy=2, blur=1.0,
                     opacity=0.7)
    cover = scale_mask(outer).point(lambda v: 255 if v >= 128 else 0)
    nudge_colours(img, [KEY], cover)
    img.paste(Image.new("RGB", img.size, KEY), (0, 0), ImageChops.invert(cover))
    return img


# ------------------------------------------------------------- file formats

def bmp_bytes(img):
    """Uncompressed 24-bit BMP, bottom-up, BITMAPINFOHEADER."""
    img = img.convert("RGB")
    w, h = img.size
    stride = (w * 3 + 3) & ~3
    pad = b"\0" * (stride - w * 3)
    raw = img.tobytes("raw", "BGR")
    rows = [raw[y * w * 3:(y + 1) * w * 3] + pad for y in range(h - 1, -1, -1)]
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + pixels


def dib_rows(bits_per_pixel, width, rows):
    """Packs rows (top first) of pixel values into bottom-up DIB rows."""
    stride = ((width * bits_per_pixel + 31) // 32) * 4
    out = []
    for row in reversed(rows):
        acc, nbits, data = 0, 0, bytearray()
        for v in row:
            acc = (acc << bits_per_pixel) | v
            nbits += bits_per_pixel
            if nbits == 8:
                data.append(acc)
                acc, nbits = 0, 0
        if nbits:
            data.append(acc << (8 - nbits))
        data.extend(b"\0" * (stride - len(data)))
        out.append(bytes(data))
    return b"".join(out)


def dib_image(bpp, palette, pixels, mask):
    """Icon or cursor image: header with doubled height, palette, colour
    bits and the AND mask (1 = transparent)."""
    h = len(pixels)
    w = len(pixels[0])
    xor = dib_rows(bpp, w, pixels)
    andm = dib_rows(1, w, mask)
    hdr = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, bpp, 0, len(xor) + len(andm),
                      0, 0, 0, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    return hdr + pal + xor + andm


def ico_bytes(images):
    """images: list of (width, height, colour_count, bpp, dib)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for (w, h, ncol, bpp, dib) in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, ncol % 256, 0, 1, bpp,
                           len(dib), offset + len(body))
        body += dib
    return out + body


def emblem_icon_dib(size):
    """The emblem as a 32-bit icon image.  It is drawn once over black and
    once over white; since every drawing step blends linearly, the two give
    each pixel's coverage and its unblended colour."""
    r = size * 0.4
    cx, cy = size * 0.54, size * 0.44
    pics = []
    for bg in ((0, 0, 0), (255, 255, 255)):
        cv = Canvas(size, size, bg)
        draw_emblem(cv, cx, cy, r, shadow=0)
        pics.append(cv.result().load())
    black, white = pics
    rows, mask = [], []
    for y in range(size - 1, -1, -1):
        row = b""
        mrow = []
        for x in range(size):
            b, w = black[x, y], white[x, y]
            a = max(0, min(255, 255 - round(sum(w[i] - b[i] for i in range(3)) / 3)))
            c = [min(255, round(b[i] * 255 / a)) if a else 0 for i in range(3)]
            row += struct.pack("<BBBB", c[2], c[1], c[0], a)
            mrow.append(1 if a == 0 else 0)
        rows.append(row)
        mask.append(mrow)
    xor = b"".join(rows)
    andm = dib_rows(1, size, mask[::-1])
    hdr = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(andm),
                      0, 0, 0, 0)
    return hdr + xor + andm


def cur_bytes(w, h, hot_x, hot_y, dib):
    return (struct.pack("<HHH", 0, 2, 1) +
            struct.pack("<BBBBHHII", w, h, 2, 0, hot_x, hot_y, len(dib), 22) + dib)


# ------------------------------------------------------------------- icon

VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# letters used in the pixel maps below; '.' is transparent
PIX = {"K": 0, "r": 1, "g": 2, "y": 3, "b": 4, "m": 5, "c": 6, "L": 7,
       "D": 8, "R": 9, "G": 10, "Y": 11, "B": 12, "M": 13, "C": 14, "W": 15}

ICON32 = """
................................
.....KKKKKKKKKKKKKKKKKKKKKK.....
....KWWWWWWWWWWWWWWWWWWWWWDK....
....KWLLLLLLLLLLLLLLLLLLLLDK....
....KWLKKKKKKKKKKKKKKKKKLLDK....
....KWLKbCCbbbbbbbbbbbbWLLDK....
....KWLKbCbbbbbbbbbbbbbWLLDK....
....KWLKbbBBBBBBBBBWBbbWLLDK....
....KWLKbbLLLLLLLLLLLKbWLLDK....
....KWLKbbLDDDDDDDDDLKbWLLDK....
....KWLKbbLDGGGGGWWDLKbWLLDK....
....KWLKbbLDGGGGGWWDLKbWLLDK....
....KWLKbbLDDDDDDDDDLKbWLLDK....
....KWLKbbLLLLLLLLLLLKbWLLDK....
....KWLKWWWWWWWWWWWWWWWWLLDK....
....KWLLLLLLLLLLLLLLLLLLGLDK....
....KLDDDDDDDDDDDDDDDDDDDDDK....
.....KKKKKKKKKKKKKKKKKKKKKK.....
.............KWLDDK.............
..KKKKKKKKKKKKKKKKKKKKKKKKKK....
.KWWWWWWWWWWWWWWWWWWWWWWWWWDK...
.KWLLLLLLLLLLLLLLLLLLLLLLLLDK...
.KWLKKKKKKKKKKLLLLLLLLLLLLLDK...
.KWLDDDDDDDDDDLLLLLLLLLLLLLDK...
.KWLLLLLLLLLLLLLLLLLLLLLLLLDK...
.KWLLLLLLLLLLLLLLLLLLLLLLLLDK...
.KWLGLLLLLLLLLLLLLLLLLLLLLLDK...
.KDDDDDDDDDDDDDDDDDDDDDDDDDDK...
..KKKKKKKKKKKKKKKKKKKKKKKKKK....
................................
................................
................................
"""


def draw_disc_grid(grid, cx, cy, rx, ry, hole):
    """Compact disc on a palette-index grid: outlined, rainbow sheen by angle,
    and a hub with a hole."""
    h = len(grid)
    w = len(grid[0])
    for y in range(h):
        for x in range(w):
            dx = (x + 0.5 - cx) / rx
            dy = (y + 0.5 - cy) / ry
            d = math.hypot(dx, dy)
            if d > 1.0:
                continue
            rpx = d * min(rx, ry)
            edge = d > 1.0 - 1.0 / min(rx, ry)
            if edge:
                grid[y][x] = PIX["K"]
                continue
            if rpx <= hole:
                grid[y][x] = PIX["D"] if rpx > hole - 1.0 else PIX["L"]
                continue
            if rpx <= hole + 1.2:
                grid[y][x] = PIX["W"]
                continue
            ang = (math.degrees(math.atan2(dy, dx)) + 360) % 360
            if 200 <= ang < 240:
                grid[y][x] = PIX["C"]
            elif 240 <= ang < 262:
                grid[y][x] = PIX["M"]
            elif 20 <= ang < 52:
                grid[y][x] = PIX["Y"]
            elif 52 <= ang < 70:
                grid[y][x] = PIX["C"]
            elif ang >= 290 or ang < 20:
                grid[y][x] = PIX["W"]
            else:
                grid[y][x] = PIX["L"]


def parse_grid(art, size):
    rows = [r for r in art.strip("\n").split("\n")]
    assert len(rows) == size, (len(rows), size)
    grid = []
    for r in rows:
        assert len(r) == size, (r, len(r))
        grid.append([None if c == "." else PIX[c] for c in r])
    return grid


ICON16 = """
...KKKKKKKKKKK..
..KWWWWWWWWWWDK.
..KWKKKKKKKKLDK.
..KWKCbbbbbWLDK.
..KWKbGGGWbWLDK.
..KWKbbbbbbWLDK.
..KWLWWWWWWWLDK.
..KLDDDDDDDDDDK.
...KKKKKKKKKKK..
......KWDK.KKK..
.KKKKKKKKKKWCWK.
KWWWWWWWWKWMWWLK
KWLKKKKLLKCWDWYK
KWLLLLLLLKWWWYLK
KWGLLLLLLLKLWLK.
.KKKKKKKKKKKKK..
"""


def icon_grids():
    g32 = parse_grid(ICON32, 32)
    draw_disc_grid(g32, 24.0, 24.5, 6.6, 7.4, 1.6)
    g16 = parse_grid(ICON16, 16)
    return g32, g16


def grid_dib(grid):
    pixels = [[0 if v is None else v for v in row] for row in grid]
    mask = [[1 if v is None else 0 for v in row] for row in grid]
    return dib_image(4, VGA16, pixels, mask)


def rich_icon16():
    """The 16x16 picture in full colour: the 16-colour pixel map with its
    flat greys and blues shaded top to bottom and softer rainbow colours on
    the disc.  Keeps the crisp pixel drawing; only the colours change."""
    grid = parse_grid(ICON16, 16)
    flat = {
        PIX["K"]: (28, 28, 34), PIX["W"]: (250, 250, 252), PIX["D"]: (112, 114, 124),
        PIX["C"]: (150, 218, 252), PIX["G"]: (60, 214, 70),
        PIX["M"]: (212, 170, 246), PIX["Y"]: (250, 232, 140),
    }
    out = []
    for y, row in enumerate(grid):
        line = []
        for x, v in enumerate(row):
            if v is None:
                line.append(None)
            elif v == PIX["L"]:
                t = (y % 10) / 9.0 if y >= 10 else y / 8.0
                line.append(lerp((226, 228, 234), (170, 172, 182), t))
            elif v == PIX["b"]:
                line.append(lerp((44, 96, 206), (14, 34, 120), (y - 3) / 2.0))
            else:
                line.append(flat.get(v, VGA16[v]))
        out.append(line)
    return out


def palette256():
    """6x6x6 colour cube followed by 40 greys: a fixed palette, so the
    256-colour icon does not depend on a quantiser's choices."""
    pal = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    pal += [(int(round(8 + k * 239 / 39.0)),) * 3 for k in range(40)]
    return pal


def nearest(pal, c):
    best, bi = None, 0
    for i, p in enumerate(pal):
        d = (p[0] - c[0]) ** 2 * 3 + (p[1] - c[1]) ** 2 * 4 + (p[2] - c[2]) ** 2 * 2
        if best is None or d < best:
            best, bi = d, i
    return bi


def icon256():
    pic = rich_icon16()
    pal = palette256()
    pixels = [[0 if c is None else nearest(pal, c) for c in row] for row in pic]
    mask = [[1 if c is None else 0 for c in row] for row in pic]
    return dib_image(8, pal, pixels, mask)


# ----------------------------------------------------------------- cursor

# X black, o white, . transparent.  The tip of the index finger is the hot
# spot, at (5, 0).
HAND = """
.....XX.........................
....XooX........................
....XooX........................
....XooX........................
....XooX........................
....XooXXX......................
....XooXooXXX...................
....XooXooXooXX.................
....XooXooXooXoX................
.XX.XooXooXooXooX...............
XooXXooooooooXooX...............
XoooXoooooooooooX...............
.XooXoooooooooooX...............
..XoXoooooooooooX...............
..XoooooooooooooX...............
...XooooooooooooX...............
...XoooooooooooX................
....XooooooooooX................
....XoooooooooX.................
.....XooooooooX.................
.....XooooooooX.................
.....XXXXXXXXXX.................
................................
................................
................................
................................
................................
................................
................................
................................
................................
................................
"""
HAND_HOTSPOT = (5, 0)


def cursor():
    rows = HAND.strip("\n").split("\n")
    assert len(rows) == 32 and all(len(r) == 32 for r in rows)
    # monochrome cursor: AND 0 / XOR 0 is black, AND 0 / XOR 1 is white,
    # AND 1 / XOR 0 leaves the screen as it is
    xor = [[1 if c == "o" else 0 for c in r] for r in rows]
    andm = [[1 if c == "." else 0 for c in r] for r in rows]
    dib = dib_image(1, [(0, 0, 0), (255, 255, 255)], xor, andm)
    return cur_bytes(32, 32, HAND_HOTSPOT[0], HAND_HOTSPOT[1], dib)


# ------------------------------------------------------------------- main

def write(rel, data):
    path = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# The pictures' words in the other languages the setup speaks: the four
# plank labels, the answers on the glossy buttons, the skin's greeting and
# tagline, and the banner's tagline (the same words as the skin's).
LANGUAGES = {
    "de": dict(install="Installieren", repair="Reparieren", uninstall="Entfernen", close="Schließen",
               yes="Ja", no="Nein", welcome="Willkommen bei",
               slogan="Lernen Sie eine Sprache, Tag für Tag"),
    "fr": dict(install="Installer", repair="Réparer", uninstall="Désinstaller", close="Fermer",
               yes="Oui", no="Non", welcome="Bienvenue dans",
               slogan="Apprenez une langue, un jour à la fois"),
    "es": dict(install="Instalar", repair="Reparar", uninstall="Desinstalar", close="Cerrar",
               yes="Sí", no="No", welcome="Bienvenido a",
               slogan="Aprenda un idioma, día a día"),
    "it": dict(install="Installa", repair="Ripara", uninstall="Disinstalla", close="Chiudi",
               yes="Sì", no="No", welcome="Benvenuto in",
               slogan="Impari una lingua, un giorno alla volta"),
    "ru": dict(install="Установить", repair="Исправить", uninstall="Удалить", close="Закрыть",
               yes="Да", no="Нет", welcome="Добро пожаловать в",
               slogan="Изучайте язык день за днём"),
}


def main():
    scene = setup_skin_scene()
    setup = setup_skin(scene)
    tip = tip_skin()
    write("skins/setup.bmp", bmp_bytes(setup))
    write("skins/image/tipdia.bmp", bmp_bytes(tip))

    def under(skin, x, y, w, h):
        return skin.crop((x, y, x + w, y + h))

    # wooden planks: where they sit on the main window
    planks = [
        # file, label, colour, leaf, size, position, lower plank
        ("repair_hot.bmp", "Repair", (64, 99, 29), "orange", (83, 33), (93, 414), False),
        ("repair.bmp", "Repair", (0, 0, 0), "green", (83, 33), (93, 414), False),
        ("uninstall_hot.bmp", "Uninstall", (255, 132, 0), "orange", (80, 33), (173, 414), False),
        ("uninstall.bmp", "Uninstall", (0, 0, 0), "green", (78, 33), (173, 414), False),
        ("install_hot.bmp", "Install", (255, 102, 0), "orange", (80, 32), (14, 414), False),
        ("install.bmp", "Install", (0, 0, 0), "green", (80, 32), (14, 414), False),
        ("close_hot.bmp", "Close", (65, 101, 42), "orange", (84, 24), (539, 446), True),
        ("close.bmp", "Close", (0, 0, 0), "green", (84, 24), (539, 446), True),
    ]
    for (name, label, colour, leaf, size, pos, lower) in planks:
        bg = under(setup, pos[0], pos[1], size[0], size[1])
        # hot and resting faces of one button share the same boards
        img = plank_face(bg, label, colour, leaf, seed_of(label), lower)
        write("art/" + name, bmp_bytes(img))
    for code, words in LANGUAGES.items():
        for (name, label, colour, leaf, size, pos, lower) in planks:
            label = words[name.split("_")[0].split(".")[0]]
            px = plank_label_px(label, size[0], lower)
            if px is None:
                sys.exit("gen_art: %s label %r does not fit its %d-pixel plank" % (code, label, size[0]))
            bg = under(setup, pos[0], pos[1], size[0], size[1])
            img = plank_face(bg, label, colour, leaf, seed_of(label), lower, px)
            write("art/%s/%s" % (code, name), bmp_bytes(img))

    # confirmation buttons on the question dialog
    confirm = [
        ("confirm_no_red.bmp", "No", "red", (160, 94)),
        ("confirm_no_green.bmp", "No", "green", (160, 94)),
        ("confirm_yes_red.bmp", "Yes", "red", (98, 94)),
        ("confirm_yes_green.bmp", "Yes", "green", (98, 94)),
    ]
    for (name, label, colour, pos) in confirm:
        img = glossy_face(under(tip, pos[0], pos[1], 53, 22), label, colour, "grey", [KEY])
        write("art/" + name, bmp_bytes(img))
        for code, words in LANGUAGES.items():
            img = glossy_face(under(tip, pos[0], pos[1], 53, 22), words[label.lower()], colour, "grey", [KEY])
            write("art/%s/%s" % (code, name), bmp_bytes(img))

    # buttons of the result dialog, which sit on the picture frame and are
    # keyed on the system's button face colour
    frame = picture_frame()
    for (name, label, colour, size, pos) in [
            ("yes_green.bmp", "Yes", "green", (54, 24), (132, 94)),
            ("yes_red.bmp", "Yes", "red", (54, 24), (132, 94)),
            ("no_green.bmp", "No", "green", (55, 23), (218, 94)),
            ("no_red.bmp", "No", "red", (55, 23), (218, 94))]:
        img = glossy_face(under(frame, pos[0], pos[1], size[0], size[1]), label, colour,
                          "light", [KEY] + list(DIALOG_GREYS))
        write("art/" + name, bmp_bytes(img))
        for code, words in LANGUAGES.items():
            img = glossy_face(under(frame, pos[0], pos[1], size[0], size[1]), words[label.lower()], colour,
                              "light", [KEY] + list(DIALOG_GREYS))
            write("art/%s/%s" % (code, name), bmp_bytes(img))

    write("art/banner.bmp", bmp_bytes(banner()))
    for code, words in LANGUAGES.items():
        write("skins/setup_%s.bmp" % code,
              bmp_bytes(setup_skin(scene, spaced_capitals(words["welcome"]), words["slogan"])))
        write("art/%s/banner.bmp" % code, bmp_bytes(banner(words["slogan"])))
    write("art/frame.bmp", bmp_bytes(frame))

    g32, g16 = icon_grids()
    write("art/kyinstall.ico", ico_bytes([(32, 32, 16, 4, grid_dib(g32)),
                                          (16, 16, 16, 4, grid_dib(g16))]))
    write("art/kyinstall256.ico", ico_bytes([(16, 16, 0, 8, icon256())]))
    write("art/hand.cur", cursor())
    write("art/corvalene.ico", ico_bytes([(n, n, 0, 32, emblem_icon_dib(n)) for n in (48, 32, 16)]))


if __name__ == "__main__":
    args = sys.argv[1:]
    if args[:1] == ["--out"] and len(args) == 2:
        OUT = os.path.abspath(args[1])
    elif args:
        sys.exit("usage: gen_art.py [--out DIR]")
    main()
