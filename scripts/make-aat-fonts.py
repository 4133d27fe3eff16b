#!/usr/bin/env python3
"""Converts Debian's fonts into AAT fonts whose 'morx' is what shapes them.

    make-aat-fonts.py FONT_OUT_DIR [--fontforge PATH] [--jobs N] [SOURCE_FONT...]

Each source font (by default the set below, those of it that are installed)
is converted by FontForge with flags ('apple', 'opentype'), which writes
its substitutions as a 'morx' table (non-contextual, contextual and
ligature subtables) and a 'feat' table. Then GSUB, GPOS, GDEF, 'kern' and
'kerx' are dropped, every other table is kept byte for byte, so that
HarfBuzz shapes the font through its 'morx' alone and positions with
advance widths only.

FONT_OUT_DIR/NAME.ttf is the converted font, NAME being the source file's
name without its extension; FONT_OUT_DIR/NAME.ttf.stamp holds the SHA-256
of the source file and of this recipe. A font whose stamp matches is not
converted again. One line per font goes to standard output, tab-separated:

    made|cached  CONVERTED_PATH  SOURCE_PATH

Only Python's standard library is needed, and FontForge. Exit status: 0,
1 if a conversion failed or a named source font is missing, 2 on a usage
error.
"""
import argparse
import concurrent.futures
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile

# The fonts the tests and benchmarks shape: Latin, Greek, Cyrillic and
# Arabic, from fonts-linuxlibertine, fonts-freefont-ttf, fonts-dejavu-core
# and fonts-kacst.
DEFAULT_SOURCES = [
    "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf",
    "/usr/share/fonts/opentype/linux-libertine/LinBiolinum_R.otf",
    "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSerifBold.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/kacst/KacstBook.ttf",
    "/usr/share/fonts/truetype/kacst/KacstOffice.ttf",
]

DROPPED = {b"GSUB", b"GPOS", b"GDEF", b"kern", b"kerx"}

# Changing what a conversion does changes this, which makes every cached
# font stale.
RECIPE = "fontforge generate flags=('apple','opentype'); drop GSUB GPOS GDEF kern kerx; v1"

CONVERT = """\
import fontforge, sys
font = fontforge.open(sys.argv[1])
font.generate(sys.argv[2], flags=('apple', 'opentype'))
"""


def file_sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def without_tables(data, dropped):
    """The sfnt `data` rebuilt without the tables named in `dropped`; the
    others keep their bytes, with the directory, table checksums and the
    head checksum adjustment written anew."""
    version, num_tables = struct.unpack(">IH", data[:6])
    tables = []
    for k in range(num_tables):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * k:28 + 16 * k])
        if tag not in dropped:
            tables.append((tag, data[offset:offset + length]))
    tables.sort()
    n = len(tables)
    entry_selector = max(n.bit_length() - 1, 0)
    search_range = 16 << entry_selector
    header = struct.pack(">IHHHH", version, n, search_range, entry_selector, n * 16 - search_range)
    offset = 12 + 16 * n
    directory, body, head_at = b"", b"", None
    for tag, table in tables:
        if tag == b"head":
            table = table[:8] + b"\0\0\0\0" + table[12:]
            head_at = offset + 8
        directory += struct.pack(">4sIII", tag, checksum(table), offset, len(table))
        padded = table + b"\0" * (-len(table) % 4)
        body += padded
        offset += len(padded)
    out = bytearray(header + directory + body)
    if head_at is not None:
        out[head_at:head_at + 4] = struct.pack(">I", (0xB1B0AFBA - checksum(bytes(out))) & 0xFFFFFFFF)
    return bytes(out)


def convert(fontforge, source, out_dir):
    """Returns (state, converted path, source path, error or None)."""
    name = os.path.splitext(os.path.basename(source))[0] + ".ttf"
    target = os.path.join(out_dir, name)
    stamp = target + ".stamp"
    key = "%s %s\n" % (file_sha256(source), hashlib.sha256(RECIPE.encode()).hexdigest())
    try:
        with open(stamp) as f:
            if f.read() == key and os.path.exists(target):
                return "cached", target, source, None
    except OSError:
        pass
    with tempfile.TemporaryDirectory(dir=out_dir) as work:
        generated = os.path.join(work, name)
        done = subprocess.run([fontforge, "-lang=py", "-c", CONVERT, source, generated],
                              capture_output=True, text=True, timeout=600)
        if done.returncode != 0 or not os.path.exists(generated):
            return "failed", target, source, done.stderr.strip().splitlines()[-1:] or ["exit %d" % done.returncode]
        with open(generated, "rb") as f:
            data = f.read()
        if b"morx" not in [data[12 + 16 * k:16 + 16 * k] for k in range(struct.unpack(">H", data[4:6])[0])]:
            return "failed", target, source, ["FontForge wrote no 'morx'"]
        partial = os.path.join(work, name + ".cut")
        with open(partial, "wb") as f:
            f.write(without_tables(data, DROPPED))
        os.replace(partial, target)  # atomic: a reader never sees half a font
        with open(os.path.join(work, "stamp"), "w") as f:
            f.write(key)
        os.replace(os.path.join(work, "stamp"), stamp)
    return "made", target, source, None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out_dir", metavar="FONT_OUT_DIR")
    parser.add_argument("sources", metavar="SOURCE_FONT", nargs="*")
    parser.add_argument("--fontforge", default=shutil.which("fontforge") or "fontforge")
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args(argv)
    named = bool(args.sources)
    sources = args.sources or [s for s in DEFAULT_SOURCES if os.path.exists(s)]
    status = 0
    for missing in [s for s in args.sources if not os.path.exists(s)]:
        print("make-aat-fonts.py: %s: no such file" % missing, file=sys.stderr)
        status = 1
    if not named:
        for missing in [s for s in DEFAULT_SOURCES if not os.path.exists(s)]:
            print("make-aat-fonts.py: %s is not installed, skipped" % missing, file=sys.stderr)
    sources = [s for s in sources if os.path.exists(s)]
    os.makedirs(args.out_dir, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(args.jobs, 1)) as pool:
        results = list(pool.map(lambda s: convert(args.fontforge, s, args.out_dir), sources))
    for state, target, source, error in results:
        if error:
            print("make-aat-fonts.py: %s: %s" % (source, " ".join(error)), file=sys.stderr)
            status = 1
        else:
            print("%s\t%s\t%s" % (state, target, source))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
