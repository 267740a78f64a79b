# SPDX-License-Identifier: MIT
"""What a browser downloads to start the page: the page's test (tests/web/test_download.py) and
bench/web_download.py share this. Serves the folder on the loopback (server.Site), either
plainly or sending a file's .br or .gz form where the request's Accept-Encoding takes it; opens
the page in a fresh headless browser (tests/web/pagetest/browser.py) and counts what the server sent for
each request: its headers and body, as they went over the wire."""

import time

from .browser import Browser

from .page import script
from .server import Site

# The files that come in a .br and a .gz form beside them, from the folder's top.
PRECOMPRESSED = ('cell-structure.wasm', 'cell-structure.js', 'qtloader.js', 'page.js',
                 'fonts/DejaVuSansCondensed.ttf', 'fonts/Z003-MediumItalic.otf')


def measure(folder, precompressed, browser='chromium', timeout=60):
    """Loads the page once in a fresh browser, from a plain server or one that sends the
    precompressed forms, until it runs the program, with no service worker to fetch the files
    a second time. Returns the state the page reached and, per path fetched, (bytes sent,
    Content-Encoding of the answer, Accept-Encoding of the request)."""
    with Site(folder, precompressed=precompressed) as site:
        page = Browser(browser)
        try:
            page.open(site.url(), preload='delete Navigator.prototype.serviceWorker;')
            deadline = time.monotonic() + timeout
            state = None
            while state not in ('running', 'problem') and time.monotonic() < deadline:
                time.sleep(0.1)
                state = page.run(script('state'))
        finally:
            page.close()
        return state, dict(site.sent)
