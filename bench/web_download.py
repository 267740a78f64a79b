#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The bytes a browser downloads to start the page, file by file, from a plain server and from
one that sends the .br and .gz forms beside the large files, in a headless browser with a fresh
profile each time, served from the loopback. A benchmark, not a test: it prints the figures
(the bytes the server sent: headers and body) and checks nothing.

    CELL_WEB_DRIVER=$(tests/harness/web-driver.sh) bench/web_download.py WEB_FOLDER [chromium|firefox]
    (on Debian 13, with tools/web/debian-packages.txt)
"""

import sys

from pagetest import download  # (bench/pagetest: the page's test harness)

folder = sys.argv[1]
browser = sys.argv[2] if len(sys.argv) > 2 else 'chromium'
for what, precompressed in (('plain server', False), ('precompressed files served', True)):
    state, fetched = download.measure(folder, precompressed, browser)
    if state != 'running':
        sys.exit(f'{what}: the page did not start the program ({state})')
    print(f'{what}:')
    for path, (size, coding, taken) in sorted(fetched.items(), key=lambda item: -item[1][0]):
        print(f'  {size:>10,} B  {path}' + (f'  ({coding})' if coding else ''))
    total = sum(size for size, _, _ in fetched.values())
    codings = sorted({taken for _, _, taken in fetched.values() if taken})
    print(f'  {total:>10,} B  in all; the browser took: {" | ".join(codings)}')
