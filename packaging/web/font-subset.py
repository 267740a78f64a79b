#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Cuts a face for the page down to the characters the window can show.

    font-subset.py SOURCE TEXTS DESTINATION

TEXTS is the JSON array of the lesson's texts that page_texts prints. Kept besides them: the
printable ASCII, Latin-1 and the basic Cyrillic block, so that a text changed in the tables
without a rebuild of the faces still finds its letters, digits and punctuation. The face keeps
its hinting, its layout features and every name: the page must draw glyph for glyph what the
desktop window draws from the whole face.
"""

import json
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

source, texts, destination = sys.argv[1:]
with open(texts, encoding='utf-8') as file:
    wanted = {ord(c) for text in json.load(file) for c in text}
wanted |= set(range(0x20, 0x7f)) | set(range(0xa0, 0x100)) | set(range(0x400, 0x460))
# The general punctuation the lesson's kind of text uses: dashes, quotes, ellipsis.
wanted |= set(range(0x2010, 0x2027))

options = subset.Options()
options.hinting = True
options.layout_features = ['*']
options.name_IDs = ['*']
options.name_languages = ['*']
options.notdef_outline = True
# The face's own claims of what it covers, as the desktop's Qt reads them from the whole face.
options.prune_unicode_ranges = False
# The face's own time stamp, not this build's: the same sources give the same bytes.
font = TTFont(source, recalcTimestamp=False)
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=wanted)
subsetter.subset(font)
font.save(destination)
