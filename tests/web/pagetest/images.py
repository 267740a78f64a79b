# SPDX-License-Identifier: MIT
"""Displays as images (Debian's python3-pil), and what the tests ask of them: the largest
difference between two over small squares, a caption cut by its button's edge, a viewport that
shows the window and nothing else but the page's background."""

import io
import os
import tempfile
import time

from PIL import Image, ImageChops, ImageDraw

from .road import bounded_wait

CELL = 8  # displays are compared by the mean difference over squares of this size
# The page draws with Qt's own FreeType and libjpeg, the desktop with Debian's: the same code
# at the same settings, and today nearly the same pixels (the largest square mean is 1.0, in
# Chromium and Firefox alike, where a function box's text shows). A little room is left for a
# future build of either that rounds differently; a focus frame on another button moves its
# squares by 16 levels, a box or a caption in another face by 40 and more.
SQUARE_TOLERANCE = 2
# A caption's ink is whatever differs from the button's own fill by more than this (summed over
# the channels); the antialiased rim of a glyph starts well above it.
INK = 60
# The raised edge of a button, then a band inside it that a caption never reaches.
BEVEL, MARGIN = 2, 3
# Around the window the page shows its own background.
PAGE_BACKGROUND = (0x80, 0x80, 0x80)


def from_rgb(width, height, data):
    return Image.frombytes('RGB', (width, height), data)


def from_png(data):
    return Image.open(io.BytesIO(data)).convert('RGB')


def same(a, b):
    return a.size == b.size and a.tobytes() == b.tobytes()


def crop(image, x, y, w, h):
    return image.crop((x, y, x + w, y + h))


def settled(what, capture, before=None):
    """The display once two captures a moment apart agree and, given the display `before` the
    last step, differ from it: the step has had its effect."""
    def probe():
        first = capture()
        time.sleep(0.15)
        second = capture()
        if not same(first, second):
            return 'still changing', None
        if before is not None and same(second, before):
            return 'the display of before the step', None
        return 'settled', second
    return bounded_wait(f'{what} to change and settle', probe,
                        until=lambda seen: seen[1] is not None, seconds=5)[1]


def worst_square(a, b):
    """The largest mean difference per channel over CELL x CELL squares (those at the right
    and lower edges as far as the image goes), and the square's upper left corner."""
    assert a.size == b.size, (a.size, b.size)
    bands = [band.convert('F').reduce(CELL) for band in ImageChops.difference(a, b).split()]
    means = [sum(channels) / 3 for channels in zip(*(band.getdata() for band in bands))]
    at = max(range(len(means)), key=means.__getitem__)
    columns = bands[0].width
    return means[at], (at % columns * CELL, at // columns * CELL)


def keep(images, what):
    """Saves each (suffix, image) as web-WHAT-SUFFIX.png in $CELL_KEEP_DISPLAYS or the
    temporary folder; returns the stem they share."""
    stem = os.path.join(os.environ.get('CELL_KEEP_DISPLAYS') or tempfile.gettempdir(),
                        'web-' + what.replace(' ', '-'))
    for suffix, image in images:
        image.save(f'{stem}-{suffix}.png')
    return stem


def caption_overrun(image, rect):
    """Caption ink in the bands just inside a button's raised edge at its left and right, where
    a caption too wide for its button is cut; and whether the button shows any ink at all."""
    x, y, w, h = rect
    button = crop(image, x, y, w, h)
    _, fill = max(button.getcolors(w * h))
    pixels = ImageChops.difference(button, Image.new('RGB', button.size, fill)).getdata()
    ink = [sum(pixel) > INK for pixel in pixels]
    columns = [*range(BEVEL, BEVEL + MARGIN), *range(w - BEVEL - MARGIN, w - BEVEL)]
    rows = range(BEVEL, h - BEVEL)
    overrun = [(bx, by) for by in rows for bx in columns if ink[by * w + bx]]
    inked = any(ink[by * w + bx] for by in rows for bx in range(BEVEL + MARGIN,
                                                                  w - BEVEL - MARGIN))
    return overrun, inked


def not_only_the_window(view, window, canvas, allowed):
    """What is wrong, if anything, with the viewport `view` as showing the window's pixels
    `canvas` at `window` (x, y, w, h), the rectangles `allowed` as they are, and the page's
    background everywhere else; None if nothing."""
    x, y, w, h = window
    # A control over the window (the restore button over a maximised one) hides what is under
    # it: there the window's own pixels stand in.
    shown = crop(view, x, y, w, h)
    for ax, ay, aw, ah in allowed:
        box = (max(ax, x) - x, max(ay, y) - y, min(ax + aw, x + w) - x, min(ay + ah, y + h) - y)
        if box[0] < box[2] and box[1] < box[3]:
            shown.paste(canvas.crop(box), box)
    worst, where = worst_square(shown, canvas)
    if worst > SQUARE_TOLERANCE:
        return (f'the viewport shows the window otherwise than it draws, by {worst:.1f} in the '
                f'square at {where}')
    around = view.copy()
    draw = ImageDraw.Draw(around)
    for rx, ry, rw, rh in [window, *allowed]:
        if rw > 0 and rh > 0:
            draw.rectangle((rx, ry, rx + rw - 1, ry + rh - 1), fill=PAGE_BACKGROUND)
    found = ImageChops.difference(around, Image.new('RGB', view.size, PAGE_BACKGROUND))
    box = found.getbbox()
    if box is None:
        return None
    # The first such pixel, row by row.
    row = box[1]
    column = found.crop((0, row, view.width, row + 1)).getbbox()[0]
    path = os.path.join(tempfile.gettempdir(), 'web-viewport.png')
    view.save(path)
    return (f'the page shows {view.getpixel((column, row))} at ({column}, {row}), outside the '
            f'window and its controls (kept in {path})')
