# SPDX-License-Identifier: MIT
"""The same clicks and keys, in the page and on the desktop, give the same displays; and every
caption shown fits its button."""

from pagetest.images import caption_overrun
from pagetest.page import CLIENT, centre_of
from pagetest.program import compare
from pagetest.road import bounded_wait


def test_commands(started, start_desktop, cases):
    page = started
    # Each step changes the display; the names come from Qt's mirror, so a click lands where
    # the page says the button is.
    steps = [
        ('start', None),
        ('names shown', ('click', 'Названия частей клетки: показать')),
        ('nucleus box', ('click', 'Ядро')),
        # The focus order runs Command2 ... Command10, Command1, Command11 ... Command16.
        ('previous name by keys', ('keys', 'shift+Tab', 'space')),
        ('names hidden', ('click', 'Названия частей клетки: спрятать')),
        ('everything by keys', ('keys', 'Tab', 'Tab', 'Tab', 'Tab', 'space')),
        ('back to the start', ('keys', 'shift+Tab', 'shift+Tab', 'shift+Tab', 'space')),
    ]
    desktop = start_desktop()
    before = (None, None)
    for what, step in steps:
        with cases(what):
            if step:
                kind, *args = step
                if kind == 'click':
                    x, y = centre_of(page.mirrored_buttons(), args[0])
                    page.click(x, y)
                    desktop.click(x, y)
                else:
                    page.keys(*args)
                    desktop.keys(*args)
            before = compare(page, desktop, what, *before)


def test_captions_inside_their_buttons(started, cases):
    page = started
    page.click(*centre_of(page.mirrored_buttons(), 'Названия частей клетки: показать'))
    bounded_wait('the ten name buttons', page.mirrored_buttons,
                 until=lambda seen: len(seen) == 16)
    # Everything shown, and the focus frame, which is not a caption, on «Показать все» below
    # the window's lower edge.
    before = page.capture()
    page.keys('Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'space')
    shown = page.settled(before)
    on_screen = {name: rect for name, rect in page.mirrored_buttons().items()
                 if rect[1] + rect[3] <= CLIENT[1]}
    assert len(on_screen) == 12, sorted(on_screen)
    for name, rect in sorted(on_screen.items()):
        with cases(name):
            overrun, inked = caption_overrun(shown, rect)
            assert inked, f'«{name}» has no caption'
            assert not overrun, (f'«{name}» at {rect}: {len(overrun)} pixels of caption ink at '
                                 f'its left or right edge, the first at {overrun[0]}')
