#!/usr/bin/python3
"""Size of the setup program: its sections, the share of its bitmaps, where
its code and data come from (from the linker map of an identical link), and
the whole distribution folder.

    size_report.py <KyInstall.exe> <linker map> <dist folder> [<exe the map is of>]
"""
import os
import re
import sys
from collections import Counter

import pefile

BOUND = 96 * 1024
RT_NAMES = {1: "cursor", 2: "bitmap", 3: "icon", 5: "dialog", 6: "string", 12: "cursor group",
            14: "icon group", 16: "version", 24: "manifest"}


def kib(n):
    return "%8.1f KiB" % (n / 1024.0)


def resource_bytes(pe):
    """Bytes of resource data by type."""
    by_type = Counter()
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return by_type
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        name = RT_NAMES.get(t.id, str(t.name or t.id))
        for n in t.directory.entries:
            for lang in n.directory.entries:
                by_type[name] += lang.data.struct.Size
    return by_type


def map_contributions(path):
    """Bytes per (output section, archive, member) from a GNU ld map."""
    sizes = Counter()
    pending = None
    head = re.compile(r"^ (\.[\w$.]+)\s*$")
    entry = re.compile(r"^ (\.[\w$.]+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
    with open(path, errors="replace") as f:
        for line in f:
            m = head.match(line)
            if m:
                pending = m.group(1)
                continue
            m = entry.match(line)
            if not m:
                pending = None
                continue
            name = m.group(1) or pending
            pending = None
            if not name:
                continue
            size = int(m.group(3), 16)
            section = re.sub(r"\$.*", "", name)
            for top in (".text", ".rdata", ".eh_frame", ".data", ".bss", ".gcc_except_table"):
                if section.startswith(top):
                    section = top
                    break
            else:
                continue
            src = m.group(4).strip()
            mm = re.match(r"(.*)\((.*)\)$", src)
            lib, member = (os.path.basename(mm.group(1)), mm.group(2)) if mm else (os.path.basename(src), "")
            sizes[(section, lib, member)] += size
    return sizes


def main():
    exe, mapfile, dist = sys.argv[1], sys.argv[2], sys.argv[3]
    map_exe = sys.argv[4] if len(sys.argv) > 4 else None
    pe = pefile.PE(exe, fast_load=False)
    file_size = os.path.getsize(exe)

    print("Size of %s: %d bytes (%s)" % (os.path.basename(exe), file_size, kib(file_size).strip()))
    print("  %-10s %12s %12s" % ("section", "in memory", "in the file"))
    rsrc_size = 0
    other = 0
    for s in pe.sections:
        name = s.Name.rstrip(b"\0").decode(errors="replace")
        print("  %-10s %12d %12d" % (name, s.Misc_VirtualSize, s.SizeOfRawData))
        if name == ".rsrc":
            rsrc_size = s.Misc_VirtualSize
        else:
            other += s.Misc_VirtualSize
    res = resource_bytes(pe)
    bitmaps = res.get("bitmap", 0)
    print("  resources by type: " + ", ".join("%s %d" % (k, v) for k, v in res.most_common()))
    print("  %-52s %s" % ("bitmaps (%.0f %% of the file)" % (100.0 * bitmaps / file_size), kib(bitmaps)))
    print("  %-52s %s" % ("code and data: every section but .rsrc", kib(other)))
    print("  %-52s %s" % ("resources without bitmaps", kib(rsrc_size - bitmaps)))
    in_memory = other + rsrc_size - bitmaps
    on_disk = file_size - bitmaps
    print("  %-52s %s" % ("code and data without bitmaps, in memory", kib(in_memory)))
    print("  %-52s %s   target <= 96 KiB: %s" % ("the file without its bitmaps (headers, padding too)", kib(on_disk),
                                                 "met" if max(in_memory, on_disk) <= BOUND else "NOT met"))

    if os.path.exists(mapfile):
        same = map_exe and os.path.exists(map_exe) and os.path.getsize(map_exe) == file_size
        print("\n  Where the code and data come from (linker map of the same link%s)" %
              ("" if same else "; NOTE: its file size differs from the program's"))
        sizes = map_contributions(mapfile)
        per_lib = Counter()
        per_member = Counter()
        for (section, lib, member), n in sizes.items():
            if section == ".bss":
                continue
            per_lib[lib] += n
            per_member[(lib, member)] += n
        total = sum(per_lib.values())
        print("  %-52s %s" % ("all input code, data and unwind tables", kib(total)))
        for lib, n in per_lib.most_common(10):
            print("    %-50s %s" % (lib, kib(n)))
        print("  largest members (code + read-only data + unwind tables):")
        for (lib, member), n in per_member.most_common(14):
            print("    %-50s %s" % (("%s(%s)" % (lib, member)) if member else lib, kib(n)))

    total = 0
    count = 0
    for base, _, files in os.walk(dist):
        for f in files:
            total += os.path.getsize(os.path.join(base, f))
            count += 1
    print("\n  %-52s %s  (%d bytes, %d files)" % ("whole distribution folder", kib(total), total, count))
    for base, _, files in sorted(os.walk(dist)):
        for f in sorted(files):
            p = os.path.join(base, f)
            print("    %-50s %10d" % (os.path.relpath(p, dist), os.path.getsize(p)))


if __name__ == "__main__":
    main()
