# SPDX-License-Identifier: MIT
"""Installing: a browser that offers to install the page makes it an app of its own window, by
the page's manifest."""

import base64
import sys
import urllib.parse

import pytest

from pagetest.images import crop
from pagetest.page import CLIENT, TITLE
from pagetest.road import bounded_wait


def png_size(data):
    """A PNG's width and height, from its header."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n' and data[12:16] == b'IHDR', data[:16]
    return int.from_bytes(data[16:20], 'big'), int.from_bytes(data[20:24], 'big')


def test_manifest(page, cases):
    assert page.open() == 'running', page.status()
    url, manifest = page.call('manifest')
    assert url == page.url + 'manifest.webmanifest'
    for field, expected in (('name', TITLE), ('lang', 'ru'), ('display', 'standalone')):
        with cases(field):
            assert manifest[field] == expected
    assert 0 < len(manifest['short_name']) <= 12, manifest['short_name']
    assert urllib.parse.urljoin(url, manifest['start_url']) == page.url
    # The window's own colour, as the page draws it beside the lowest buttons' right ends, once
    # it has drawn there: the program runs a moment before its first frame.
    bounded_wait("the window's colour beside its lowest buttons", lambda: '#' + bytes(
        crop(page.capture(), CLIENT[0] - 3, CLIENT[1] - 3, 1, 1).getpixel((0, 0))).hex(),
        until=lambda seen: seen == manifest['background_color'])
    sizes = {}
    for icon in manifest['icons']:
        with cases(icon['src']):
            assert icon['type'] == 'image/png'
            served, head = page.call('fileHead', icon['src'], url)
            assert served == 'image/png'
            width, height = png_size(base64.b64decode(head))
            assert icon['sizes'] == f'{width}x{height}'
            sizes[width] = icon['src']
    assert {192, 512} <= set(sizes)


@pytest.mark.chromium_only
def test_chromium_judges_it_installable(serve, new_page):
    """From a secure origin, as a school's https server or the loopback gives it, where the
    page's service worker runs too."""
    secure = new_page(serve(), host='127.0.0.1')
    assert secure.open() == 'running', secure.status()
    found = secure.browser.call('cdp', method='Page.getAppManifest')
    assert found['url'] == secure.url + 'manifest.webmanifest'
    assert found.get('errors', []) == []
    # The check wants the worker in control, which takes it a moment after the start.
    errors = bounded_wait('an installability check without errors', lambda: secure.browser.call(
        'cdp', method='Page.getInstallabilityErrors')['installabilityErrors'],
        until=lambda seen: seen == [], seconds=20)
    print(f'\ninstallability check: {errors}', file=sys.stderr)
