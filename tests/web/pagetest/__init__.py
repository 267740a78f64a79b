# SPDX-License-Identifier: MIT
"""The page's test harness: the browsers and their drivers (browser, webkit_browser), the
loopback server (server), the page in a browser and its own operations by name (page,
operations.js), Qt's names for its elements (qt_elements), screenshots and their comparison
(images), the desktop window they are compared with (program), a pupil's road by keyboard and
the suites' bounded wait (road), and what a browser downloads (download).
The tests by subject are tests/web/test_*.py, their fixtures tests/web/conftest.py; the
benchmarks (bench/web_*.py) and the screen reader's road (tests/atspi) use these too, each
through a link to this folder beside it (bench/pagetest, tests/atspi/pagetest), so that
Python finds it beside the script that imports it."""
