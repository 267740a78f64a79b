#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Lighthouse (pinned in bench/lighthouse/package.json) on the page, in Debian's Chromium with a
fresh profile each run: the page served from the loopback as a careful school's nginx serves it
(the strict Content-Security-Policy of the administrator's page, the .br and .gz forms where
the browser takes them). Prints, for Lighthouse's mobile settings and for its desktop settings,
its four scores, the largest contentful paint, the total blocking time and the bytes
transferred, as medians of the runs. A benchmark, not a test: it checks nothing.

    bench/web_lighthouse.py WEB_FOLDER [RUNS]
    (on Debian 13, with tools/web/debian-packages.txt and tests/harness/browsers.txt)

CELL_LIGHTHOUSE_SETTINGS="mobile" (or "desktop") runs one of the two; CELL_LIGHTHOUSE_KEEP=FOLDER
keeps each run's report there; CELL_LIGHTHOUSE_DETAILS=1 prints the audits below 0.9 and the
observed times.
"""

import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
from pagetest.server import STRICT_POLICY, Site  # (bench/pagetest: the page's test harness)

folder = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
modules = subprocess.run([os.path.join(HERE, '..', 'tests', 'harness', 'web-driver.sh'),
                          os.path.join('bench', 'lighthouse')],
                         check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
lighthouse = os.path.join(modules, 'node_modules', 'lighthouse', 'cli', 'index.js')
chromium = shutil.which('chromium') or sys.exit('no chromium on PATH')
# As the page's tests start it: no connections of its own to the closed network.
flags = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync']
if os.geteuid() == 0:
    flags.append('--no-sandbox')
CATEGORIES = ('performance', 'accessibility', 'best-practices', 'seo')

site = Site(folder, policy=STRICT_POLICY, precompressed=True)
try:
    for settings in os.environ.get('CELL_LIGHTHOUSE_SETTINGS', 'mobile desktop').split():
        found = []
        for run in range(runs):
            with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as work:
                report = os.path.join(work, 'report.json')
                # Started here with a fresh profile and a port of its own for DevTools: the
                # launcher Lighthouse has cannot read the port from Debian's chromium, which is
                # a wrapper script.
                with socket.socket() as probe:
                    probe.bind(('127.0.0.1', 0))
                    port = probe.getsockname()[1]
                browser = subprocess.Popen(
                    [chromium, *flags, f'--remote-debugging-port={port}',
                     f'--user-data-dir={work}/profile', 'about:blank'],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    for _ in range(300):
                        try:
                            urllib.request.urlopen(f'http://127.0.0.1:{port}/json/version', timeout=1)
                            break
                        except OSError:
                            time.sleep(0.1)
                    subprocess.run(
                        ['node', lighthouse, site.url(), '--quiet', '--output=json',
                         f'--port={port}', f'--output-path={report}']
                        + (['--preset=desktop'] if settings == 'desktop' else []), check=True)
                finally:
                    browser.terminate()
                    browser.wait()
                with open(report, encoding='utf-8') as file:
                    result = json.load(file)
                if os.environ.get('CELL_LIGHTHOUSE_KEEP'):
                    shutil.copy(report, os.path.join(os.environ['CELL_LIGHTHOUSE_KEEP'],
                                                     f'{settings}-{run + 1}.json'))
            audits = result['audits']
            for name in ('largest-contentful-paint', 'total-blocking-time'):
                if 'numericValue' not in audits[name]:
                    sys.exit(f'{settings}: Lighthouse measured no {name}: '
                             f'{audits[name].get("errorMessage") or audits[name]}')
            found.append({
                **{name: result['categories'][name]['score'] for name in CATEGORIES},
                'lcp': audits['largest-contentful-paint']['numericValue'],
                'tbt': audits['total-blocking-time']['numericValue'],
                'bytes': audits['total-byte-weight']['numericValue'],
            })
            print(f'{settings}, run {run + 1}: {found[-1]}')
            if os.environ.get('CELL_LIGHTHOUSE_DETAILS'):
                failing = [name for name, audit in audits.items()
                           if audit.get('score') is not None and audit['score'] < 0.9]
                observed = audits['metrics']['details']['items'][0]
                # Where the element is a picture, Lighthouse 12.8 leaves that audit empty and
                # gives the phases in its insight.
                element = (audits.get('largest-contentful-paint-element', {}).get('details')
                           or audits.get('lcp-breakdown-insight', {}).get('details'))
                print(f'  below 0.9: {failing}\n  observed: '
                      f'{ {k: v for k, v in observed.items() if k.startswith("observed")} }'
                      f'\n  largest contentful paint: {json.dumps(element)[:800]}')
        median = {key: statistics.median(run[key] for run in found) for key in found[0]}
        print(f'{settings}: ' + ', '.join(f'{name} {median[name]:.2f}' for name in CATEGORIES) +
              f'; largest contentful paint {median["lcp"] / 1000:.1f} s, total blocking time '
              f'{median["tbt"]:.0f} ms, {median["bytes"] / 1024:.0f} KiB transferred '
              f'(medians of {runs})')
finally:
    site.stop()
