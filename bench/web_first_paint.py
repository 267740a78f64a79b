#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How long the page takes from navigation to the first painted window, in a headless browser
(Chromium unless BROWSER says firefox) with a fresh profile each time (nothing cached), served
from the loopback. A benchmark, not a test: it prints the times and checks nothing. The loopback
has no limit on what it carries; with MBIT, Chromium lets the page download at most that many
megabits a second, with 20 ms of latency, as a pupil's share of a school's Wi-Fi would.

    CELL_WEB_DRIVER=$(tests/harness/web-driver.sh) bench/web_first_paint.py WEB_FOLDER [RUNS [MBIT]]
    (on Debian 13, with tools/web/debian-packages.txt)
"""

import os
import statistics
import sys

# bench/pagetest: the page's test harness.
from pagetest.browser import Browser
from pagetest.page import script  # the page's operations, by name
from pagetest.server import Site

folder = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
mbit = float(sys.argv[3]) if len(sys.argv) > 3 else None
browser = os.environ.get('BROWSER', 'chromium')
site = Site(folder)

times = []
for run in range(runs):
    page = Browser(browser)
    try:
        if mbit:
            page.call('cdp', method='Network.enable')
            page.call('cdp', method='Network.emulateNetworkConditions', params={
                'offline': False, 'latency': 20, 'downloadThroughput': mbit * 125_000,
                'uploadThroughput': mbit * 125_000})
        page.open(site.url())
        # Polled each frame until the window's canvas holds a pixel that is not blank.
        painted = page.call('run', seconds=130, script=script('firstPaint'), args=[])
    finally:
        page.close()
    if painted is None:
        sys.exit('the window was not painted within 120 s')
    times.append(painted[0])
    print(f'run {run + 1}: first painted window {painted[0]:.0f} ms after navigation '
          f'(Qt started {painted[1]:.0f} ms after the download began)')
site.stop()
print(f'median {statistics.median(times):.0f} ms, from {min(times):.0f} to {max(times):.0f} ms')
