# SPDX-License-Identifier: MIT
"""The desktop program's window on the X display, which each display of the page is compared
with: driven with xdotool, captured from the screen with python3-pil, found there by xwininfo."""

import os
import re
import subprocess
import sys

from PIL import ImageGrab

from .road import bounded_wait

from . import images
from .page import TITLE


class DesktopWindow:
    """The program started on $DISPLAY, its window active."""

    def __init__(self, program):
        self.process = subprocess.Popen([program], env=dict(os.environ, QT_QPA_PLATFORM='xcb'),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = bounded_wait('the desktop window', lambda: self.xdotool(
            'search', '--onlyvisible', '--pid', str(self.process.pid), '--name', f'^{TITLE}$',
            check=False))
        self.window = found.split()[0]
        bounded_wait('the desktop window to be active', lambda: self.xdotool(
            'getactivewindow', check=False) == self.window)

    def xdotool(self, *args, check=True):
        done = subprocess.run(['xdotool', *args], capture_output=True, text=True, check=check)
        return done.stdout.strip()

    def capture(self):
        """The window's client area as the screen shows it."""
        # Where on the screen: xwininfo's absolute corner (xdotool's counts the frame's offset
        # twice under a window manager).
        info = subprocess.run(['xwininfo', '-id', self.window], capture_output=True, text=True,
                              check=True).stdout
        x, y, w, h = (int(re.search(rf'^ *{field}: *(-?\d+)$', info, re.M).group(1))
                      for field in ('Absolute upper-left X', 'Absolute upper-left Y', 'Width',
                                    'Height'))
        shot = ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=os.environ['DISPLAY'])
        return shot.convert('RGB')

    def settled(self, before=None):
        return images.settled('the desktop window', self.capture, before)

    def click(self, x, y):
        self.xdotool('mousemove', '--window', self.window, str(x), str(y), 'click', '1')

    def press(self, x, y):
        self.xdotool('mousemove', '--window', self.window, str(x), str(y), 'mousedown', '1')

    def move(self, x, y):
        self.xdotool('mousemove', '--window', self.window, str(x), str(y))

    def release(self):
        self.xdotool('mouseup', '1')

    def resize(self, width, height):
        """The client area made that size, as a pupil drags the window's edge."""
        self.xdotool('windowsize', '--sync', self.window, str(width), str(height))

    def keys(self, *keys):
        self.xdotool('key', '--window', self.window, *keys)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)


def compare(page, desktop, what, before_page=None, before_desktop=None):
    """The page's display and the desktop window's, each settled (and changed from the given
    display of before the step), square for square; returns both, for the next step's
    `before`. Both are kept as PNG where they differ, or with $CELL_KEEP_DISPLAYS always."""
    shown, expected = page.settled(before_page), desktop.settled(before_desktop)
    worst, where = images.worst_square(shown, expected)
    print(f'{what}: {worst:.1f} at {where}', file=sys.stderr)
    if worst > images.SQUARE_TOLERANCE or os.environ.get('CELL_KEEP_DISPLAYS'):
        stem = images.keep([('page', shown), ('desktop', expected)], what)
    if worst > images.SQUARE_TOLERANCE:
        raise AssertionError(f'{what}: the page differs from the desktop window by {worst:.1f} '
                             f'levels in the square at {where} (kept in {stem}-*.png)')
    return shown, expected
