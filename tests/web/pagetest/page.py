# SPDX-License-Identifier: MIT
"""The page in a browser (tests/web/pagetest/browser.py), opened from a Site (server.py), and the page's
own operations, which operations.js holds as functions called by name."""

import base64
import functools
import json
import os
import re

from . import qt_elements
from .browser import Browser
from .road import bounded_wait

from . import images

TITLE = 'Строение клетки'
CLIENT = (650, 565)  # the window's client area at start
VIEWPORT = (900, 660)  # the browser's, as a laptop's beside its browser's bars
# The page as a school's plain http server gives it by name: not a secure origin, so no
# service worker either. The loopback's address is one, where browsers run the page's worker.
SCHOOL = 'school.test'
OPERATIONS = os.path.join(os.path.dirname(os.path.realpath(__file__)), 'operations.js')


@functools.cache
def _operations():
    with open(OPERATIONS, encoding='utf-8') as file:
        source = file.read()
    names = set(re.findall(r'^(?:async )?function (\w+)\(', source, re.M))
    return f'const qt = {json.dumps(qt_elements.names())};\n{source}', names


def script(name):
    """A script for Browser.run that calls the operation `name` with run's arguments."""
    source, names = _operations()
    if name not in names:
        raise KeyError(f'no function {name} in {OPERATIONS}')
    return f'{source}\nreturn {name}(...arguments);'


class Page:
    """One browser with the page, from `site` by `host`; with JavaScript unless `scripts` is
    false."""

    def __init__(self, browser_name, site, host=SCHOOL, scripts=True):
        self.name, self.site, self.host = browser_name, site, host
        self.browser = Browser(browser_name, size=VIEWPORT, hosts=[SCHOOL], scripts=scripts)

    @property
    def url(self):
        return self.site.url(self.host)

    def open(self, url=None, without=None):
        """Opens the page, in a browser without the named global (WebAssembly, say) if given;
        returns the state it reached: 'running', or 'problem' with the status saying why."""
        self.console_warnings()  # only this page's from here on
        self.browser.open(url or self.url, preload=without and f'delete window.{without};')
        return bounded_wait('the page to start the program or give up',
                            lambda: self.call('state'), seconds=30)

    def call(self, operation, *args):
        """The value of operations.js's function `operation` called in the page with args."""
        return self.browser.run(script(operation), *args)

    def title(self):
        return self.browser.call('title')

    def status(self):
        return self.call('status')

    def resize(self, width, height):
        """The browser's viewport made that size."""
        self.browser.call('viewport', width=width, height=height)

    def capture(self):
        """The window's pixels, as its canvas holds them."""
        width, height, data = self.call('capture')
        return images.from_rgb(width, height, base64.b64decode(data))

    def settled(self, before=None):
        return images.settled('the page', self.capture, before)

    def viewport(self):
        """The viewport as the pupil sees it: the page around the window included."""
        return images.from_png(self.browser.screenshot())

    def viewport_size(self):
        return tuple(self.call('viewportSize'))

    def window_rect(self):
        """The window's client area in the viewport: (x, y, w, h)."""
        return tuple(round(v) for v in self.call('windowRect'))

    def element_rects(self, selector):
        return [tuple(rect) for rect in self.call('elementRects', selector)]

    def mirrored_buttons(self):
        """Qt's mirror of the shown buttons for screen readers: name -> (x, y, w, h)."""
        return {name: tuple(rect) for name, *rect in self.call('mirroredButtons')}

    def accessibility_tree(self):
        """What Chromium gives a screen reader: (role, name) of each node it does not ignore."""
        nodes = self.browser.call('cdp', method='Accessibility.getFullAXTree')['nodes']
        return [(n['role'].get('value'), n.get('name', {}).get('value', ''))
                for n in nodes if not n.get('ignored')]

    def focused_node(self):
        """(role, name) of the node a screen reader reads from. Chromium's accessibility tree
        marks it focused below the document; elsewhere it is read from the page's own DOM,
        where it is the focused element, through the shadow roots."""
        if self.name == 'chromium':
            nodes = self.browser.call('cdp', method='Accessibility.getFullAXTree')['nodes']
            focused = [(n['role'].get('value'), n.get('name', {}).get('value', ''))
                       for n in nodes
                       if not n.get('ignored') and n['role'].get('value') != 'RootWebArea' and
                       any(p['name'] == 'focused' and p['value'].get('value')
                           for p in n.get('properties', []))]
        else:
            focused = [node for node in [tuple(self.call('focusedElement'))] if node]
        return focused[0] if len(focused) == 1 else focused

    def listen(self):
        """From now on, keeps what a screen reader is handed from the live region."""
        self.call('listen')

    def heard(self):
        return self.call('heard')

    def console_warnings(self):
        """The console's warnings and errors, and the page's uncaught errors, since the last
        call."""
        return self.browser.call('warnings')

    def click(self, x, y):
        """A click at (x, y) in the window."""
        left, top, _, _ = self.window_rect()
        self.click_viewport(left + x, top + y)

    def click_viewport(self, x, y):
        self.browser.call('mouse', steps=[['move', x, y], ['down'], ['up']])

    def drag_viewport(self, start, end, steps=8):
        """The mouse pressed at start, moved to end in steps as a hand moves it, released."""
        self.browser.call('mouse', steps=[
            ['move', *start], ['down'],
            *(['move', start[0] + (end[0] - start[0]) * step // steps,
               start[1] + (end[1] - start[1]) * step // steps] for step in range(1, steps + 1)),
            ['up']])

    def touch_viewport(self, kind, x=None, y=None):
        """One finger on the screen: 'start' at (x, y), 'move' to (x, y), 'end'."""
        self.browser.call('touch', kind=kind, x=x, y=y)

    def touch(self, kind, x=None, y=None):
        """One finger at (x, y) in the window, as a touch screen sends it."""
        left, top, _, _ = self.window_rect() if x is not None else (0, 0, 0, 0)
        self.touch_viewport(kind, x if x is None else left + x, y if y is None else top + y)

    def keys(self, *keys):
        """Keys by xdotool's names, "shift+Tab" with its modifier held."""
        self.browser.call('keys', keys=keys)

    def close(self):
        self.browser.close()


def centre_of(buttons, name):
    """The centre of the button `name` among mirrored_buttons()."""
    if name not in buttons:
        raise AssertionError(f'no button «{name}» among {sorted(buttons)}')
    x, y, w, h = buttons[name]
    return x + w // 2, y + h // 2
