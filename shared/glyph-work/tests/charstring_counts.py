#!/usr/bin/python3
"""Prints, for each glyph of a CFF or CFF2 font, the operands and operators its charstring runs with
its subroutine calls followed, as fontTools' own decompiler runs them: one line "glyph count" each.

    charstring_counts.py FONT INDEX FIRST COUNT

Hint mask bytes count as the measure counts them, one each. Glyphs that end in an accented
character's operator are left out: fontTools does not run their parts.
"""

import sys

from fontTools.misc.psCharStrings import SimpleT2Decompiler
from fontTools.ttLib import TTFont


class Counting(SimpleT2Decompiler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.count = 0
        self.accented = False

    def execute(self, charString):
        # Counts each token of every program run, subroutines among them.
        charString.decompile()
        for token in charString.program:
            self.count += 1
            if isinstance(token, bytes):
                self.count += len(token) - 1
        return super().execute(charString)

    def op_endchar(self, index):
        if len(self.operandStack) >= 4:
            self.accented = True
        return super().op_endchar(index)


def main(path, index, first, count):
    font = TTFont(path, fontNumber=index, lazy=True)
    tag = "CFF " if "CFF " in font else "CFF2"
    cff = font[tag].cff
    top = cff.topDictIndex[0]
    strings = top.CharStrings
    order = font.getGlyphOrder()
    for gid in range(first, min(first + count, len(order))):
        cs, _ = strings.getItemAndSelector(order[gid])
        private = cs.private
        subrs = getattr(private, "Subrs", [])
        d = Counting(subrs, cff.GlobalSubrs, private=private)
        d.execute(cs)
        if not d.accented:
            print(gid, d.count)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
