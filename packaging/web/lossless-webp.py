#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A picture in lossless WebP, for the page: its start picture, which the page downloads before
the program, pixel for pixel as the program draws it and a quarter smaller than its PNG.

    lossless-webp.py SOURCE DESTINATION
"""

import sys

from PIL import Image

source, destination = sys.argv[1:]
with Image.open(source) as picture:
    picture.convert('RGB').save(destination, 'WEBP', lossless=True, quality=100, method=6,
                                exact=True)
