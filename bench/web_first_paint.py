#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How long the page takes from navigation to the first painted window, in a headless browser
(Chromium unless BROWSER says firefox) with a fresh profile each time (nothing cached), served
from the loopback. A benchmark, not a test: it prints the times and checks nothing. The loopback
has no limit on what it carries; with MBIT, Chromium lets the page download at most that many
megabits a second, with 20 ms of latency, as a pupil's share of a school's Wi-Fi would.

    CELL_WEB_DRIVER=$(tools/web/driver.sh) bench/web_first_paint.py WEB_FOLDER [RUNS [MBIT]]
    (on Debian 13, with tools/web/debian-packages.txt)
"""

import functools
import http.server
import os
import statistics
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
from browser import Browser  # noqa: E402
from qt_elements import CANVAS, SHADOW_CONTAINER  # noqa: E402

folder = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
mbit = float(sys.argv[3]) if len(sys.argv) > 3 else None
browser = os.environ.get('BROWSER', 'chromium')


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(
    ('127.0.0.1', 0), functools.partial(Handler, directory=folder))
threading.Thread(target=server.serve_forever, daemon=True).start()
url = f'http://127.0.0.1:{server.server_address[1]}/'

# Polls each frame until the window's canvas holds a pixel that is not blank; resolves with
# the time since navigation began. Its arguments: Qt's names of the canvas's shadow host and
# of the canvas.
FIRST_PAINT = """
const [shadowContainer, canvasName] = arguments;
return new Promise((done) => { const look = () => {
    const host = document.querySelector(shadowContainer);
    const canvas = host?.shadowRoot?.querySelector(canvasName);
    if (canvas && canvas.width) {
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        for (let i = 3; i < data.length; i += 4 * 97)
            if (data[i]) { done([performance.now(), Number(document.body.dataset.loadedAfter)]); return; }
    }
    if (performance.now() > 120000) { done(null); return; }
    requestAnimationFrame(look);
}; look(); });
"""

times = []
for run in range(runs):
    page = Browser(browser)
    try:
        if mbit:
            page.call('cdp', method='Network.enable')
            page.call('cdp', method='Network.emulateNetworkConditions', params={
                'offline': False, 'latency': 20, 'downloadThroughput': mbit * 125_000,
                'uploadThroughput': mbit * 125_000})
        page.open(url)
        painted = page.call('run', seconds=130, script=FIRST_PAINT,
                             args=[SHADOW_CONTAINER, CANVAS])
    finally:
        page.close()
    if painted is None:
        sys.exit('the window was not painted within 120 s')
    times.append(painted[0])
    print(f'run {run + 1}: first painted window {painted[0]:.0f} ms after navigation '
          f'(Qt started {painted[1]:.0f} ms after the download began)')
server.shutdown()
print(f'median {statistics.median(times):.0f} ms, from {min(times):.0f} to {max(times):.0f} ms')
