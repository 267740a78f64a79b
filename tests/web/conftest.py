# SPDX-License-Identifier: MIT
"""The web page's tests in a browser, beside the desktop window on the X display (pytest, from
Debian's python3-pytest):

    tests/harness/x-session.sh -- python3 -m pytest tests/web [-k NAME] --browser webkit \\
        [--folder WEB_FOLDER] [--program DESKTOP_PROGRAM] [--texts-helper TEXTS_HELPER]

--browser is chromium (the default), firefox or webkit; every test runs in each, but for the
checks that need what only Chromium's DevTools protocol gives (its accessibility tree, its
installability check) and the touches, which WebKitGTK takes from no driver
(tests/web/pagetest/webkit_browser.py). WEB_FOLDER (tools/web/build.sh's, build-web/cell-structure-*-web
by default) is served on the loopback with the strict policy of the administrator's page;
DESKTOP_PROGRAM (build/cell-structure) runs on the X display, driven through the same clicks
and keys as the page: each display in the page must be the desktop window's, caption for
caption. What a screen reader gets from the page is compared with the program's own tables,
which TEXTS_HELPER (build/tests/atspi/print_lesson) prints. CTest runs it for each browser as
web_page_BROWSER (tests/web/CMakeLists.txt)."""

import contextlib
import glob
import os

import pytest

# tests/web/desktop.py: the desktop tests' own module (tests/atspi), here by a link.
from desktop import Lesson  # the desktop tests' reader of the lesson's tables
from pagetest.browser import BROWSERS
from pagetest.page import Page
from pagetest.program import DesktopWindow
from pagetest.road import bounded_wait
from pagetest.server import STRICT_POLICY, Site

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.join(HERE, '..', '..')


def pytest_addoption(parser):
    group = parser.getgroup('page', 'the web page')
    group.addoption('--browser', choices=BROWSERS, default='chromium',
                    help='the browser to test the page in (default: chromium)')
    group.addoption('--folder', help="the page's folder (default: "
                    'build-web/cell-structure-*-web)')
    group.addoption('--program', help='the desktop program (default: build/cell-structure)')
    group.addoption('--texts-helper', help="the program's tables, printed (default: "
                    'build/tests/atspi/print_lesson)')


def pytest_report_header(config):
    return [f'browser: {config.getoption("browser")}',
            f'served with Content-Security-Policy: {STRICT_POLICY}']


def pytest_collection_modifyitems(config, items):
    browser = config.getoption('browser')
    for item in items:
        if browser != 'chromium' and item.get_closest_marker('chromium_only'):
            item.add_marker(pytest.mark.skip(reason="Chromium's DevTools protocol"))
        if browser == 'webkit' and item.get_closest_marker('touch'):
            item.add_marker(pytest.mark.skip(reason='no touch input in this browser'))


def given(config, option, *default):
    """The option's path, or the one default that the build left."""
    path = config.getoption(option)
    found = [path] if path else glob.glob(os.path.join(TOP, *default))
    if len(found) != 1 or not os.path.exists(found[0]):
        raise pytest.UsageError(f'--{option.replace("_", "-")}: '
                                f'{path or os.path.join(*default)} not found')
    return os.path.abspath(found[0])


@pytest.fixture(scope='session')
def browser_name(pytestconfig):
    return pytestconfig.getoption('browser')


@pytest.fixture(scope='session')
def folder(pytestconfig):
    return given(pytestconfig, 'folder', 'build-web', 'cell-structure-*-web')


@pytest.fixture(scope='session')
def program(pytestconfig):
    return given(pytestconfig, 'program', 'build', 'cell-structure')


@pytest.fixture(scope='session')
def lesson(pytestconfig):
    return Lesson(given(pytestconfig, 'texts_helper', 'build', 'tests', 'atspi', 'print_lesson'))


@pytest.fixture
def serve(folder):
    """Serves a folder (the page's by default) with the strict policy on a Site of its own,
    stopped after the test."""
    sites = []

    def start(directory=None, **options):
        sites.append(Site(directory or folder, policy=STRICT_POLICY, **options))
        return sites[-1]
    yield start
    for site in sites:
        site.stop()


@pytest.fixture(scope='session')
def site(folder):
    """The page's folder as a school's server gives it, shared by the tests."""
    with Site(folder, policy=STRICT_POLICY) as shared:
        yield shared


@pytest.fixture(scope='session')
def page(browser_name, site):
    """The page in the browser, opened by a school's name, shared by the tests."""
    shared = Page(browser_name, site)
    yield shared
    shared.close()


@pytest.fixture
def new_page(browser_name):
    """A browser of its own with the page from a site, closed after the test."""
    pages = []

    def start(site, **options):
        pages.append(Page(browser_name, site, **options))
        return pages[-1]
    yield start
    for opened in pages:
        opened.close()


@pytest.fixture
def started(page):
    """The page opened afresh, its start shown."""
    assert page.open() == 'running', page.status()
    bounded_wait('the overview buttons in the screen-reader mirror', page.mirrored_buttons,
                 until=lambda seen: len(seen) == 6)
    return page


@pytest.fixture
def start_desktop(program):
    """Starts the desktop program's window; closes it after the test."""
    windows = []

    def start():
        windows.append(DesktopWindow(program))
        return windows[-1]
    yield start
    for window in windows:
        window.close()


class Cases:
    """The cases of a table or the steps of a road, each checked on after another fails; the
    test fails after the last, with each case that failed."""

    def __init__(self):
        self.failed = []

    @contextlib.contextmanager
    def __call__(self, what):
        try:
            yield
        except AssertionError as failure:
            self.failed.append(f'{what}: {failure}')


@pytest.fixture
def cases():
    return Cases()


@pytest.hookimpl(wrapper=True)
def pytest_runtest_call(item):
    yield
    found = getattr(item, 'funcargs', {}).get('cases')
    if found and found.failed:
        pytest.fail(f'{len(found.failed)} case(s) failed:\n' + '\n'.join(found.failed),
                    pytrace=False)
