#!/usr/bin/python3
"""Reads the resources of the built KyInstall.exe back with pefile, a reader
independent of the program's own resource code, and checks the catalogue:
bitmaps, icon, cursor, dialogs, version block and manifest.

usage: check_resources.py KyInstall.exe
"""
import struct
import sys

import pefile

RT_CURSOR, RT_BITMAP, RT_ICON, RT_DIALOG = 1, 2, 3, 5
RT_GROUP_CURSOR, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 12, 14, 16, 24
ZH_CN, EN_US = 2052, 1033

# id: (width, height)
BITMAPS = {
    135: (83, 33), 136: (83, 33), 137: (80, 33), 138: (78, 33), 139: (80, 32), 140: (80, 32),
    151: (84, 24), 150: (84, 24), 154: (53, 22), 155: (53, 22), 156: (53, 22), 157: (53, 22),
    160: (54, 24), 161: (54, 24), 162: (55, 23), 163: (55, 23), 158: (492, 60), 164: (335, 150),
}
FACES = [135, 136, 137, 138, 139, 140, 150, 151, 154, 155, 156, 157, 160, 161, 162, 163]
BUTTON_GREYS = {(192, 192, 192), (212, 208, 200), (236, 233, 216)}

# Calls that came with the DLL-search update (and SetSearchPathMode, which
# older systems lack as well).
NEWER_SEARCH_CALLS = {"SetDefaultDllDirectories", "AddDllDirectory", "RemoveDllDirectory", "SetSearchPathMode"}

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def resources(pe):
    """{(type, id, lang): bytes}"""
    out = {}
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for r in t.directory.entries:
            for lang in r.directory.entries:
                d = lang.data.struct
                out[(t.id, r.id, lang.id)] = pe.get_data(d.OffsetToData, d.Size)
    return out


def pixels(dib):
    """Header fields and the RGB pixels of a 24-bit DIB, top-down."""
    (size, w, h, planes, bits, comp) = struct.unpack_from("<IiiHHI", dib, 0)
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(abs(h)):
        off = size + stride * y
        rows.append([(dib[off + 3 * x + 2], dib[off + 3 * x + 1], dib[off + 3 * x]) for x in range(w)])
    return w, h, bits, comp, rows


# The other languages' pictures: each English picture's number plus 1000
# times the language's place, catalogued under that language.
LANGUAGES = {1: ("de", 0x0407), 2: ("fr", 0x040C), 3: ("es", 0x0C0A), 4: ("it", 0x0410), 5: ("ru", 0x0419)}
LANGUAGE_PICTURES = FACES + [158]
# Where a face's word may lie: (left, top, right, bottom) inside the face,
# from its width w and height h. Planks: between their rounded ends (on
# the lower plank, Close, left of the knob) and inside the wood; glossy
# buttons: inside the frame.
PLANKS_UPPER = {135, 136, 137, 138, 139, 140}
PLANKS_LOWER = {150, 151}
# The faces whose word is drawn in one solid colour that nothing else on
# them uses: the resting planks (black) and the glossy buttons (white).
WORD_COLOUR = {136: (0, 0, 0), 138: (0, 0, 0), 140: (0, 0, 0), 150: (0, 0, 0),
               154: (255, 255, 255), 155: (255, 255, 255), 156: (255, 255, 255), 157: (255, 255, 255),
               160: (255, 255, 255), 161: (255, 255, 255), 162: (255, 255, 255), 163: (255, 255, 255)}


def word_room(bid, w, h):
    if bid in PLANKS_UPPER:
        return 4, 7, w - 11, h - 4
    if bid in PLANKS_LOWER:
        return 4, 6, w - 16, h - 4
    return 3, 3, w - 4, h - 4


def check_word_fits(bid, rows, what):
    """The word's solid pixels lie inside the face's room for it."""
    colour = WORD_COLOUR.get(bid)
    if colour is None:
        return
    # the rows come as stored, bottom row first
    pts = [(x, y) for y, row in enumerate(reversed(rows)) for x, p in enumerate(row) if p == colour]
    check(len(pts) >= 8, f"{what}: its word is drawn ({len(pts)} solid pixels)")
    if not pts:
        return
    h, w = len(rows), len(rows[0])
    left, top, right, bottom = word_room(bid, w, h)
    x0, y0 = min(p[0] for p in pts), min(p[1] for p in pts)
    x1, y1 = max(p[0] for p in pts), max(p[1] for p in pts)
    check(left <= x0 and x1 <= right and top <= y0 and y1 <= bottom,
          f"{what}: its word covers x {x0}..{x1}, y {y0}..{y1}, outside x {left}..{right}, y {top}..{bottom}")


def check_language_pictures(res):
    for bid in FACES:
        dib = res.get((RT_BITMAP, bid, ZH_CN))
        if dib:
            check_word_fits(bid, pixels(dib)[4], f"face {bid}")
    for place, (code, lang) in LANGUAGES.items():
        for bid in LANGUAGE_PICTURES:
            rid = bid + 1000 * place
            what = f"{code} picture {rid}"
            dib = res.get((RT_BITMAP, rid, lang))
            check(dib is not None, f"{what} under language {lang}")
            if dib is None:
                continue
            bw, bh, bits, comp, rows = pixels(dib)
            check((bw, bh) == BITMAPS[bid], f"{what} is {bw}x{bh}, as {bid}")
            check(bits == 24 and comp == 0, f"{what} is uncompressed 24 bits")
            if bid == 158:
                continue
            colours = {p for row in rows for p in row}
            check((255, 0, 0) not in colours, f"{what} holds pure red")
            if 160 <= bid <= 163:
                check(not (colours & BUTTON_GREYS), f"{what} holds a button-face grey")
            check_word_fits(bid, rows, what)


def main(path):
    pe = pefile.PE(path)
    res = resources(pe)

    # A 32-bit GUI program that needs nothing but the system's own DLLs.
    check(pe.FILE_HEADER.Machine == 0x14C, "machine i386")
    check(pe.OPTIONAL_HEADER.Magic == 0x10B, "PE32")
    check(pe.OPTIONAL_HEADER.Subsystem == 2, "Windows GUI subsystem")
    # Bound when the program is loaded: only the kernel and the C runtime,
    # which pull in no other library. Everything else is bound at its first
    # call, after the program has restricted the library search, so nothing
    # beside the program is loaded under a system library's name.
    imports = {e.dll.decode().lower() for e in pe.DIRECTORY_ENTRY_IMPORT}
    check(imports == {"kernel32.dll", "msvcrt.dll"}, f"bound at load time: {sorted(imports)}")
    # Windows 7 without the DLL-search update lacks the newer search calls,
    # and its loader refuses a program that names one in its import table:
    # they are looked up at run time.
    bound = {i.name.decode() for e in pe.DIRECTORY_ENTRY_IMPORT for i in e.imports if i.name}
    check("LoadLibraryExA" in bound, "the kernel's imports are read (LoadLibraryExA among them)")
    newer = bound & NEWER_SEARCH_CALLS
    check(not newer, f"newer DLL-search calls bound at load time: {sorted(newer)}")

    for bid, (w, h) in BITMAPS.items():
        dib = res.get((RT_BITMAP, bid, ZH_CN))
        check(dib is not None, f"bitmap {bid} under language {ZH_CN}")
        if dib is None:
            continue
        bw, bh, bits, comp, rows = pixels(dib)
        check((bw, bh) == (w, h), f"bitmap {bid} is {bw}x{bh}, not {w}x{h}")
        check(bh > 0, f"bitmap {bid} is stored bottom-up")
        check(bits == 24 and comp == 0, f"bitmap {bid} is uncompressed 24 bits ({bits}, {comp})")
        if bid in FACES:
            colours = {p for row in rows for p in row}
            check((255, 0, 0) not in colours, f"face {bid} holds pure red")
            if 160 <= bid <= 163:
                check(not (colours & BUTTON_GREYS), f"face {bid} holds a button-face grey")

    check_language_pictures(res)

    group = res.get((RT_GROUP_ICON, 128, ZH_CN))
    check(group is not None, "icon group 128")
    if group:
        _, _, count = struct.unpack_from("<HHH", group, 0)
        entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i) for i in range(count)]
        sizes = sorted((e[0], e[1], e[2], e[5]) for e in entries)
        check(sizes == [(16, 16, 16, 4), (32, 32, 16, 4)], f"icon 128 images {sizes}")

    cursor = res.get((RT_GROUP_CURSOR, 141, ZH_CN))
    check(cursor is not None, "cursor group 141")
    if cursor:
        _, _, count = struct.unpack_from("<HHH", cursor, 0)
        check(count == 1, "cursor 141 holds one image")
        w, h2, planes, bits, _, cid = struct.unpack_from("<HHHHIH", cursor, 6)
        check((w, h2 // 2, bits) == (32, 32, 1), f"cursor 141 is 32x32 monochrome ({w}, {h2}, {bits})")
        image = next((v for (t, i, _), v in res.items() if t == RT_CURSOR and i == cid), None)
        check(image is not None and struct.unpack_from("<HH", image, 0) == (5, 0), "cursor hot spot (5, 0)")

    for did in (102, 129, 134, 159):
        check(any(t == RT_DIALOG and i == did for (t, i, _) in res), f"dialog {did}")
    check((RT_DIALOG, 102, EN_US) in res, "dialog 102 in English (US)")

    # The version block, through pefile's own parser.
    check((RT_VERSION, 1, EN_US) in res, "version block 1 in English (US)")
    fixed = pe.VS_FIXEDFILEINFO[0]
    check((fixed.FileVersionMS, fixed.FileVersionLS) == (0x00010000, 0x00000001), "FILEVERSION 1.0.0.1")
    check((fixed.ProductVersionMS, fixed.ProductVersionLS) == (0x00010000, 0x00000001), "PRODUCTVERSION 1.0.0.1")
    check(fixed.FileFlagsMask == 0x3F and fixed.FileFlags == 0, "FILEFLAGSMASK 0x3F, FILEFLAGS 0")
    check(fixed.FileOS == 4 and fixed.FileType == 1 and fixed.FileSubtype == 0, "FILEOS, FILETYPE, FILESUBTYPE")
    strings = {}
    translations = []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                check(table.LangID == b"040904b0", f"string block {table.LangID}")
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        if info.Key == b"VarFileInfo":
            translations = [v for var in info.Var for v in var.entry.values()]
    expected = {
        "Comments": "", "CompanyName": "", "FileDescription": "KyInstall MFC Application",
        "FileVersion": "1, 0, 0, 1", "InternalName": "KyInstall", "LegalTrademarks": "",
        "OriginalFilename": "KyInstall.EXE", "PrivateBuild": "", "ProductName": "KyInstall Application",
        "ProductVersion": "1, 0, 0, 1", "SpecialBuild": "",
    }
    for key, value in expected.items():
        check(strings.get(key) == value, f"version string {key} = {strings.get(key)!r}, not {value!r}")
    check(any(t.startswith("0x0409 0x04b0") for t in translations), f"Translation {translations}")

    manifest = res.get((RT_MANIFEST, 1, EN_US), b"").decode("utf-8", "replace")
    check('level="requireAdministrator"' in manifest, "manifest asks for administrator")
    check("supportedOS" in manifest, "manifest names the supported Windows versions")
    check("Microsoft.Windows.Common-Controls" not in manifest, "manifest keeps the classic controls")

    for f in failures:
        print("FAIL:", f)
    print(f"{len(BITMAPS)} bitmaps, {len(LANGUAGES) * len(LANGUAGE_PICTURES)} in other languages, icon, cursor, dialogs, version block and manifest checked: "
          f"{'all as expected' if not failures else str(len(failures)) + ' problems'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
