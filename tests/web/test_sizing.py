# SPDX-License-Identifier: MIT
"""The window in the page is sized as the desktop's: its lower edge dragged by the mouse or a
finger until every control shows, then maximised to the viewport and restored. Around the
window the page shows its own background and its sizing controls, and nothing else: not a word
of what it holds for screen readers."""

import pytest

from pagetest.images import not_only_the_window, same
from pagetest.page import VIEWPORT
from pagetest.program import compare
from pagetest.road import bounded_wait

SIZING_CONTROLS = '#sizing .grip, #maximise'
# The client height at which every control of the window shows, as on the desktop.
WHOLE_HEIGHT = 681


@pytest.fixture
def tall(page):
    """Room below the window for it to grow by the 116 pixels its lower buttons need."""
    page.resize(VIEWPORT[0], 960)
    yield page
    page.resize(*VIEWPORT)


def check_viewport(page, what):
    # The window done with its drawing first: a shot of the viewport while it draws (Firefox's
    # are slower to follow a resize) would not be what it shows.
    canvas = page.settled()
    wrong = not_only_the_window(page.viewport(), page.window_rect(), canvas,
                                page.element_rects(SIZING_CONTROLS))
    assert wrong is None, f'{what}: {wrong}'


@pytest.mark.parametrize('by', ['mouse', pytest.param('finger', marks=pytest.mark.touch)])
def test_lower_edge_dragged_by_mouse_and_by_finger(tall, started, lesson, start_desktop, by):
    page = started
    lower = [lesson.button_for(command)['caption']
             for command in ('ShowFunctions', 'HideFunctions', 'ShowAll', 'StartOver')]
    assert page.open() == 'running', page.status()
    check_viewport(page, f'{by}: at start')
    left, top, width, height = page.window_rect()
    (gx, gy, gw, gh), = page.element_rects('#sizing .grip[data-edges="s"]')
    start = (gx + gw // 2, gy + gh // 2)
    end = (start[0], start[1] + WHOLE_HEIGHT - height)
    if by == 'mouse':
        page.drag_viewport(start, end)
    else:
        page.touch_viewport('start', *start)
        for step in range(1, 9):
            page.touch_viewport('move', start[0], start[1] + (end[1] - start[1]) * step // 8)
        page.touch_viewport('end')
    # Taller by as much as the edge moved; its upper left corner where it was. (Firefox may
    # take the moves a little after they are sent.)
    bounded_wait('the window to follow its edge', page.window_rect,
                 until=lambda r: r == (left, top, width, WHOLE_HEIGHT))
    check_viewport(page, f'{by}: made taller')
    desktop = start_desktop()
    desktop.resize(width, WHOLE_HEIGHT)
    before = compare(page, desktop, f'{by}: made taller')
    buttons = page.mirrored_buttons()
    for name in lower:
        x, y, w, h = buttons[name]
        assert y + h <= WHOLE_HEIGHT, f'«{name}» still below the edge'
        x, y = x + w // 2, y + h // 2
        if by == 'mouse':
            page.click(x, y)
        else:
            page.touch('start', x, y)
            page.touch('end')
        desktop.click(x, y)
        before = compare(page, desktop, f'{by}: «{name}»', *before)
        check_viewport(page, f'{by}: «{name}»')


def test_maximised_and_restored(tall, started):
    page = started
    start = page.settled()
    rect = page.window_rect()
    (mx, my, mw, mh), = page.element_rects('#maximise')
    page.click_viewport(mx + mw // 2, my + mh // 2)
    viewport = page.viewport_size()
    assert bounded_wait('the window to fill the viewport', page.window_rect,
                        until=lambda r: r[2:] != rect[2:]) == (0, 0, *viewport)
    page.settled(start)
    check_viewport(page, 'maximised')
    # The restore button, where the maximise button was not.
    (mx, my, mw, mh), = page.element_rects('#maximise')
    page.click_viewport(mx + mw // 2, my + mh // 2)
    assert bounded_wait('the window to be restored', page.window_rect,
                        until=lambda r: tuple(r[2:]) != viewport) == rect
    restored = page.settled()
    assert same(restored, start), 'the start display not as it was'
    check_viewport(page, 'restored')
    # Nor did the buttons take the keyboard's focus from the window.
    before = page.capture()
    page.keys('space')
    assert len(bounded_wait('the ten name buttons', page.mirrored_buttons,
                            until=lambda seen: len(seen) == 16)) == 16
    page.settled(before)
