#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The page in WebKitGTK, the engine of Safari and of every browser on an iPad, as its own
WebDriver (WebKitWebDriver, through Selenium's client) drives its MiniBrowser: along a pupil's
keyboard road (tests/web/road.py) each key moves the window's focus as on the desktop, one
button a key, Shift+Tab included.

    webkit_keys.py WEB_FOLDER TEXTS_HELPER

TEXTS_HELPER is the desktop accessibility tests' print_lesson. Run it in an X session
(tools/x-session.sh): the browser is a window there.
"""

import functools
import glob
import http.server
import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'atspi'))
from desktop import Lesson  # noqa: E402
from download import PlainHandler  # noqa: E402
from road import bounded_wait, keyboard_road  # noqa: E402

from selenium import webdriver  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.webkitgtk.options import Options  # noqa: E402
from selenium.webdriver.webkitgtk.service import Service  # noqa: E402

(MINIBROWSER,) = glob.glob('/usr/lib/*/webkit2gtk-4.1/MiniBrowser')
KEYS = {'Return': Keys.ENTER, 'Tab': Keys.TAB, 'space': Keys.SPACE}
# The element with the page's focus, into the shadow trees Qt's mirror lies in, as role and
# name; WebKitWebDriver hands back plain strings best.
FOCUSED = '''
let e = document.activeElement;
while (e && e.shadowRoot && e.shadowRoot.activeElement) e = e.shadowRoot.activeElement;
return e ? String(e.tagName.toLowerCase() + '\\n' +
                  (e.getAttribute('aria-label') || e.textContent || '')) : '';
'''


class TestWebKit(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(
            ('127.0.0.1', 0), functools.partial(PlainHandler, directory=folder))
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        options = Options()
        options.binary_location = MINIBROWSER
        options.add_argument('--automation')
        cls.browser = webdriver.WebKitGTK(options=options,
                                          service=Service('/usr/bin/WebKitWebDriver'))

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.shutdown()
        cls.server.server_close()

    def state(self):
        try:
            return self.browser.execute_script(
                'return String(document.body && document.body.dataset.state)')
        except Exception as e:  # the page still loading
            return repr(e)[:120]

    def focused(self):
        return tuple(self.browser.execute_script(FOCUSED).split('\n', 1))

    def press(self, key):
        actions = ActionChains(self.browser)
        if key.startswith('shift+'):
            actions.key_down(Keys.SHIFT).send_keys(KEYS[key[len('shift+'):]]).key_up(Keys.SHIFT)
        else:
            actions.send_keys(KEYS[key])
        actions.perform()

    def test_keyboard_road_one_button_a_key(self):
        self.browser.get(f'http://127.0.0.1:{self.server.server_address[1]}/')
        bounded_wait('the program running', self.state, until=lambda s: s == 'running',
                     seconds=60)
        for keys, focused, _ in keyboard_road(Lesson(lesson_helper)):
            for key in keys:
                self.press(key)
            step = f'after {"+".join(keys) or "the start"}'
            bounded_wait(f'«{focused}» focused {step}', self.focused,
                         until=lambda seen: seen == ('button', focused))
            # And there it stays: not on its way a button further.
            time.sleep(0.3)
            self.assertEqual(self.focused(), ('button', focused), step)


if __name__ == '__main__':
    folder, lesson_helper = sys.argv[1:3]
    del sys.argv[1:3]
    unittest.main(verbosity=2)
