# SPDX-License-Identifier: MIT
"""What a pupil's browser downloads: the .br and .gz forms beside the page's large files, and
the bytes a browser fetches to start the program from a plain server and from one that sends
those forms.

Today (faces cut to the lesson's characters, Qt built without what the window does not use,
the program's gzip form taken from a plain server) 2.72 MB plain and 1.98 MB as brotli, which
this Chromium takes from the loopback; with the program sent as it is from a plain server,
6.2 MB; with all of Qt's features, 10.75 and 3.64 MB. The limits leave room above today's
figures and stay below what an uncut face (+0.70 MB plain, +0.3 MB as brotli), Qt's style
icons (+0.36 MB either way) or the program sent as it is brings. WebKit takes brotli over https
alone: from the loopback's http, gzip, 2.47 MB today. The window's start picture, which the page
shows while the program downloads, adds 0.09 MB to each (at 1x, lossless WebP, not compressed
further), and the limits as much."""

import gzip
import os
import sys

import brotli

from pagetest import download

PLAIN_LIMIT = 3_100_000
COMPRESSED_LIMIT = {'br': 2_200_000, 'gzip': 2_700_000}


def test_each_precompressed_file_is_its_source(folder, cases):
    """A server sends a .br or .gz form in place of its file: each must decompress to exactly
    that file, and no form may lack its file."""
    for name in download.PRECOMPRESSED:
        with open(os.path.join(folder, name), 'rb') as file:
            source = file.read()
        for suffix, decompress in (('.br', brotli.decompress), ('.gz', gzip.decompress)):
            with cases(name + suffix):
                with open(os.path.join(folder, name + suffix), 'rb') as file:
                    assert decompress(file.read()) == source, \
                        f'{name}{suffix} is not {name} compressed'
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            if name.endswith(('.br', '.gz')):
                assert os.path.isfile(path[:-3]), \
                    f'{os.path.relpath(path, folder)} without its file'


def test_download_sizes(folder, browser_name, cases):
    """From a plain server the page still runs and downloads little beyond the program; from
    a server that sends the precompressed forms, each large file comes compressed."""
    state, plain = download.measure(folder, precompressed=False, browser=browser_name)
    assert state == 'running'
    plain_total = sum(size for size, _, _ in plain.values())
    assert plain_total < PLAIN_LIMIT, plain
    state, packed = download.measure(folder, precompressed=True, browser=browser_name)
    assert state == 'running'
    for name in download.PRECOMPRESSED:
        with cases(name):
            assert name in packed
            size, coding, taken = packed[name]
            assert coding in ('br', 'gzip'), f'{name} came as it is (took «{taken}»)'
            form = os.path.join(folder, name + ('.br' if coding == 'br' else '.gz'))
            assert size >= os.path.getsize(form)
    packed_total = sum(size for size, _, _ in packed.values())
    assert packed_total < COMPRESSED_LIMIT[packed['cell-structure.wasm'][1]], packed
    print(f'\n  downloaded: {plain_total} bytes plain, {packed_total} precompressed',
          file=sys.stderr)
