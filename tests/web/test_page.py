#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The web page in a headless browser, beside the desktop window on the private X session.

    test_page.py BROWSER WEB_FOLDER DESKTOP_PROGRAM TEXTS_HELPER

BROWSER is chromium, firefox or webkit; every test runs in each, but for the checks that need
what only Chromium's DevTools protocol gives (its accessibility tree, its installability check)
and the touches, which WebKitGTK takes from no driver (tests/web/webkit_browser.py).
Serves WEB_FOLDER on the loopback, opens it in the browser (tests/web/browser.py), starts
DESKTOP_PROGRAM on the X display, and drives both through the same clicks and keys: each
display in the page must be the desktop window's, caption for caption. What a screen reader
gets from the page is compared with the program's own tables, which TEXTS_HELPER (the desktop
accessibility tests' print_lesson) prints. Run it in an X session, as CTest does (web_page_*:
tests/web/CMakeLists.txt).
"""

import base64
import functools
import gzip
import hashlib
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'atspi'))
from browser import Browser  # noqa: E402
from desktop import Lesson  # noqa: E402  (the desktop tests' reader of the lesson's tables)
import download  # noqa: E402  (what the browser downloads; bench/web_download.py prints it)
import qt_elements  # noqa: E402  (the names of Qt's elements, as the program has them)
from road import bounded_wait, keyboard_road  # noqa: E402

import brotli  # noqa: E402

TITLE = 'Строение клетки'
CLIENT = (650, 565)  # the window's client area at start
VIEWPORT = (900, 660)  # the browser's, as a laptop's beside its browser's bars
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

BROWSER, folder, program, lesson_helper = sys.argv[1:5]
del sys.argv[1:5]
# The page as a school's plain http server gives it by name: not a secure origin, so no
# service worker either. TestOffline has the loopback's, where browsers run one.
SCHOOL = 'school.test'


def chromium_only(test):
    return unittest.skipUnless(BROWSER == 'chromium', "Chromium's DevTools protocol")(test)


TOUCHLESS = BROWSER == 'webkit'  # the touches are checked in the other two



def settled(what, capture, before=None):
    """The display once two captures a moment apart agree and, given the display `before` the
    last step, differ from it: the step has had its effect."""
    def probe():
        first = capture()
        time.sleep(0.15)
        second = capture()
        if first.rgb != second.rgb:
            return 'still changing', None
        if before is not None and second.rgb == before.rgb:
            return 'the display of before the step', None
        return 'settled', second
    return bounded_wait(f'{what} to change and settle', probe,
                        until=lambda seen: seen[1] is not None, seconds=5)[1]


class Image:
    """RGB pixels, row by row."""

    def __init__(self, width, height, rgb):
        assert len(rgb) == width * height * 3, (width, height, len(rgb))
        self.width, self.height, self.rgb = width, height, rgb

    def crop(self, x, y, w, h):
        rows = [self.rgb[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3]
                for r in range(h)]
        return Image(w, h, b''.join(rows))

    def worst_square(self, other):
        """The largest mean difference per channel over CELL x CELL squares, and where."""
        assert (self.width, self.height) == (other.width, other.height)
        worst, where = 0.0, None
        a, b = self.rgb, other.rgb
        for top in range(0, self.height, CELL):
            for left in range(0, self.width, CELL):
                total = count = 0
                for y in range(top, min(top + CELL, self.height)):
                    start = (y * self.width + left) * 3
                    end = (y * self.width + min(left + CELL, self.width)) * 3
                    total += sum(abs(p - q) for p, q in zip(a[start:end], b[start:end]))
                    count += end - start
                mean = total / count
                if mean > worst:
                    worst, where = mean, (left, top)
        return worst, where

    def save_png(self, path):
        subprocess.run(['convert', 'ppm:-', path], check=True,
                       input=b'P6\n%d %d\n255\n' % (self.width, self.height) + self.rgb)


def read_ppm(data):
    """A binary PPM of 8-bit channels, as ImageMagick writes it (no comments)."""
    fields, at = [], 0
    while len(fields) < 4:  # magic, width, height, maximum
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    magic, width, height, maximum = fields
    assert (magic, maximum) == (b'P6', b'255'), fields
    # One whitespace byte after the maximum, then the pixels, which may begin with any byte.
    width, height = int(width), int(height)
    return Image(width, height, data[at + 1:at + 1 + width * height * 3])


def caption_overrun(image, rect):
    """Caption ink in the bands just inside a button's raised edge at its left and right, where
    a caption too wide for its button is cut; and whether the button shows any ink at all."""
    x, y, w, h = rect
    button = image.crop(x, y, w, h)
    pixels = [button.rgb[i:i + 3] for i in range(0, len(button.rgb), 3)]
    fill = max(set(pixels), key=pixels.count)
    ink = [sum(abs(p - q) for p, q in zip(pixel, fill)) > INK for pixel in pixels]
    columns = [*range(BEVEL, BEVEL + MARGIN), *range(w - BEVEL - MARGIN, w - BEVEL)]
    rows = range(BEVEL, h - BEVEL)
    overrun = [(bx, by) for by in rows for bx in columns if ink[by * w + bx]]
    inked = any(ink[by * w + bx] for by in rows for bx in range(BEVEL + MARGIN,
                                                                  w - BEVEL - MARGIN))
    return overrun, inked


class Desktop:
    """The desktop program on the X display, driven with xdotool, captured with import."""

    def __init__(self):
        self.process = subprocess.Popen([program], env=dict(os.environ, QT_QPA_PLATFORM='xcb'),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = bounded_wait('the desktop window', lambda: self._xdotool(
            'search', '--onlyvisible', '--pid', str(self.process.pid), '--name', f'^{TITLE}$',
            check=False))
        self.window = found.split()[0]
        bounded_wait('the desktop window to be active', lambda: self._xdotool(
            'getactivewindow', check=False) == self.window)

    def _xdotool(self, *args, check=True):
        done = subprocess.run(['xdotool', *args], capture_output=True, text=True, check=check)
        return done.stdout.strip()

    def capture(self):
        shot = subprocess.run(['import', '-silent', '-window', self.window, '-depth', '8', 'ppm:-'],
                              capture_output=True, check=True).stdout
        return read_ppm(shot)

    def settled(self, before=None):
        return settled('the desktop window', self.capture, before)

    def click(self, x, y):
        self._xdotool('mousemove', '--window', self.window, str(x), str(y), 'click', '1')

    def resize(self, width, height):
        """The client area made that size, as a pupil drags the window's edge."""
        self._xdotool('windowsize', '--sync', self.window, str(width), str(height))

    def keys(self, *keys):
        self._xdotool('key', '--window', self.window, *keys)

    def close(self):
        self.process.terminate()
        self.process.wait(5)


# The policy a careful school's server sends: nothing from elsewhere, no script made from a
# string, no inline script or style, no data: image. Qt's wasm platform brings an inline
# stylesheet and data: images of its own, which page.js keeps within it.
STRICT_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'"


class Handler(http.server.SimpleHTTPRequestHandler):
    policy = None  # the Content-Security-Policy of every answer, once the suite knows it
    missing = set()  # paths answered with 404, as a server without those files would
    unreadable = set()  # scripts sent as a browser too old for them reads them: a syntax error
    gzip_encoded = False  # .gz files sent as gzip-encoded, as some servers are set up to
    fetched = []  # the paths asked for by GET

    def do_GET(self):
        self.fetched.append(self.path.lstrip('/'))
        if self.path.lstrip('/') in self.missing:
            self.send_error(404)
        elif self.path.lstrip('/') in self.unreadable:
            body = b'const unread = ;\n'
            self.send_response(200)
            self.send_header('Content-Type', 'text/javascript')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            super().do_GET()

    def do_HEAD(self):
        if self.path.lstrip('/') in self.missing:
            self.send_error(404)
        else:
            super().do_HEAD()

    def end_headers(self):
        # Each case fetches afresh: a file that went missing must not come from the cache.
        self.send_header('Cache-Control', 'no-store')
        if self.policy:
            self.send_header('Content-Security-Policy', self.policy)
            self.send_header('X-Content-Type-Options', 'nosniff')
        if self.gzip_encoded and self.path.endswith('.gz'):
            self.send_header('Content-Encoding', 'gzip')
        super().end_headers()

    def log_message(self, *args):
        pass


class Page:
    """The page in a headless browser, served on the loopback."""

    def __init__(self, host=SCHOOL, scripts=True):
        handler = functools.partial(Handler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f'http://{host}:{self.server.server_address[1]}/'
        self.browser = Browser(BROWSER, size=VIEWPORT, hosts=[SCHOOL], scripts=scripts)

    def open(self, url=None, without=None):
        """Opens the page, in a browser without the named global (WebAssembly, say) if given."""
        self.console_warnings()  # only this page's from here on
        self.browser.open(url or self.url, preload=without and f'delete window.{without};')
        state = bounded_wait('the page to start the program or give up', lambda:
                             self.run('return document.body.dataset.state'), seconds=30)
        return state

    def run(self, script, *args):
        return self.browser.run(script, *args)

    def title(self):
        return self.browser.call('title')

    def resize(self, width, height):
        """The browser's viewport made that size."""
        self.browser.call('viewport', width=width, height=height)

    def status(self):
        return self.run("return document.getElementById('status').textContent")

    def js(self, script, *args):
        """run() with `qt`, the names of Qt's elements (qt_elements), and `shadow`, the shadow
        root Qt draws the window in."""
        return self.run(
            f"const qt = {json.dumps(qt_elements.names())};\n"
            "const shadow = document.querySelector(qt.SHADOW_CONTAINER).shadowRoot;\n" +
            script, *args)

    def capture(self):
        width, height, data = self.js("""
            const canvas = shadow.querySelector(qt.CANVAS);
            const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width,
                                                              canvas.height).data;
            const rgb = new Uint8Array(rgba.length / 4 * 3);
            for (let i = 0, j = 0; i < rgba.length; i += 4) {
                rgb[j++] = rgba[i]; rgb[j++] = rgba[i + 1]; rgb[j++] = rgba[i + 2];
            }
            let text = '';
            for (let i = 0; i < rgb.length; i += 0x8000)
                text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
            return [canvas.width, canvas.height, btoa(text)];""")
        return Image(width, height, base64.b64decode(data))

    def settled(self, before=None):
        return settled('the page', self.capture, before)

    def mirrored_buttons(self):
        """Qt's mirror of the shown buttons for screen readers: name -> (x, y, w, h)."""
        found = self.js("""
            return [...shadow.querySelectorAll(`${qt.A11Y_CONTAINER} > button`)]
                .filter(b => b.ariaHidden !== 'true')
                .map(b => [b.textContent, parseInt(b.style.left), parseInt(b.style.top),
                           parseInt(b.style.width), parseInt(b.style.height)]);""")
        return {name: tuple(rect) for name, *rect in found}

    def accessibility_tree(self):
        """What Chromium gives a screen reader: (role, name) of each node it does not ignore."""
        nodes = self.browser.call('cdp', method='Accessibility.getFullAXTree')['nodes']
        return [(n['role'].get('value'), n.get('name', {}).get('value', ''))
                for n in nodes if not n.get('ignored')]

    def focused_node(self):
        """(role, name) of the node a screen reader reads from. Chromium's accessibility tree
        marks it focused below the document; Firefox's is read by the page's own DOM, where it
        is the focused element, through the shadow roots."""
        if BROWSER == 'chromium':
            nodes = self.browser.call('cdp', method='Accessibility.getFullAXTree')['nodes']
            focused = [(n['role'].get('value'), n.get('name', {}).get('value', ''))
                       for n in nodes
                       if not n.get('ignored') and n['role'].get('value') != 'RootWebArea' and
                       any(p['name'] == 'focused' and p['value'].get('value')
                           for p in n.get('properties', []))]
        else:
            focused = [tuple(self.run("""
                let element = document.activeElement;
                while (element && element.shadowRoot && element.shadowRoot.activeElement)
                    element = element.shadowRoot.activeElement;
                return element && element !== document.body
                    ? [element.getAttribute('role') || element.localName, element.textContent]
                    : [];"""))]
            focused = [node for node in focused if node]
        return focused[0] if len(focused) == 1 else focused

    def listen(self):
        """From now on, keeps what a screen reader is handed from the live region: it reads the
        region when its text changes, so each change to a text that is not empty, as the page
        leaves it at the end of a task, adds the region's sentences then."""
        self.run("""
            const region = document.getElementById('spoken');
            let last = region.textContent;
            window.heard = [];
            new MutationObserver(() => {
                if (region.textContent !== last && region.textContent !== '')
                    heard.push(...[...region.querySelectorAll('span')]
                        .map((sentence) => sentence.textContent));
                last = region.textContent;
            }).observe(region, { childList: true, subtree: true, characterData: true });""")

    def heard(self):
        return self.run('return window.heard')

    def console_warnings(self):
        """The console's warnings and errors, and the page's uncaught errors, since the last
        call."""
        return self.browser.call('warnings')

    def window_rect(self):
        """The window's client area in the viewport: (x, y, w, h)."""
        return tuple(round(v) for v in self.js("""
            const r = shadow.querySelector(qt.CANVAS).getBoundingClientRect();
            return [r.left, r.top, r.width, r.height];"""))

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

    def viewport(self):
        """The viewport as the pupil sees it: the page around the window included."""
        shot = subprocess.run(['convert', 'png:-', '-depth', '8', 'ppm:-'], check=True,
                              capture_output=True, input=self.browser.screenshot()).stdout
        return read_ppm(shot)

    def viewport_size(self):
        return tuple(self.run('return [innerWidth, innerHeight]'))

    def element_rects(self, selector):
        """(x, y, w, h) in the viewport of each shown element that selector names, out to the
        whole pixels its edges touch."""
        return [tuple(rect) for rect in self.run("""
            return [...document.querySelectorAll(arguments[0])]
                .map((e) => e.getBoundingClientRect()).filter((r) => r.width && r.height)
                .map((r) => [Math.floor(r.left), Math.floor(r.top),
                             Math.ceil(r.right) - Math.floor(r.left),
                             Math.ceil(r.bottom) - Math.floor(r.top)]);""", selector)]

    def keys(self, *keys):
        """Keys by xdotool's names, "shift+Tab" with its modifier held."""
        self.browser.call('keys', keys=keys)

    def close(self):
        self.browser.close()
        self.server.shutdown()
        self.server.server_close()


page = None


def setUpModule():
    """The page for the tests, every one of them served with the strict policy."""
    global page
    Handler.policy = STRICT_POLICY
    page = Page()
    print(f'served with Content-Security-Policy: {Handler.policy}', file=sys.stderr)


def tearDownModule():
    if page:
        page.close()


class TestPage(unittest.TestCase):
    """The page as a pupil meets it."""

    def test_page_starts_the_window(self):
        started = time.monotonic()
        self.assertEqual(page.open(), 'running', page.status())
        self.assertEqual(page.title(), TITLE)
        icon = page.run(
            "return fetch(document.querySelector('link[rel=icon]').href)"
            ".then(r => r.ok && r.headers.get('Content-Type'))")
        self.assertEqual(icon, 'image/vnd.microsoft.icon')
        # Centred at its own size, and nothing of the page over it.
        left, top, width, height = page.window_rect()
        self.assertEqual((width, height), CLIENT)
        viewport = page.viewport_size()
        for start, size, room in ((left, CLIENT[0], viewport[0]),
                                  (top, CLIENT[1], viewport[1])):
            self.assertLessEqual(abs(2 * start + size - room), 2, (start, size, room))
        # Nothing left of the start: no word over the window, and nothing gone wrong.
        self.assertEqual(page.status(), '')
        self.assertEqual(page.console_warnings(), [])
        centre = page.run(
            'return document.elementFromPoint(innerWidth / 2, innerHeight / 2).closest("#screen").id')
        self.assertEqual(centre, 'screen')
        print(f'\npage started in {time.monotonic() - started:.1f} s '
              f'(Qt up {page.run("return document.body.dataset.loadedAfter")} ms'
              ' after the start of the download)', file=sys.stderr)

    def test_narrow_page_scrolls(self):
        page.resize(500, 450)
        try:
            self.assertEqual(page.open(), 'running', page.status())
            scroll = page.run(
                'return [document.documentElement.scrollWidth, document.documentElement.scrollHeight]')
            self.assertGreaterEqual(scroll[0], CLIENT[0])
            self.assertGreaterEqual(scroll[1], CLIENT[1])
            self.assertEqual(page.window_rect()[2:], CLIENT)
        finally:
            page.resize(*VIEWPORT)

    def test_program_fetched_in_the_smallest_form_the_page_can_use(self):
        """From a server that sends files as they lie, the page fetches the program's gzip
        form and unpacks it; it falls back on the program itself where the form is missing or
        the browser cannot unpack it, and takes a form the server itself calls gzip-encoded:
        Chromium and Firefox unpack that one themselves, WebKit leaves a file of gzip's type
        as it came."""
        wasm = os.path.getsize(os.path.join(folder, 'cell-structure.wasm'))
        packed = os.path.getsize(os.path.join(folder, 'cell-structure.wasm.gz'))
        cases = [
            ('a plain server', {}, set(), False, {packed}),
            ('no gzip form on the server', {}, {'cell-structure.wasm.gz'}, False, {0}),
            ('a browser that cannot unpack gzip', {'without': 'DecompressionStream'}, set(),
             False, {0}),
            ('the gzip form sent gzip-encoded', {}, set(), True, {wasm, packed}),
        ]
        for what, how, missing, encoded, gz_bodies in cases:
            with self.subTest(what):
                Handler.missing, Handler.gzip_encoded = missing, encoded
                try:
                    self.assertEqual(page.open(**how), 'running', page.status())
                finally:
                    Handler.missing, Handler.gzip_encoded = set(), False
                # The bodies the page took, unpacked by the browser where encoded; a HEAD
                # request has none, nor has the server's answer 404 (Firefox counts its text).
                bodies = {path: size for path, size in page.run(
                    "return performance.getEntriesByType('resource').filter(e => e.decodedBodySize)"
                    ".map(e => [new URL(e.name).pathname.slice(1), e.decodedBodySize])")
                    if path not in missing}
                self.assertIn(bodies.get('cell-structure.wasm.gz', 0), gz_bodies, bodies)
                self.assertEqual(bodies.get('cell-structure.wasm', 0),
                                 0 if 0 not in gz_bodies else wasm, bodies)

    def test_bad_conditions_say_so_in_russian(self):
        cases = [
            ('no WebAssembly', {'without': 'WebAssembly'}, set(), 'WebAssembly'),
            ('the program not downloaded', {}, {'cell-structure.wasm', 'cell-structure.wasm.gz'},
             'Не удалось загрузить программу: сервер ответил «404'),
            ('its script not downloaded', {}, {'cell-structure.js'},
             'Не удалось загрузить программу'),
            ('a face not downloaded', {}, {'fonts/Z003-MediumItalic.otf'},
             'Не удалось загрузить программу'),
            ('opened as a file', {'url': 'file://' + os.path.join(folder, 'index.html')}, set(),
             'веб-сервер'),
            # What a browser older than the page's script makes of it (?. and ?? before
            # Chromium 80, Firefox 74, Safari 13.1).
            ('a browser too old for the page', {}, set(), 'Этот браузер слишком старый', True),
        ]
        for what, how, missing, said, *too_old in cases:
            with self.subTest(what):
                Handler.missing = missing
                Handler.unreadable = {'page.js'} if too_old else set()
                try:
                    state = page.open(**how)
                finally:
                    Handler.missing, Handler.unreadable = set(), set()
                self.assertEqual(state, 'problem', f'{what}: {page.status()!r}')
                self.assertIn(said, page.status())

    def test_without_javascript_says_so_in_russian(self):
        without = Page(scripts=False)
        self.addCleanup(without.close)
        without.browser.open(without.url)
        shown = without.run("""return [...document.querySelectorAll('.problem')]
            .filter((e) => e.getBoundingClientRect().height).map((e) => e.innerText)""")
        self.assertEqual(len(shown), 1, shown)
        self.assertIn('работает в браузере только с включённым JavaScript', shown[0])


class TestDisplays(unittest.TestCase):
    """The same clicks and keys, in the page and on the desktop, give the same displays."""

    def setUp(self):
        self.assertEqual(page.open(), 'running', page.status())
        bounded_wait('the overview buttons in the screen-reader mirror', page.mirrored_buttons,
                     until=lambda seen: len(seen) == 6)

    def compare(self, desktop, what, before_page=None, before_desktop=None):
        shown, expected = page.settled(before_page), desktop.settled(before_desktop)
        worst, where = shown.worst_square(expected)
        print(f'{what}: {worst:.1f} at {where}', file=sys.stderr)
        if worst > SQUARE_TOLERANCE or os.environ.get('CELL_KEEP_DISPLAYS'):
            stem = os.path.join(os.environ.get('CELL_KEEP_DISPLAYS', tempfile.gettempdir()),
                                'web-' + what.replace(' ', '-'))
            shown.save_png(stem + '-page.png')
            expected.save_png(stem + '-desktop.png')
        if worst > SQUARE_TOLERANCE:
            self.fail(f'{what}: the page differs from the desktop window by {worst:.1f} levels '
                      f'in the square at {where} (kept in {stem}-*.png)')
        return shown, expected

    def act(self, desktop, step):
        kind, *what = step
        if kind == 'click':
            x, y = centre_of(page.mirrored_buttons(), what[0])
            page.click(x, y)
            desktop.click(x, y)
        else:
            page.keys(*what)
            desktop.keys(*what)

    def test_commands(self):
        # Each step changes the display; the names come from Qt's mirror, so a click lands
        # where the page says the button is.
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
        desktop = Desktop()
        self.addCleanup(desktop.close)
        before = (None, None)
        for what, step in steps:
            with self.subTest(what):
                if step:
                    self.act(desktop, step)
                before = self.compare(desktop, what, *before)

    def test_captions_inside_their_buttons(self):
        page.click(*centre_of(page.mirrored_buttons(), 'Названия частей клетки: показать'))
        bounded_wait('the ten name buttons', page.mirrored_buttons,
                     until=lambda seen: len(seen) == 16)
        # Everything shown, and the focus frame, which is not a caption, on «Показать все»
        # below the window's lower edge.
        before = page.capture()
        page.keys('Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'space')
        shown = page.settled(before)
        buttons = page.mirrored_buttons()
        on_screen = {name: rect for name, rect in buttons.items()
                     if rect[1] + rect[3] <= CLIENT[1]}
        self.assertEqual(len(on_screen), 12, sorted(on_screen))
        for name, rect in sorted(on_screen.items()):
            with self.subTest(name):
                overrun, inked = caption_overrun(shown, rect)
                self.assertTrue(inked, f'«{name}» has no caption')
                if overrun:
                    self.fail(f'«{name}» at {rect}: {len(overrun)} pixels of caption ink at its '
                              f'left or right edge, the first at {overrun[0]}')


# Around the window the page shows its own background and its sizing controls, and nothing
# else: not a word of what it holds for screen readers.
PAGE_BACKGROUND = bytes((0x80, 0x80, 0x80))
SIZING_CONTROLS = '#sizing .grip, #maximise'
# The client height at which every control of the window shows, as on the desktop.
WHOLE_HEIGHT = 681


def assert_only_the_window(test, what, view, window, canvas, allowed):
    """The viewport `view` shows the window's pixels `canvas` at `window` (x, y, w, h), the
    rectangles `allowed` as they are, and the page's background everywhere else."""
    x, y, w, h = window
    # A control over the window (the restore button over a maximised one) hides what is under
    # it: there the window's own pixels stand in.
    shown = bytearray(view.crop(x, y, w, h).rgb)
    for ax, ay, aw, ah in allowed:
        for row in range(max(ay, y), min(ay + ah, y + h)):
            start, end = max(ax, x) - x, min(ax + aw, x + w) - x
            if start < end:
                at = ((row - y) * w + start) * 3, ((row - y) * w + end) * 3
                shown[at[0]:at[1]] = canvas.rgb[at[0]:at[1]]
    worst, where = Image(w, h, bytes(shown)).worst_square(canvas)
    test.assertLessEqual(worst, SQUARE_TOLERANCE, f'{what}: the viewport shows the window '
                         f'otherwise than it draws, by {worst:.1f} in the square at {where}')
    spared = [window, *allowed]
    for row in range(view.height):
        # The runs of this row that none of the spared rectangles covers.
        covered = sorted((max(0, rx), min(view.width, rx + rw)) for rx, ry, rw, rh in spared
                         if ry <= row < ry + rh)
        at = 0
        for start, end in [*covered, (view.width, view.width)]:
            if start > at:
                pixels = view.rgb[(row * view.width + at) * 3:(row * view.width + start) * 3]
                if pixels != PAGE_BACKGROUND * (start - at):
                    column = next(i for i in range(0, len(pixels), 3)
                                  if pixels[i:i + 3] != PAGE_BACKGROUND) // 3 + at
                    view.save_png(os.path.join(tempfile.gettempdir(), 'web-viewport.png'))
                    test.fail(f'{what}: the page shows {tuple(pixels[(column - at) * 3:][:3])} '
                              f'at ({column}, {row}), outside the window and its controls '
                              '(kept in web-viewport.png)')
            at = max(at, end)


class TestSizing(unittest.TestCase):
    """The window in the page is sized as the desktop's: its lower edge dragged by the mouse or
    a finger until every control shows, then maximised to the viewport and restored."""

    def setUp(self):
        # Room below the window for it to grow by the 116 pixels its lower buttons need.
        page.resize(VIEWPORT[0], 960)
        self.addCleanup(page.resize, *VIEWPORT)
        TestDisplays.setUp(self)

    compare = TestDisplays.compare

    def check_viewport(self, what):
        # The window done with its drawing first: a shot of the viewport while it draws
        # (Firefox's are slower to follow a resize) would not be what it shows.
        canvas = page.settled()
        assert_only_the_window(self, what, page.viewport(), page.window_rect(), canvas,
                               page.element_rects(SIZING_CONTROLS))

    def test_lower_edge_dragged_by_mouse_and_by_finger(self):
        lesson = Lesson(lesson_helper)
        lower = [lesson.button_for(command)['caption']
                 for command in ('ShowFunctions', 'HideFunctions', 'ShowAll', 'StartOver')]
        for by in ('mouse', 'finger'):
            with self.subTest(by):
                if by == 'finger' and TOUCHLESS:
                    self.skipTest('no touch input in this browser')
                self.assertEqual(page.open(), 'running', page.status())
                self.check_viewport(f'{by}: at start')
                left, top, width, height = page.window_rect()
                (gx, gy, gw, gh), = page.element_rects('#sizing .grip[data-edges="s"]')
                start = (gx + gw // 2, gy + gh // 2)
                end = (start[0], start[1] + WHOLE_HEIGHT - height)
                if by == 'mouse':
                    page.drag_viewport(start, end)
                else:
                    page.touch_viewport('start', *start)
                    for step in range(1, 9):
                        page.touch_viewport('move', start[0],
                                       start[1] + (end[1] - start[1]) * step // 8)
                    page.touch_viewport('end')
                # Taller by as much as the edge moved; its upper left corner where it was.
                # (Firefox may take the moves a little after they are sent.)
                bounded_wait('the window to follow its edge', page.window_rect,
                             until=lambda r: r == (left, top, width, WHOLE_HEIGHT))
                self.check_viewport(f'{by}: made taller')
                desktop = Desktop()
                self.addCleanup(desktop.close)
                desktop.resize(width, WHOLE_HEIGHT)
                before = self.compare(desktop, f'{by}: made taller')
                buttons = page.mirrored_buttons()
                for name in lower:
                    x, y, w, h = buttons[name]
                    self.assertLessEqual(y + h, WHOLE_HEIGHT, f'«{name}» still below the edge')
                    x, y = x + w // 2, y + h // 2
                    if by == 'mouse':
                        page.click(x, y)
                    else:
                        touch('start', x, y)
                        touch('end')
                    desktop.click(x, y)
                    before = self.compare(desktop, f'{by}: «{name}»', *before)
                    self.check_viewport(f'{by}: «{name}»')
                desktop.close()

    def test_maximised_and_restored(self):
        start = page.settled()
        rect = page.window_rect()
        (mx, my, mw, mh), = page.element_rects('#maximise')
        page.click_viewport(mx + mw // 2, my + mh // 2)
        viewport = page.viewport_size()
        self.assertEqual(bounded_wait('the window to fill the viewport', page.window_rect,
                                      until=lambda r: r[2:] != rect[2:]), (0, 0, *viewport))
        page.settled(start)
        self.check_viewport('maximised')
        # The restore button, where the maximise button was not.
        (mx, my, mw, mh), = page.element_rects('#maximise')
        page.click_viewport(mx + mw // 2, my + mh // 2)
        self.assertEqual(bounded_wait('the window to be restored', page.window_rect,
                                      until=lambda r: tuple(r[2:]) != viewport), rect)
        restored = page.settled()
        self.assertEqual(restored.rgb, start.rgb, 'the start display not as it was')
        self.check_viewport('restored')
        # Nor did the buttons take the keyboard's focus from the window.
        before = page.capture()
        page.keys('space')
        self.assertEqual(len(bounded_wait('the ten name buttons', page.mirrored_buttons,
                                          until=lambda seen: len(seen) == 16)), 16)
        page.settled(before)


# The page's download: the .br and .gz forms beside its large files, and the bytes a browser
# fetches to start the program from a plain server and from one that sends those forms.
# Today (faces cut to the lesson's characters, Qt built without what the window does not use,
# the program's gzip form taken from a plain server) 2.72 MB plain and 1.98 MB as brotli, which
# this Chromium takes from the loopback; with the program sent as it is from a plain server,
# 6.2 MB; with all of Qt's features, 10.75 and 3.64 MB. The limits leave room above today's
# figures and stay below what an uncut face (+0.70 MB plain, +0.3 MB as brotli), Qt's style
# icons (+0.36 MB either way) or the program sent as it is brings. WebKit takes brotli over https
# alone: from the loopback's http, gzip, 2.47 MB today.
PLAIN_LIMIT = 3_000_000
COMPRESSED_LIMIT = {'br': 2_100_000, 'gzip': 2_600_000}


class TestDownload(unittest.TestCase):
    """What a pupil's browser downloads."""

    def test_each_precompressed_file_is_its_source(self):
        """A server sends a .br or .gz form in place of its file: each must decompress to
        exactly that file, and no form may lack its file."""
        for name in download.PRECOMPRESSED:
            with open(os.path.join(folder, name), 'rb') as file:
                source = file.read()
            for suffix, decompress in (('.br', brotli.decompress), ('.gz', gzip.decompress)):
                with self.subTest(file=name + suffix):
                    with open(os.path.join(folder, name + suffix), 'rb') as file:
                        self.assertEqual(decompress(file.read()), source,
                                         f'{name}{suffix} is not {name} compressed')
        for top, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(top, name)
                if name.endswith(('.br', '.gz')):
                    self.assertTrue(os.path.isfile(path[:-3]),
                                    f'{os.path.relpath(path, folder)} without its file')

    def test_download_sizes(self):
        """From a plain server the page still runs and downloads little beyond the program;
        from a server that sends the precompressed forms, each large file comes compressed."""
        state, plain = download.measure(folder, download.PlainHandler, BROWSER)
        self.assertEqual(state, 'running')
        plain_total = sum(size for size, _, _ in plain.values())
        self.assertLess(plain_total, PLAIN_LIMIT, plain)
        state, packed = download.measure(folder, download.PrecompressedHandler, BROWSER)
        self.assertEqual(state, 'running')
        for name in download.PRECOMPRESSED:
            with self.subTest(file=name):
                self.assertIn(name, packed)
                size, coding, taken = packed[name]
                self.assertIn(coding, ('br', 'gzip'), f'{name} came as it is (took «{taken}»)')
                form = os.path.join(folder, name + ('.br' if coding == 'br' else '.gz'))
                self.assertGreaterEqual(size, os.path.getsize(form))
        packed_total = sum(size for size, _, _ in packed.values())
        self.assertLess(packed_total, COMPRESSED_LIMIT[packed['cell-structure.wasm'][1]], packed)
        print(f'\n  downloaded: {plain_total} bytes plain, {packed_total} precompressed',
              file=sys.stderr)


def centre_of(buttons, name):
    if name not in buttons:
        raise AssertionError(f'no button «{name}» among {sorted(buttons)}')
    x, y, w, h = buttons[name]
    return x + w // 2, y + h // 2


class TestAccessibility(unittest.TestCase):
    """What a screen reader gets from the page: Qt's mirror of the widgets, the program's
    announcements in the live region, and the focus on the mirror of the focused button."""

    def setUp(self):
        self.lesson = Lesson(lesson_helper)

    def caption(self, command):
        return self.lesson.button_for(command)['caption']

    def test_qt_element_names_are_the_programs(self):
        """The tests find Qt's elements by the names the program finds them by: a name that a
        Qt update renames, changed in app/accessibility/qt_wasm_elements.h, changes in
        tests/web/qt_elements.py with it."""
        self.assertEqual(qt_elements.names(), qt_elements.header_names())

    @chromium_only
    def test_buttons_by_name_and_a_function_that_appears(self):
        self.assertEqual(page.open(), 'running', page.status())
        overview = [b['caption'] for b in self.lesson.overview_buttons()]
        names = [self.lesson.buttons[part]['caption'] for part in self.lesson.parts()]
        nucleus = self.lesson.buttons['Command1']
        function = nucleus['description']

        def buttons():
            return {name for role, name in page.accessibility_tree() if role == 'button'}
        bounded_wait('the six buttons of the start in the accessibility tree',
                     buttons, until=lambda seen: set(overview) <= seen)
        self.assertEqual(buttons() & set(names), set(), 'name buttons before they are shown')
        # The picture is an image by its name, as on the desktop.
        self.assertIn(('image', self.lesson.picture), page.accessibility_tree())
        # Nothing unnamed to stop at: no text field for typing, which the window has no use for.
        self.assertEqual([node for node in page.accessibility_tree()
                          if node[0] == 'textbox'], [])
        page.click(*centre_of(page.mirrored_buttons(), self.caption('ShowNames')))
        bounded_wait('the ten name buttons in the accessibility tree',
                     buttons, until=lambda seen: set(names) <= seen)
        self.assertNotIn(function, str(page.accessibility_tree()))
        page.click(*centre_of(page.mirrored_buttons(), nucleus['caption']))
        bounded_wait("the nucleus's function in the accessibility tree",
                     page.accessibility_tree, until=lambda tree: function in str(tree))
        self.assertEqual(page.console_warnings(), [])

    def test_keyboard_road_heard_as_on_the_desktop(self):
        """Each key of a pupil's road by keyboard: the button a screen reader then reads from,
        and the sentences the program announces, as the desktop announces them to Orca."""
        self.assertEqual(page.open(), 'running', page.status())
        page.listen()
        road = keyboard_road(self.lesson)
        # Each step after the one before: a wrong one would make all that follow wrong too.
        expected = []
        for keys, focused, said in road:
            page.keys(*keys)
            expected += said
            bounded_wait(f'«{focused}» focused and {len(expected)} sentences heard after '
                         f'{"+".join(keys) or "the start"}',
                         lambda: (page.focused_node(), page.heard()),
                         until=lambda seen: seen == (('button', focused), expected))
            # And there it stays: one button a key, not on its way to another.
            time.sleep(0.3)
            self.assertEqual(page.focused_node(), ('button', focused),
                             f'after {"+".join(keys) or "the start"}')
        # Starting over has hidden the names; it has brought nothing to say.
        bounded_wait('the name buttons hidden', page.mirrored_buttons,
                     until=lambda seen: len(seen) == 6)
        self.assertEqual(page.heard(), expected)
        self.assertEqual(page.console_warnings(), [])
        print('\nThe live region on the road:', *page.heard(), sep='\n  ', file=sys.stderr)

    def test_focus_moved_by_a_screen_reader_moves_the_windows(self):
        """A screen reader may move the page's focus to the button it reads: keys then act on
        that button, and Tab goes on from it."""
        self.assertEqual(page.open(), 'running', page.status())
        page.listen()
        show_all = self.caption('ShowAll')
        bounded_wait(f'«{self.caption("ShowNames")}» focused', page.focused_node,
                     until=lambda seen: seen == ('button', self.caption('ShowNames')))
        page.js("""[...shadow.querySelectorAll(`${qt.A11Y_CONTAINER} > button`)]
                       .find((button) => button.textContent === arguments[0]).focus();""",
                show_all)
        page.keys('space')
        parts = [b for b in self.lesson.buttons.values() if b['command'] == 'SelectPart']
        everything = [said for part in parts[1:] + parts[:1]
                      for said in (part['caption'], part['description'])]
        bounded_wait(f'every function with its name after Space on «{show_all}»', page.heard,
                     until=lambda seen: seen == everything)
        # «Показать все» is last in the focus order; the first name button follows it.
        page.keys('Tab')
        bounded_wait(f'«{parts[1]["caption"]}» focused after Tab', page.focused_node,
                     until=lambda seen: seen == ('button', parts[1]['caption']))
        self.assertEqual(page.console_warnings(), [])


# Taps: whiteboards, tablets and touch laptops give the page touches, not clicks.

def touch(kind, x=None, y=None):
    """One finger at (x, y) in the window, as a touch screen sends it: 'start', 'move' to
    (x, y), or 'end'."""
    left, top, _, _ = page.window_rect() if x is not None else (0, 0, 0, 0)
    page.touch_viewport(kind, x if x is None else left + x, y if y is None else top + y)


def gesture(desktop, kind, rect):
    """The same gesture by finger in the page and by mouse on the desktop, from the centre of
    the button at rect: a tap; a press held a second; or a press dragged up off the button
    before it lifts."""
    x, y, w, h = rect
    x, y = x + w // 2, y + h // 2

    def mouse(*args):
        desktop._xdotool(*args)
    if kind == 'tap':
        touch('start', x, y)
        touch('end')
        desktop.click(x, y)
        return
    touch('start', x, y)
    mouse('mousemove', '--window', desktop.window, str(x), str(y), 'mousedown', '1')
    if kind == 'hold':
        time.sleep(1)
    else:
        # To a little above the button's upper edge, in steps as a finger moves.
        off = h // 2 + 20
        for step in range(1, 5):
            time.sleep(0.05)
            touch('move', x, y - off * step // 4)
            mouse('mousemove', '--window', desktop.window, str(x), str(y - off * step // 4))
    touch('end')
    mouse('mouseup', '1')


@unittest.skipIf(TOUCHLESS, 'no touch input in this browser')
class TestTaps(unittest.TestCase):
    """A tap in the page does what a click does on the desktop, once; a long press is a tap held
    longer, as a held click is a click; a finger dragged off a button presses nothing."""

    setUp = TestDisplays.setUp
    compare = TestDisplays.compare

    def test_gestures_act_as_the_mouse_does_on_the_desktop(self):
        lesson = Lesson(lesson_helper)
        show, hide = (lesson.button_for(command)['caption'] for command in ('ShowNames',
                                                                            'HideNames'))
        nucleus, cytoplasm = (lesson.buttons[name] for name in ('Command1', 'Command10'))

        def said(part):
            return [part['caption'], part['description']]
        # gesture, button, whether the display surely changes, what the program says of it.
        # «Начать с начала» lies below the window's lower edge, as on the desktop: keys reach
        # it, a finger cannot.
        steps = [
            ('tap', show, True, []),
            ('tap', nucleus['caption'], True, said(nucleus)),
            ('tap', hide, True, []),
            ('tap', show, True, []),
            # Pressing may move the focus frame, as it does on the desktop.
            ('drag', cytoplasm['caption'], False, []),
            ('hold', cytoplasm['caption'], True, said(cytoplasm)),
        ]
        desktop = Desktop()
        self.addCleanup(desktop.close)
        page.listen()
        before = self.compare(desktop, 'before the taps')
        expected = []
        for number, (kind, name, changes, heard) in enumerate(steps, 1):
            what = f'{number} {kind} on {name}'
            with self.subTest(what):
                gesture(desktop, kind, page.mirrored_buttons()[name])
                if changes:
                    before = self.compare(desktop, what, *before)
                else:
                    time.sleep(1)
                    before = self.compare(desktop, what)
                expected += heard
                bounded_wait(f'{len(expected)} sentences heard', page.heard,
                             until=lambda seen: seen == expected)
                # A second action would follow the first at once: a moment more to show it.
                time.sleep(0.5)
                self.assertEqual(page.heard(), expected)


# Installing: a browser that offers to install the page makes it an app of its own window.

def png_size(data):
    """A PNG's width and height, from its header."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n' and data[12:16] == b'IHDR', data[:16]
    return int.from_bytes(data[16:20], 'big'), int.from_bytes(data[20:24], 'big')


class TestInstallable(unittest.TestCase):
    """The page's manifest, which makes it installable as an app of its own window."""

    def test_manifest(self):
        self.assertEqual(page.open(), 'running', page.status())
        url, manifest = page.run("""
            const link = document.querySelector('link[rel=manifest]');
            return [link.href, await (await fetch(link.href)).json()];""")
        self.assertEqual(url, page.url + 'manifest.webmanifest')
        for field, expected in (('name', TITLE), ('lang', 'ru'), ('display', 'standalone')):
            with self.subTest(field):
                self.assertEqual(manifest[field], expected)
        self.assertTrue(0 < len(manifest['short_name']) <= 12, manifest['short_name'])
        self.assertEqual(urllib.parse.urljoin(url, manifest['start_url']), page.url)
        # The window's own colour, as the page draws it beside the lowest buttons' right ends.
        background = page.capture().crop(CLIENT[0] - 3, CLIENT[1] - 3, 1, 1).rgb
        self.assertEqual(manifest['background_color'], '#' + background.hex())
        sizes = {}
        for icon in manifest['icons']:
            with self.subTest(icon['src']):
                self.assertEqual(icon['type'], 'image/png')
                served, head = page.run("""
                    const answer = await fetch(new URL(arguments[0], arguments[1]));
                    const bytes = new Uint8Array(await answer.arrayBuffer()).subarray(0, 24);
                    return [answer.headers.get('Content-Type'),
                            btoa(String.fromCharCode(...bytes))];
                    """, icon['src'], url)
                self.assertEqual(served, 'image/png')
                width, height = png_size(base64.b64decode(head))
                self.assertEqual(icon['sizes'], f'{width}x{height}')
                sizes[width] = icon['src']
        self.assertLessEqual({192, 512}, set(sizes))

    @chromium_only
    def test_chromium_judges_it_installable(self):
        """From a secure origin, as a school's https server or the loopback gives it, where the
        page's service worker runs too."""
        secure = Page(host='127.0.0.1')
        self.addCleanup(secure.close)
        self.assertEqual(secure.open(), 'running', secure.status())
        found = secure.browser.call('cdp', method='Page.getAppManifest')
        self.assertEqual(found['url'], secure.url + 'manifest.webmanifest')
        self.assertEqual(found.get('errors', []), [])
        # The check wants the worker in control, which takes it a moment after the start.
        errors = bounded_wait('an installability check without errors', lambda: secure.browser.call(
            'cdp', method='Page.getInstallabilityErrors')['installabilityErrors'],
            until=lambda seen: seen == [], seconds=20)
        print(f'\ninstallability check: {errors}', file=sys.stderr)


# Offline: where browsers run service workers (https, localhost), the page's keeps its files
# after the first visit, so that the page opens without the server, until a new version's
# worker has all of that version's files.

class Site:
    """A folder served on the loopback at a port that stays the page's origin while the server
    stops and comes back, with that folder or another."""

    def __init__(self):
        self.server, self.port = None, 0

    def serve(self, directory):
        self.stop()
        self.server = http.server.ThreadingHTTPServer(
            ('127.0.0.1', self.port), functools.partial(Handler, directory=directory))
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None

    @property
    def url(self):
        return f'http://127.0.0.1:{self.port}/'


WORKER_FILE = re.compile(r"^    '([^']+)': '([0-9a-f]{64})',$", re.M)


def worker_text(directory):
    with open(os.path.join(directory, 'service-worker.js'), encoding='utf-8') as file:
        return file.read()


def worker_cache(directory):
    """What the folder's worker names its copy by: the version and the digest of the files."""
    text = worker_text(directory)
    version = re.search(r"^const version = '([^']*)';$", text, re.M).group(1)
    contents = re.search(r"^const contents = '([0-9a-f]+)';$", text, re.M).group(1)
    return f'{version} {contents}'


def rebuild_worker(directory, version=None, digests=()):
    """Rewrites the folder's worker as the build writes it for the files as they lie there now,
    but for the paths of `digests`, which it lists with those digests; with `version`, of that
    version."""
    text = worker_text(directory)
    listed = []
    for path, _ in WORKER_FILE.findall(text):
        with open(os.path.join(directory, 'index.html' if path == './' else path), 'rb') as file:
            digest = dict(digests).get(path) or hashlib.sha256(file.read()).hexdigest()
        listed.append((path, digest))
    text = WORKER_FILE.sub(lambda m: f"    '{m[1]}': '{dict(listed)[m[1]]}',", text)
    contents = hashlib.sha256(''.join(f'{d}  {p}\n' for p, d in listed).encode()).hexdigest()
    text = re.sub(r"^const contents = '[0-9a-f]+';$", f"const contents = '{contents[:16]}';",
                  text, flags=re.M)
    if version:
        text = re.sub(r"^const version = '[^']*';$", f"const version = '{version}';", text,
                      flags=re.M)
    with open(os.path.join(directory, 'service-worker.js'), 'w', encoding='utf-8') as file:
        file.write(text)


def retitled(directory, title):
    """A copy of the folder whose page has another title, its worker rebuilt for it."""
    copy = tempfile.mkdtemp()
    shutil.copytree(directory, copy, dirs_exist_ok=True)
    path = os.path.join(copy, 'index.html')
    with open(path, encoding='utf-8') as file:
        text = file.read()
    assert f'<title>{TITLE}</title>' in text
    with open(path, 'w', encoding='utf-8') as file:
        file.write(text.replace(f'<title>{TITLE}</title>', f'<title>{title}</title>'))
    rebuild_worker(copy)
    return copy


class TestOffline(unittest.TestCase):
    """The page from the browser's keeping: without the server, and after a new version."""

    def setUp(self):
        self.site = Site()
        self.addCleanup(self.site.stop)

    def fresh_browser(self):
        browser = Page(host='127.0.0.1')
        self.addCleanup(browser.close)
        return browser

    def kept(self, directory):
        """Waits until the page's worker is active with the copy that `directory`'s worker
        names, and no other, in the browser's caches."""
        name = f'cell-structure {self.site.url} {worker_cache(directory)}'

        def state():
            return self.browser.run("""
                return navigator.serviceWorker.getRegistration().then(async (registration) =>
                    [registration && !registration.installing && !registration.waiting &&
                     registration.active && registration.active.state, await caches.keys()]);""")
        bounded_wait(f'the worker active with the copy {name}', state,
                     until=lambda seen: seen[0] == 'activated' and name in seen[1], seconds=30)
        return state()[1], name

    def copy(self, title, **rebuild):
        copy = retitled(folder, title)
        self.addCleanup(shutil.rmtree, copy, ignore_errors=True)
        if rebuild:
            rebuild_worker(copy, **rebuild)
        return copy

    def test_opens_without_the_server(self):
        self.browser = self.fresh_browser()
        self.site.serve(folder)
        Handler.fetched.clear()
        self.assertEqual(self.browser.open(self.site.url), 'running', self.browser.status())
        self.kept(folder)
        # The page and the worker each took the program's gzip form from this plain server,
        # never the program as it is.
        self.assertEqual(Handler.fetched.count('cell-structure.wasm.gz'), 2, Handler.fetched)
        self.assertNotIn('cell-structure.wasm', Handler.fetched)
        self.site.stop()
        self.assertEqual(self.browser.open(self.site.url), 'running', self.browser.status())
        self.assertEqual(self.browser.title(), TITLE)
        bounded_wait('the overview buttons in the screen-reader mirror',
                     self.browser.mirrored_buttons, until=lambda seen: len(seen) == 6)
        self.browser.click(*centre_of(self.browser.mirrored_buttons(),
                                      'Названия частей клетки: показать'))
        bounded_wait('the ten name buttons', self.browser.mirrored_buttons,
                     until=lambda seen: len(seen) == 16)

    def test_new_version_replaces_the_old(self):
        self.browser = self.fresh_browser()
        new = worker_cache(folder).split()[0] + '.1'
        self.replaced_by(self.copy(f'{TITLE} {new}', version=new), f'{TITLE} {new}')

    def test_rebuilt_folder_of_the_same_version_replaces_the_old(self):
        """One file changed, the version number not: the next visit still brings it."""
        self.browser = self.fresh_browser()
        copy = self.copy(f'{TITLE} (rebuilt)')
        self.assertEqual(worker_cache(copy).split()[0], worker_cache(folder).split()[0])
        self.assertNotEqual(worker_cache(copy), worker_cache(folder))
        self.replaced_by(copy, f'{TITLE} (rebuilt)')

    def replaced_by(self, copy, title):
        self.site.serve(folder)
        self.assertEqual(self.browser.open(self.site.url), 'running', self.browser.status())
        self.kept(folder)
        # This visit finds the new build; its worker fetches all of it and takes over.
        self.site.serve(copy)
        self.assertEqual(self.browser.open(self.site.url), 'running', self.browser.status())
        caches, name = self.kept(copy)
        self.assertEqual(self.browser.open(self.site.url), 'running', self.browser.status())
        self.assertEqual(self.browser.title(), title)
        self.assertEqual(caches, [name], 'the old copy kept beside the new')
        # And the new build as the browser keeps it, without the server.
        self.site.stop()
        self.assertEqual(self.browser.open(self.site.url), 'running', self.browser.status())
        self.assertEqual(self.browser.title(), title)

    def test_half_updated_folder_never_kept(self):
        """A server caught halfway through a copy of another build: its page and worker, the
        old program. The worker keeps none of it, and the page opens offline as it was."""
        self.browser = self.fresh_browser()
        copy = self.copy(f'{TITLE} (half)', digests={'cell-structure.wasm': '0' * 64})
        self.site.serve(folder)
        self.assertEqual(self.browser.open(self.site.url), 'running', self.browser.status())
        _, kept = self.kept(folder)
        self.site.serve(copy)
        # The browser's check for a new worker, as a visit makes it, and the install it starts.
        outcome = self.browser.run("""
            return navigator.serviceWorker.getRegistration().then(async (registration) => {
                await registration.update().catch(() => {});
                const worker = registration.installing || registration.waiting;
                if (worker)
                    await new Promise((settled) => {
                        const check = () => ['redundant', 'activated'].includes(worker.state) &&
                            settled();
                        worker.addEventListener('statechange', check);
                        check();
                    });
                return [worker ? worker.state : 'none', await caches.keys()];
            });""")
        self.assertEqual(outcome, ['redundant', [kept]], 'the half-updated build kept')
        self.site.stop()
        self.assertEqual(self.browser.open(self.site.url), 'running', self.browser.status())
        self.assertEqual(self.browser.title(), TITLE)

    def test_plain_http_runs_without_it(self):
        """From a school's server by name over http: no worker, and not a word of it."""
        self.assertEqual(page.open(), 'running', page.status())
        self.assertEqual(page.run("return [isSecureContext, 'serviceWorker' in navigator]"),
                         [False, False])
        self.assertEqual(page.console_warnings(), [])


if __name__ == '__main__':
    outcome = unittest.main(verbosity=2, exit=False).result
    # A test whose cases fail is one failed test, whatever the number of its cases.
    failed = len({getattr(test, 'test_case', test).id()
                  for test, _ in outcome.failures + outcome.errors})
    skipped = len(outcome.skipped)
    print(f'web, {BROWSER}: {outcome.testsRun - failed - skipped} passed, {skipped} skipped, '
          f'{failed} failed')
    sys.exit(1 if failed or not outcome.testsRun else 0)
