#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Copies a face for the page, under the family name the program asks for.

    font-family.py SOURCE DESTINATION

Qt's own font database, unlike fontconfig, names a face by its typographic family, which for
the condensed face is plain "DejaVu Sans": the page's copy keeps only the family name that
fontconfig and Windows go by, so that the program finds "DejaVu Sans Condensed" in the page
too. A face without a typographic family is copied as it is.
"""

import shutil
import sys

from fontTools.ttLib import TTFont

source, destination = sys.argv[1:]
# The face's own time stamp, not this build's: the same sources give the same bytes.
font = TTFont(source, recalcTimestamp=False)
# 16 and 17: the typographic family and subfamily.
names = [n for n in font['name'].names if n.nameID not in (16, 17)]
if len(names) == len(font['name'].names):
    shutil.copyfile(source, destination)
else:
    font['name'].names = names
    font.save(destination)
