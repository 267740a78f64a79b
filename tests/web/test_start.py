# SPDX-License-Identifier: MIT
"""The page as a pupil meets it: the window started, centred and whole, or a word in Russian of
why not; the program fetched in the smallest form the browser can use."""

import os
import re
import sys
import time

from pagetest import images
from pagetest.page import CLIENT, TITLE, VIEWPORT
from pagetest.road import bounded_wait


def test_page_starts_the_window(page):
    started = time.monotonic()
    assert page.open() == 'running', page.status()
    assert page.title() == TITLE
    assert page.call('iconType') == 'image/vnd.microsoft.icon'
    # Centred at its own size, and nothing of the page over it.
    left, top, width, height = page.window_rect()
    assert (width, height) == CLIENT
    viewport = page.viewport_size()
    for start, size, room in ((left, CLIENT[0], viewport[0]), (top, CLIENT[1], viewport[1])):
        assert abs(2 * start + size - room) <= 2, (start, size, room)
    # Nothing left of the start: no word over the window, and nothing gone wrong.
    assert page.status() == ''
    assert page.console_warnings() == []
    assert page.call('atCentre') == 'screen'
    print(f'\npage started in {time.monotonic() - started:.1f} s '
          f'(Qt up {page.call("loadedAfter")} ms after the start of the download)',
          file=sys.stderr)


def test_slow_line_shows_the_window_at_once_and_the_download_growing(serve, new_page, folder):
    """The program trickled as to a pupil's phone at home: the window's place shows the window
    as it will start within a few seconds, a bar under it grows with the bytes, its text says
    how far in Russian; then the program takes over with no visible change, and the bar goes."""
    with open(os.path.join(folder, 'start-1x.webp'), 'rb') as file:
        picture = images.from_png(file.read())
    page = new_page(serve(trickle=200_000))
    started = time.monotonic()
    page.browser.open(page.url)

    def shown():
        place = page.browser.run("""const picture = document.getElementById('start-picture');
            const r = picture?.complete && picture.getBoundingClientRect();
            return r ? [r.left, r.top] : null;""")
        if not place:
            return None
        x, y = (round(v) for v in place)
        return images.worst_square(images.crop(page.viewport(), x, y, *picture.size), picture)
    worst, where = bounded_wait('the start picture in the window\'s place', shown,
                                until=lambda seen: seen and seen[0] <= images.SQUARE_TOLERANCE,
                                seconds=10)
    shown_after = time.monotonic() - started
    seen = []
    deadline = time.monotonic() + 60
    while page.call('state') is None and time.monotonic() < deadline:
        bar, value, text = page.call('progress')
        if bar:
            seen.append((value, text))
        time.sleep(0.2)
    assert page.call('state') == 'running', page.status()
    assert page.call('progress')[0] is False, 'the bar stays once the program runs'
    growing = sorted({value for value, _ in seen if 0 < value < 1})
    assert len(growing) >= 3, f'the bar did not grow: {seen}'
    for _, text in seen:
        assert re.fullmatch(r'Загрузка программы: \d+,\d из \d+,\d МБ', text), text
    # The window drawn by the program where the picture was, square for square.
    drawn = page.settled()
    bounded_wait('the start picture to go', lambda: page.element_rects('#start-picture'),
                 until=lambda rects: rects == [])
    worst, where = images.worst_square(drawn, picture)
    if worst > images.SQUARE_TOLERANCE:
        stem = images.keep([('drawn', drawn), ('picture', picture)], 'start picture')
        raise AssertionError(f'the window drawn differs from its start picture by {worst:.1f} '
                             f'levels in the square at {where} (kept in {stem}-*.png)')
    print(f'\nstart picture shown {shown_after:.1f} s after the page was asked for; the bar '
          f'looked at {len(seen)} times, from {seen[0]} to {seen[-1]}; the window drawn '
          f'{worst:.1f} levels from the picture at worst', file=sys.stderr)


def test_narrow_page_scrolls(page):
    page.resize(500, 450)
    try:
        assert page.open() == 'running', page.status()
        width, height = page.call('scrollSize')
        assert width >= CLIENT[0]
        assert height >= CLIENT[1]
        assert page.window_rect()[2:] == CLIENT
    finally:
        page.resize(*VIEWPORT)


def test_program_fetched_in_the_smallest_form_the_page_can_use(page, folder, site, cases):
    """From a server that sends files as they lie, the page fetches the program's gzip form
    and unpacks it; it falls back on the program itself where the form is missing or the
    browser cannot unpack it, and takes a form the server itself calls gzip-encoded: Chromium
    and Firefox unpack that one themselves, WebKit leaves a file of gzip's type as it came."""
    wasm = os.path.getsize(os.path.join(folder, 'cell-structure.wasm'))
    packed = os.path.getsize(os.path.join(folder, 'cell-structure.wasm.gz'))
    table = [
        ('a plain server', {}, set(), False, {packed}),
        ('no gzip form on the server', {}, {'cell-structure.wasm.gz'}, False, {0}),
        ('a browser that cannot unpack gzip', {'without': 'DecompressionStream'}, set(),
         False, {0}),
        ('the gzip form sent gzip-encoded', {}, set(), True, {wasm, packed}),
    ]
    for what, how, missing, encoded, gz_bodies in table:
        with cases(what):
            with site.faults(missing=missing, gzip_encoded=encoded):
                assert page.open(**how) == 'running', page.status()
            # The bodies the page took, unpacked by the browser where encoded; a HEAD request
            # has none, nor has the server's answer 404 (Firefox counts its text).
            bodies = {path: size for path, size in page.call('resourceBodies')
                      if path not in missing}
            assert bodies.get('cell-structure.wasm.gz', 0) in gz_bodies, bodies
            assert bodies.get('cell-structure.wasm', 0) == (0 if 0 not in gz_bodies
                                                            else wasm), bodies


def test_bad_conditions_say_so_in_russian(page, folder, site, cases):
    table = [
        ('no WebAssembly', {'without': 'WebAssembly'}, set(), 'WebAssembly'),
        ('the program not downloaded', {}, {'cell-structure.wasm', 'cell-structure.wasm.gz'},
         'Не удалось загрузить программу: сервер ответил «404'),
        ('its script not downloaded', {}, {'cell-structure.js'},
         'Не удалось загрузить программу'),
        ('a face not downloaded', {}, {'fonts/Z003-MediumItalic.otf'},
         'Не удалось загрузить программу'),
        ('opened as a file', {'url': 'file://' + os.path.join(folder, 'index.html')}, set(),
         'веб-сервер'),
        # What a browser older than the page's script makes of it.
        ('a browser too old for the page', {}, set(), 'Этот браузер слишком старый', True),
    ]
    for what, how, missing, said, *too_old in table:
        with cases(what):
            with site.faults(missing=missing, unreadable={'page.js'} if too_old else ()):
                state = page.open(**how)
            assert state == 'problem', f'{what}: {page.status()!r}'
            assert said in page.status()


def test_without_javascript_says_so_in_russian(site, new_page):
    without = new_page(site, scripts=False)
    without.browser.open(without.url)
    shown = without.call('shownProblems')
    assert len(shown) == 1, shown
    assert 'работает в браузере только с включённым JavaScript' in shown[0]
    # Nor the window's start picture over it, which no program would take away.
    assert without.element_rects('#start-picture') == []
