# SPDX-License-Identifier: MIT
"""What a screen reader gets from the page: Qt's mirror of the widgets, the program's
announcements in the live region, and the focus on the mirror of the focused button."""

import functools
import os
import sys
import time

import pytest

from pagetest.browser import driver_modules
from pagetest.page import centre_of
from pagetest.road import bounded_wait, keyboard_road

# axe-core's rules of WCAG 2.0, 2.1 and 2.2 at levels A and AA, and its best practices.
AUDITED = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa', 'best-practice']


def caption(lesson, command):
    return lesson.button_for(command)['caption']


@pytest.mark.chromium_only
def test_buttons_by_name_and_a_function_that_appears(page, lesson):
    assert page.open() == 'running', page.status()
    overview = [b['caption'] for b in lesson.overview_buttons()]
    names = [lesson.buttons[part]['caption'] for part in lesson.parts()]
    nucleus = lesson.buttons['Command1']
    function = nucleus['description']

    def buttons():
        return {name for role, name in page.accessibility_tree() if role == 'button'}
    bounded_wait('the six buttons of the start in the accessibility tree',
                 buttons, until=lambda seen: set(overview) <= seen)
    assert buttons() & set(names) == set(), 'name buttons before they are shown'
    # The picture is an image by its name, as on the desktop.
    assert ('image', lesson.picture) in page.accessibility_tree()
    # Nothing unnamed to stop at: no text field for typing, which the window has no use for.
    assert [node for node in page.accessibility_tree() if node[0] == 'textbox'] == []
    page.click(*centre_of(page.mirrored_buttons(), caption(lesson, 'ShowNames')))
    bounded_wait('the ten name buttons in the accessibility tree',
                 buttons, until=lambda seen: set(names) <= seen)
    assert function not in str(page.accessibility_tree())
    page.click(*centre_of(page.mirrored_buttons(), nucleus['caption']))
    bounded_wait("the nucleus's function in the accessibility tree",
                 page.accessibility_tree, until=lambda tree: function in str(tree))
    assert page.console_warnings() == []


@functools.cache
def auditor():
    """axe-core, pinned with the browsers' driver (tests/web/driver/package.json)."""
    with open(os.path.join(driver_modules(), 'node_modules', 'axe-core', 'axe.min.js'), encoding='utf-8') as file:
        return file.read()


def audit(page):
    """axe-core's violations in the page as it stands, into Qt's open shadow root:
    (rule, impact, the first elements it found) each."""
    return page.browser.run(auditor() + """
        return axe.run(document, { runOnly: { type: 'tag', values: arguments[0] },
                                   resultTypes: ['violations'] })
            .then((results) => results.violations.map((rule) => [rule.id, rule.impact,
                rule.nodes.slice(0, 3).map((node) => node.target.flat().join(' '))]));""",
                            AUDITED)


def test_auditor_finds_nothing_serious(page, lesson, cases):
    """axe-core at start, with the names shown, with everything shown and with the functions
    alone (each box then named by its function): no violation of impact serious or critical,
    such as an unnamed function box."""
    assert page.open() == 'running', page.status()
    bounded_wait('the mirror', page.mirrored_buttons, until=lambda seen: len(seen) == 6)
    for state, commands, buttons in (
            ('at start', [], 6), ('with the names shown', ['ShowNames'], 16),
            ('with everything shown', ['ShowAll'], 16),
            ('with the functions alone', ['HideNames'], 6)):
        with cases(state):
            for command in commands:
                # By the keyboard, with a screen reader's step to the button: two of the
                # buttons lie below the window's lower edge, as on the desktop. The step comes
                # a second after the last key, as a pupil's does (page_mirror.cpp).
                time.sleep(1.2)
                page.call('focusMirroredButton', caption(lesson, command))
                page.keys('space')
                bounded_wait(f'the display {state}', page.mirrored_buttons,
                             until=lambda seen: len(seen) == buttons)
            time.sleep(0.5)  # the boxes' names follow the display
            found = audit(page)
            print(f'\n{page.name}, {state}: {found or "no violation"}', file=sys.stderr)
            assert [rule for rule in found if rule[1] in ('serious', 'critical')] == []


def test_keyboard_road_heard_as_on_the_desktop(page, lesson):
    """Each key of a pupil's road by keyboard: the button a screen reader then reads from, and
    the sentences the program announces, as the desktop announces them to Orca."""
    assert page.open() == 'running', page.status()
    page.listen()
    # Each step after the one before: a wrong one would make all that follow wrong too.
    expected = []
    for keys, focused, said in keyboard_road(lesson):
        page.keys(*keys)
        expected += said
        bounded_wait(f'«{focused}» focused and {len(expected)} sentences heard after '
                     f'{"+".join(keys) or "the start"}',
                     lambda: (page.focused_node(), page.heard()),
                     until=lambda seen: seen == (('button', focused), expected))
        # And there it stays: one button a key, not on its way to another.
        time.sleep(0.3)
        assert page.focused_node() == ('button', focused), \
            f'after {"+".join(keys) or "the start"}'
    # Starting over has hidden the names; it has brought nothing to say.
    bounded_wait('the name buttons hidden', page.mirrored_buttons,
                 until=lambda seen: len(seen) == 6)
    assert page.heard() == expected
    assert page.console_warnings() == []
    print('\nThe live region on the road:', *page.heard(), sep='\n  ', file=sys.stderr)


def test_focus_moved_by_a_screen_reader_moves_the_windows(page, lesson):
    """A screen reader may move the page's focus to the button it reads: keys then act on that
    button, and Tab goes on from it."""
    assert page.open() == 'running', page.status()
    page.listen()
    show_all = caption(lesson, 'ShowAll')
    bounded_wait(f'«{caption(lesson, "ShowNames")}» focused', page.focused_node,
                 until=lambda seen: seen == ('button', caption(lesson, 'ShowNames')))
    page.call('focusMirroredButton', show_all)
    page.keys('space')
    parts = [b for b in lesson.buttons.values() if b['command'] == 'SelectPart']
    everything = [said for part in parts[1:] + parts[:1]
                  for said in (part['caption'], part['description'])]
    bounded_wait(f'every function with its name after Space on «{show_all}»', page.heard,
                 until=lambda seen: seen == everything)
    # «Показать все» is last in the focus order; the first name button follows it.
    page.keys('Tab')
    bounded_wait(f'«{parts[1]["caption"]}» focused after Tab', page.focused_node,
                 until=lambda seen: seen == ('button', parts[1]['caption']))
    assert page.console_warnings() == []


@pytest.mark.parametrize('moment', [
    # Orca's reading stopped by the Shift of Shift+Tab: the page's focus goes back once the keys
    # are up, to where they took the window's, and meanwhile to nowhere else.
    'down',
    # Orca's late move, once the window has answered the keys: back within its own focus event.
    'up',
])
def test_screen_readers_answer_to_a_key_keeps_the_windows_focus(page, lesson, moment):
    """Orca, reading the page on by itself, is stopped by a key that goes on to the window, and
    moves the page's focus to the button it had read to: the key is the window's, and Shift+Tab
    goes on from where the pupil was, not from where Orca stopped."""
    assert page.open() == 'running', page.status()
    show_names, show_all, start_over = (caption(lesson, command) for command in (
        'ShowNames', 'ShowAll', 'StartOver'))
    bounded_wait(f'«{show_names}» focused', page.focused_node,
                 until=lambda seen: seen == ('button', show_names))
    page.call('watchFocus')
    page.call('moveFocusAtKey', start_over, 'ShiftLeft', moment)
    page.keys('shift+Tab')
    bounded_wait(f'«{show_all}» focused after Shift+Tab', page.focused_node,
                 until=lambda seen: seen == ('button', show_all))
    time.sleep(0.3)
    assert page.focused_node() == ('button', show_all)
    if moment == 'down':
        assert page.call('focusMoves') == [start_over, show_all]
    else:
        assert page.call('focusMoves') == [show_all, start_over, show_all]
        assert page.call('focusAfterMove') == ['button', show_all], 'back after the move returned'
    assert page.console_warnings() == []


def test_focus_that_falls_to_nothing_goes_back_to_the_window(page, lesson):
    """The page's focus taken from the focused button's mirror to nothing, as a screen reader
    may take it as a key comes: the key's release and the keys after it still reach the window,
    not the browser. Space then shows the names, and Shift+Tab goes to the last of them."""
    assert page.open() == 'running', page.status()
    show_names = caption(lesson, 'ShowNames')
    bounded_wait(f'«{show_names}» focused', page.focused_node,
                 until=lambda seen: seen == ('button', show_names))
    page.call('dropFocus')
    page.keys('space', 'shift+Tab')
    nucleus = lesson.buttons['Command1']['caption']
    bounded_wait(f'«{nucleus}» focused after Space and Shift+Tab', page.focused_node,
                 until=lambda seen: seen == ('button', nucleus))
    assert page.console_warnings() == []
