# SPDX-License-Identifier: MIT
"""What a browser downloads to start the page: the page's test and bench/web_download.py share
this. Serves the folder on the loopback, either plainly or, as nginx's gzip_static and
brotli_static do, sending a file's .br or .gz form where the request's Accept-Encoding takes it;
opens the page in a fresh headless Chromium and sums what the Chrome DevTools Protocol's
Network.loadingFinished events say came over the wire (encodedDataLength: headers and body as
sent)."""

import functools
import http.server
import json
import os
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# The files that come in a .br and a .gz form beside them, from the folder's top.
PRECOMPRESSED = ('cell-structure.wasm', 'cell-structure.js', 'qtloader.js', 'page.js',
                 'fonts/DejaVuSansCondensed.ttf', 'fonts/Z003-MediumItalic.otf')
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))


class PlainHandler(http.server.SimpleHTTPRequestHandler):
    """Files as they are, as python3 -m http.server sends them; nothing cached."""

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


def measure(folder, handler, timeout=60):
    """Loads the page once in a fresh Chromium from a server with `handler` until it runs the
    program. Returns the state the page reached and, per path fetched, (bytes over the wire,
    Content-Encoding of the answer, Accept-Encoding of the request)."""
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0),
                                             functools.partial(handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f'http://127.0.0.1:{server.server_address[1]}/'
    profile = tempfile.mkdtemp()
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ('--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update',
                     '--disable-sync', f'--user-data-dir={profile}', '--window-size=900,800',
                     '--force-device-scale-factor=1'):
        options.add_argument(argument)
    options.set_capability('goog:loggingPrefs', {'performance': 'ALL'})
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    driver = webdriver.Chrome(options=options, service=Service('/usr/bin/chromedriver'))
    try:
        driver.get(url)
        deadline = time.monotonic() + timeout
        state = None
        while state not in ('running', 'problem') and time.monotonic() < deadline:
            time.sleep(0.1)
            state = driver.execute_script('return document.body.dataset.state')
        events = [json.loads(entry['message'])['message']
                  for entry in driver.get_log('performance')]
    finally:
        driver.quit()
        server.shutdown()
        server.server_close()
        shutil.rmtree(profile, ignore_errors=True)

    requests, answers, sent_headers, fetched = {}, {}, {}, {}
    for event in events:
        method, params = event.get('method'), event.get('params', {})
        if method == 'Network.requestWillBeSent':
            requests[params['requestId']] = params['request']
        elif method == 'Network.requestWillBeSentExtraInfo':
            # The headers as the network stack sent them, Accept-Encoding among them.
            sent_headers[params['requestId']] = params.get('headers', {})
        elif method == 'Network.responseReceived':
            answers[params['requestId']] = params['response']
        elif method == 'Network.loadingFinished' and params['requestId'] in requests:
            request = requests[params['requestId']]
            if not request['url'].startswith(url):
                continue
            headers = {k.lower(): v for k, v in answers.get(params['requestId'], {})
                       .get('headers', {}).items()}
            sent = {k.lower(): v for k, v in sent_headers.get(params['requestId'],
                                                              request.get('headers', {})).items()}
            path = request['url'][len(url):] or 'index.html'
            fetched[path] = (int(params['encodedDataLength']),
                             headers.get('content-encoding', ''),
                             sent.get('accept-encoding', ''))
    return state, fetched
