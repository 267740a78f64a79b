# SPDX-License-Identifier: MIT
"""A folder served on the loopback (127.0.0.1, a port of the system's choosing), quietly, in a
thread of this process; a browser reaches it by 127.0.0.1 or by any name its host mapping sends
there (tests/web/pagetest/browser.py's `hosts`).

Each Site keeps its own state, which its requests read and write: the faults it is set to
(files missing, scripts a browser cannot read, .gz files sent gzip-encoded), the rate at which
it trickles the program to a pupil's slow line, the
Content-Security-Policy it sends, whether it sends a file's .br or .gz form where the request
takes it, as nginx's brotli_static and gzip_static do, and what it was asked for and sent."""

import contextlib
import http.server
import os
import sys
import threading
import time
import urllib.parse

ENCODINGS = (('br', '.br'), ('gzip', '.gz'))
# The policy a careful school's server sends, which every test is served with: nothing from
# elsewhere, no script made from a string, no inline script or style, no data: image. Qt's
# wasm platform brings an inline stylesheet and data: images of its own, which page.js keeps
# within it.
STRICT_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'"
# What a browser older than the page's script makes of it (?. and ?? before Chromium 80,
# Firefox 74, Safari 13.1): a syntax error.
UNREADABLE_SCRIPT = b'const unread = ;\n'


class Site:
    """`folder` served at once; serve() changes the folder, at the same port, so that the
    page's origin stays while the server stops and comes back."""

    def __init__(self, folder, policy=None, precompressed=False, trickle=None):
        self.policy, self.precompressed = policy, precompressed
        self.missing = set()  # paths answered with 404, as a server without those files would
        self.unreadable = set()  # scripts answered with UNREADABLE_SCRIPT
        self.gzip_encoded = False  # .gz files sent with Content-Encoding: gzip
        self.trickle = trickle  # bytes a second for the program's files, or as fast as can be
        self.fetched = []  # the paths asked for by GET, in order
        self.sent = {}  # per path of a GET: (bytes sent, Content-Encoding, Accept-Encoding)
        self.server, self.port = None, 0
        self.serve(folder)

    def serve(self, folder):
        self.stop()
        self.folder = folder
        self.server = _Server(('127.0.0.1', self.port), _Handler)
        self.server.site = self
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, host='127.0.0.1'):
        return f'http://{host}:{self.port}/'

    @contextlib.contextmanager
    def faults(self, missing=(), unreadable=(), gzip_encoded=False):
        """The site with those faults while the block runs."""
        self.missing, self.unreadable, self.gzip_encoded = set(missing), set(unreadable), \
            gzip_encoded
        try:
            yield self
        finally:
            self.missing, self.unreadable, self.gzip_encoded = set(), set(), False

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop()


class _Server(http.server.ThreadingHTTPServer):
    site = None

    def handle_error(self, request, client_address):
        # A browser closed as soon as it has what it was waiting for leaves downloads unread:
        # not the server's fault, and nothing to print.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class _Counted:
    """A stream that counts what is written to it, and writes it at `rate` bytes a second if
    that is set."""

    def __init__(self, stream):
        self.stream, self.count, self.rate = stream, 0, None

    def write(self, data):
        if not self.rate:
            self.count += len(data)
            return self.stream.write(data)
        piece = max(1, self.rate // 20)
        for start in range(0, len(data), piece):
            chunk = data[start:start + piece]
            self.stream.write(chunk)
            self.stream.flush()
            self.count += len(chunk)
            time.sleep(len(chunk) / self.rate)
        return len(data)

    def __getattr__(self, name):
        return getattr(self.stream, name)


def accepted(header):
    """The content codings an Accept-Encoding header takes (those without q=0)."""
    taken = set()
    for item in header.split(','):
        coding, *parameters = [part.strip() for part in item.split(';')]
        if coding and not any(p.replace(' ', '') in ('q=0', 'q=0.0', 'q=0.00', 'q=0.000')
                              for p in parameters):
            taken.add(coding.lower())
    return taken


class _Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, request, client_address, server):
        self.site = server.site
        super().__init__(request, client_address, server, directory=self.site.folder)

    def setup(self):
        super().setup()
        self.wfile = _Counted(self.wfile)

    def handle_one_request(self):
        before, self.coding = self.wfile.count, ''
        super().handle_one_request()
        if getattr(self, 'command', None) == 'GET' and self.wfile.count > before:
            path = urllib.parse.urlsplit(self.path).path.lstrip('/') or 'index.html'
            self.site.sent[path] = (self.wfile.count - before, self.coding,
                                    self.headers.get('Accept-Encoding', ''))

    def do_GET(self):
        name = self.path.lstrip('/')
        self.site.fetched.append(name)
        self.wfile.rate = self.site.trickle if name.startswith('cell-structure.wasm') else None
        if name in self.site.missing:
            self.send_error(404)
        elif name in self.site.unreadable:
            self.send_response(200)
            self.send_header('Content-Type', 'text/javascript')
            self.send_header('Content-Length', str(len(UNREADABLE_SCRIPT)))
            self.end_headers()
            self.wfile.write(UNREADABLE_SCRIPT)
        elif not self.send_form(with_body=True):
            super().do_GET()

    def do_HEAD(self):
        if self.path.lstrip('/') in self.site.missing:
            self.send_error(404)
        elif not self.send_form(with_body=False):
            super().do_HEAD()

    def send_form(self, with_body):
        """A file's .br or .gz form, with its Content-Encoding and the file's own
        Content-Type, where the site sends them and the request takes that coding."""
        if not self.site.precompressed:
            return False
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

    def send_header(self, keyword, value):
        if keyword.lower() == 'content-encoding':
            self.coding = value
        super().send_header(keyword, value)

    def end_headers(self):
        # Each visit fetches afresh: a file that went missing must not come from the cache.
        self.send_header('Cache-Control', 'no-store')
        if self.site.policy:
            self.send_header('Content-Security-Policy', self.site.policy)
            self.send_header('X-Content-Type-Options', 'nosniff')
        if self.site.gzip_encoded and self.path.endswith('.gz'):
            self.send_header('Content-Encoding', 'gzip')
        super().end_headers()

    def log_message(self, *args):
        pass
