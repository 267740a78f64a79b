# SPDX-License-Identifier: MIT
"""A browser for the page's tests: Chromium or Firefox ESR, headless, each driven by
tests/web/driver/driver.mjs, or WebKitGTK in an X session of its own, driven by
tests/web/pagetest/webkit_browser.py; all three through the same calls."""

import base64
import json
import os
import select
import subprocess

# (Resolved: the benchmarks and the screen reader's road reach this package by a link.)
HERE = os.path.dirname(os.path.realpath(__file__))
DRIVER = os.path.join(HERE, '..', 'driver', 'driver.mjs')
BROWSERS = ('chromium', 'firefox', 'webkit')


def driver_modules():
    """The driver's libraries: $CELL_WEB_DRIVER, or where tests/harness/web-driver.sh installs them."""
    if not os.environ.get('CELL_WEB_DRIVER'):
        os.environ['CELL_WEB_DRIVER'] = subprocess.run(
            [os.path.join(HERE, '..', '..', 'harness', 'web-driver.sh')], check=True,
            stdout=subprocess.PIPE, text=True).stdout.strip()
    return os.environ['CELL_WEB_DRIVER']


class Browser:
    """One browser with one page, of a viewport of `size`, with JavaScript unless `scripts` is
    false, headless unless `headed`, set up for a screen reader's user if `screen_reader`; each
    name of `hosts` resolves to the loopback."""

    def __init__(self, name, size=(900, 660), hosts=(), scripts=True, headed=False,
                 screen_reader=False):
        assert name in BROWSERS, name
        self.name = name
        if name == 'webkit':
            # Its window on a display of its own, where it has the keyboard's focus whatever
            # other window the caller's display shows.
            assert not screen_reader, 'WebKitGTK is not set up for a screen reader here'
            command = [os.path.join(HERE, '..', '..', 'harness', 'x-session.sh'), '--',
                       '/usr/bin/python3', os.path.join(HERE, 'webkit_browser.py')]
        else:
            command = ['node', DRIVER, driver_modules(), name]
        self.process = subprocess.Popen(
            [*command, *map(str, size), *([] if scripts else ['--no-scripts']),
             *(['--headed'] if headed else []),
             *(['--screen-reader'] if screen_reader else []), *hosts],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, encoding='utf-8')
        self.version = self._answer(60)['ready']

    def _answer(self, seconds):
        ready, _, _ = select.select([self.process.stdout], [], [], seconds)
        line = self.process.stdout.readline() if ready else ''
        if not line:
            self.process.kill()
            raise AssertionError(f'{self.name}: no answer from its driver in {seconds} s')
        return json.loads(line)

    def call(self, op, seconds=60, **request):
        self.process.stdin.write(json.dumps({'op': op, **request}) + '\n')
        self.process.stdin.flush()
        reply = self._answer(seconds)
        if 'error' in reply:
            raise AssertionError(f'{self.name}: {op}: {reply["error"]}')
        return reply['value']

    def open(self, url, preload=None):
        """Loads url; preload, a script, runs in it before the page's own."""
        self.call('open', url=url, preload=preload)

    def run(self, script, *args):
        """A function body run in the page, with `arguments`; its value, or what the promise
        it returns settles to."""
        return self.call('run', script=script, args=args)

    def screenshot(self):
        """The viewport as PNG."""
        return base64.b64decode(self.call('screenshot'))

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
