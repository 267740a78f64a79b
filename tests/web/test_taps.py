# SPDX-License-Identifier: MIT
"""Whiteboards, tablets and touch laptops give the page touches, not clicks. A tap in the page
does what a click does on the desktop, once; a long press is a tap held longer, as a held click
is a click; a finger dragged off a button presses nothing."""

import time

import pytest

from pagetest.program import compare
from pagetest.road import bounded_wait


def gesture(page, desktop, kind, rect):
    """The same gesture by finger in the page and by mouse on the desktop, from the centre of
    the button at rect: a tap; a press held a second; or a press dragged up off the button
    before it lifts."""
    x, y, w, h = rect
    x, y = x + w // 2, y + h // 2
    if kind == 'tap':
        page.touch('start', x, y)
        page.touch('end')
        desktop.click(x, y)
        return
    page.touch('start', x, y)
    desktop.press(x, y)
    if kind == 'hold':
        time.sleep(1)
    else:
        # To a little above the button's upper edge, in steps as a finger moves.
        off = h // 2 + 20
        for step in range(1, 5):
            time.sleep(0.05)
            page.touch('move', x, y - off * step // 4)
            desktop.move(x, y - off * step // 4)
    page.touch('end')
    desktop.release()


@pytest.mark.touch
def test_gestures_act_as_the_mouse_does_on_the_desktop(started, lesson, start_desktop, cases):
    page = started
    show, hide = (lesson.button_for(command)['caption'] for command in ('ShowNames',
                                                                        'HideNames'))
    nucleus, cytoplasm = (lesson.buttons[name] for name in ('Command1', 'Command10'))

    def said(part):
        return [part['caption'], part['description']]
    # gesture, button, whether the display surely changes, what the program says of it.
    # «Начать с начала» lies below the window's lower edge, as on the desktop: keys reach it,
    # a finger cannot.
    steps = [
        ('tap', show, True, []),
        ('tap', nucleus['caption'], True, said(nucleus)),
        ('tap', hide, True, []),
        ('tap', show, True, []),
        # Pressing may move the focus frame, as it does on the desktop.
        ('drag', cytoplasm['caption'], False, []),
        ('hold', cytoplasm['caption'], True, said(cytoplasm)),
    ]
    desktop = start_desktop()
    page.listen()
    before = compare(page, desktop, 'before the taps')
    expected = []
    for number, (kind, name, changes, heard) in enumerate(steps, 1):
        what = f'{number} {kind} on {name}'
        with cases(what):
            gesture(page, desktop, kind, page.mirrored_buttons()[name])
            if changes:
                before = compare(page, desktop, what, *before)
            else:
                time.sleep(1)
                before = compare(page, desktop, what)
            expected += heard
            bounded_wait(f'{len(expected)} sentences heard', page.heard,
                         until=lambda seen: seen == expected)
            # A second action would follow the first at once: a moment more to show it.
            time.sleep(0.5)
            assert page.heard() == expected
