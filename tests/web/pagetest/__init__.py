# SPDX-License-Identifier: MIT
"""The page's test harness: the loopback server (server), the page in a browser and its own
operations by name (page, operations.js), screenshots and their comparison (images), the
desktop window they are compared with (program) and what a browser downloads (download).
The tests by subject are tests/web/test_*.py, their fixtures tests/web/conftest.py; the
benchmarks (bench/web_*.py) and the screen reader's road (tests/atspi) use these too."""
