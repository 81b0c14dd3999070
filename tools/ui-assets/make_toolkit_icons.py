#!/usr/bin/python3
"""Writes the UI framework's small icon face, toolkit-icons.ttf: five outline glyphs at private-use
code points, 1,024 units per em, built with Debian's python3-fonttools (4.38).

    tools/ui-assets/make_toolkit_icons.py OUTPUT.ttf

The output is byte for byte the same on every run (fixed timestamps, fixed table order), so the
committed file and its SHA-256 in shared/ui-contract/data/fonts/SOURCES.md can be checked by
running this again (tools/ui-assets/check does).
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPEM = 1024
ASCENT = 900
DESCENT = -124
ADVANCE = 1024
# 2020-01-01 in seconds since 1904-01-01, the epoch of the "head" table.
STAMP = 3660681600


def polygon(points):
    pen = TTGlyphPen(None)
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()
    return pen


def polygons(*shapes):
    pen = TTGlyphPen(None)
    for points in shapes:
        pen.moveTo(points[0])
        for p in points[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen


def notdef():
    # A hollow box: outer contour clockwise, inner counter-clockwise.
    return polygons([(128, 0), (128, 768), (896, 768), (896, 0)],
                    [(192, 64), (832, 64), (832, 704), (192, 704)])


def check():
    return polygon([(150, 420), (230, 500), (420, 310), (800, 690), (880, 610), (420, 150)])


def cross():
    return polygon([(212, 150), (150, 212), (450, 512), (150, 812), (212, 874), (512, 574),
                    (812, 874), (874, 812), (574, 512), (874, 212), (812, 150), (512, 450)])


def chevron_up():
    return polygon([(180, 280), (100, 360), (512, 772), (924, 360), (844, 280), (512, 612)])


def chevron_down():
    return polygon([(512, 252), (100, 664), (180, 744), (512, 412), (844, 744), (924, 664)])


def mark():
    # The suite's mark: a diamond with a square window.
    return polygons([(512, 0), (0, 416), (512, 832), (1024, 416)],
                    [(512, 256), (768, 416), (512, 576), (256, 416)])


GLYPHS = [
    (".notdef", None, notdef),
    ("check", 0xE618, check),
    ("cross", 0xE61F, cross),
    ("chevron-up", 0xE624, chevron_up),
    ("chevron-down", 0xE625, chevron_down),
    ("mark", 0xF8FF, mark),
]


def build(path):
    names = [g[0] for g in GLYPHS]
    fb = FontBuilder(UPEM, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({code: name for name, code, _ in GLYPHS if code is not None})
    fb.setupGlyf({name: make().glyph() for name, _, make in GLYPHS})
    fb.setupHorizontalMetrics({name: (ADVANCE, 0) for name in names})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({"familyName": "Toolkit Icons", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT, usWinDescent=-DESCENT)
    fb.setupPost()
    fb.font["head"].created = STAMP
    fb.font["head"].modified = STAMP
    fb.save(path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build(sys.argv[1])
