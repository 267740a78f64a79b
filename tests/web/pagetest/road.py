# SPDX-License-Identifier: MIT
"""A pupil's road through the window by keyboard, from the program's own tables: each step's
keys, the button that has the focus after them, and the sentences the program then says. The
page's tests walk it in every browser (test_accessibility.py), each step waited for."""

import time


def bounded_wait(what, probe, until=bool, seconds=10.0, interval=0.05):
    """Returns the first value of probe() that `until` accepts; fails, saying what it saw,
    after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        seen = probe()
        if until(seen):
            return seen
        if time.monotonic() > deadline:
            raise AssertionError(f'waited {seconds:g} s for {what}; last saw {seen!r}')
        time.sleep(interval)


def keyboard_road(lesson):
    """The steps as (keys, focused caption, sentences said), for a Lesson of the desktop tests."""
    def caption(command):
        return lesson.button_for(command)['caption']

    nucleus, cytoplasm = (lesson.buttons[name]['caption'] for name in ('Command1', 'Command10'))

    def function(name):
        # A name button shows, so its name comes first.
        return [name, lesson.by_caption[name]['description']]
    # The name buttons in Tab order: by number, but Command1 after Command10.
    parts = [b['caption'] for b in lesson.buttons.values() if b['command'] == 'SelectPart']
    in_tab_order = parts[1:] + parts[:1]
    show_names, show_functions, start_over = (caption(c) for c in (
        'ShowNames', 'ShowFunctions', 'StartOver'))
    return [
        ([], show_names, []),
        # Enter presses nothing, as on the desktop: Shift+Tab passes the hidden names.
        (['Return', 'shift+Tab'], caption('ShowAll'), []),
        (['Tab'], show_names, []),
        # The names come without a word: they are found with Tab.
        (['space'], show_names, []),
        (['shift+Tab'], nucleus, []),
        (['space'], nucleus, function(nucleus)),
        # Pressed again, the box stays as it was, and the pupil hears its function again.
        (['space'], nucleus, function(nucleus)),
        (['shift+Tab'], cytoplasm, []),
        (['space'], cytoplasm, function(cytoplasm)),
        (['Tab'], nucleus, []),
        (['Tab'], show_names, []),
        (['Tab'], caption('HideNames'), []),
        (['Tab'], start_over, []),
        (['Tab'], show_functions, []),
        # Every function that appears, in Tab order; the one already shown is not again.
        (['space'], show_functions,
         [said for name in in_tab_order if name != cytoplasm for said in function(name)]),
        (['shift+Tab'], start_over, []),
        (['space'], start_over, []),
    ]
