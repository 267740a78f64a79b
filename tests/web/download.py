# SPDX-License-Identifier: MIT
"""What a browser downloads to start the page: the page's test and bench/web_download.py share
this. Serves the folder on the loopback, either plainly or, as nginx's gzip_static and
brotli_static do, sending a file's .br or .gz form where the request's Accept-Encoding takes it;
opens the page in a fresh headless browser (tests/web/browser.py) and counts what the server
sent for each request: its headers and body, as they went over the wire."""

import functools
import http.server
import os
import threading
import time
import urllib.parse

from browser import Browser

# The files that come in a .br and a .gz form beside them, from the folder's top.
PRECOMPRESSED = ('cell-structure.wasm', 'cell-structure.js', 'qtloader.js', 'page.js',
                 'fonts/DejaVuSansCondensed.ttf', 'fonts/Z003-MediumItalic.otf')
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))


class Counted:
    """A stream that counts what is written to it."""

    def __init__(self, stream):
        self.stream, self.count = stream, 0

    def write(self, data):
        self.count += len(data)
        return self.stream.write(data)

    def __getattr__(self, name):
        return getattr(self.stream, name)


class PlainHandler(http.server.SimpleHTTPRequestHandler):
    """Files as they are, as python3 -m http.server sends them; nothing cached. Each GET's
    answer goes into `sent` (path -> bytes sent, Content-Encoding, the request's
    Accept-Encoding)."""

    sent = {}

    def setup(self):
        super().setup()
        self.wfile = Counted(self.wfile)

    def handle_one_request(self):
        before, self.coding = self.wfile.count, ''
        super().handle_one_request()
        if getattr(self, 'command', None) == 'GET' and self.wfile.count > before:
            path = urllib.parse.urlsplit(self.path).path.lstrip('/') or 'index.html'
            self.sent[path] = (self.wfile.count - before, self.coding,
                               self.headers.get('Accept-Encoding', ''))

    def send_header(self, keyword, value):
        if keyword.lower() == 'content-encoding':
            self.coding = value
        super().send_header(keyword, value)

    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def log_message(self, *args):
        pass


def accepted(header):
    """The content codings an Accept-Encoding header takes (those without q=0)."""
    taken = set()
    for item in header.split(','):
        coding, *parameters = [part.strip() for part in item.split(';')]
        if coding and not any(p.replace(' ', '') in ('q=0', 'q=0.0', 'q=0.00', 'q=0.000')
                              for p in parameters):
            taken.add(coding.lower())
    return taken


class PrecompressedHandler(PlainHandler):
    """A file's .br or .gz form, with its Content-Encoding and the file's own Content-Type,
    where the browser takes that coding; else the file."""

    def do_GET(self):
        self.send_form(with_body=True) or super().do_GET()

    def do_HEAD(self):
        self.send_form(with_body=False) or super().do_HEAD()

    def send_form(self, with_body):
        path = self.translate_path(self.path)
        taken = accepted(self.headers.get('Accept-Encoding', ''))
        for coding, suffix in ENCODINGS:
            if coding in taken and os.path.isfile(path + suffix):
                with open(path + suffix, 'rb') as file:
                    body = file.read()
                self.send_response(200)
                self.send_header('Content-Type', self.guess_type(path))
                self.send_header('Content-Encoding', coding)
                self.send_header('Content-Length', str(len(body)))
                self.send_header('Vary', 'Accept-Encoding')
                self.end_headers()
                if with_body:
                    self.wfile.write(body)
                return True
        return False


def measure(folder, handler, browser='chromium', timeout=60):
    """Loads the page once in a fresh browser from a server with `handler` until it runs the
    program, with no service worker to fetch the files a second time. Returns the state the
    page reached and, per path fetched, (bytes sent, Content-Encoding of the answer,
    Accept-Encoding of the request)."""
    counting = type('Counting', (handler,), {'sent': {}})
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0),
                                             functools.partial(counting, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    page = Browser(browser)
    try:
        page.open(f'http://127.0.0.1:{server.server_address[1]}/',
                  preload='delete Navigator.prototype.serviceWorker;')
        deadline = time.monotonic() + timeout
        state = None
        while state not in ('running', 'problem') and time.monotonic() < deadline:
            time.sleep(0.1)
            state = page.run('return document.body.dataset.state')
    finally:
        page.close()
        server.shutdown()
        server.server_close()
    return state, dict(counting.sent)
