# SPDX-License-Identifier: MIT
"""Offline: where browsers run service workers (https, localhost), the page's keeps its files
after the first visit, so that the page opens without the server, until a new version's worker
has all of that version's files. From a school's server by name over plain http, no worker."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import pytest

from pagetest.page import TITLE, centre_of
from pagetest.road import bounded_wait

# What writes the worker's list of files at the build, run here for a changed folder.
WORKER_FILES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'packaging',
                            'web', 'worker-files.py')


def worker_text(directory):
    with open(os.path.join(directory, 'service-worker.js'), encoding='utf-8') as file:
        return file.read()


def worker_cache(directory):
    """What the folder's worker names its copy by: the version and the digest of the files."""
    text = worker_text(directory)
    version = re.search(r"^const version = '([^']*)';$", text, re.M).group(1)
    contents = re.search(r"^const contents = '([0-9a-f]+)';$", text, re.M).group(1)
    return f'{version} {contents}'


def rebuild_worker(directory, version=None, digests=()):
    """Rewrites the folder's worker as the build writes it for the files as they lie there now,
    but for the paths of `digests`, which it lists with those digests; with `version`, of that
    version."""
    subprocess.run([sys.executable, WORKER_FILES, directory]
                   + (['--version', version] if version else [])
                   + [f'--digest={path}={digest}' for path, digest in dict(digests).items()],
                   check=True)


@pytest.fixture
def copy(folder):
    """copy(title, **rebuild): a copy of the folder whose page has another title, its worker
    rebuilt for it (by rebuild_worker's arguments, if given); removed after the test."""
    made = []

    def make(title, **rebuild):
        made.append(tempfile.mkdtemp())
        shutil.copytree(folder, made[-1], dirs_exist_ok=True)
        path = os.path.join(made[-1], 'index.html')
        with open(path, encoding='utf-8') as file:
            text = file.read()
        assert f'<title>{TITLE}</title>' in text
        with open(path, 'w', encoding='utf-8') as file:
            file.write(text.replace(f'<title>{TITLE}</title>', f'<title>{title}</title>'))
        rebuild_worker(made[-1], **rebuild)
        return made[-1]
    yield make
    for directory in made:
        shutil.rmtree(directory, ignore_errors=True)


@pytest.fixture
def secure(serve, new_page):
    """A fresh browser with the page from a site of its own by the loopback's address, where
    browsers run the page's worker."""
    return new_page(serve(), host='127.0.0.1')


def kept(page, directory):
    """Waits until the page's worker is active with the copy that `directory`'s worker names,
    and no other, in the browser's caches."""
    name = f'cell-structure {page.url} {worker_cache(directory)}'
    bounded_wait(f'the worker active with the copy {name}', lambda: page.call('workerState'),
                 until=lambda seen: seen[0] == 'activated' and name in seen[1], seconds=30)
    return page.call('workerState')[1], name


def test_opens_without_the_server(secure, folder):
    site = secure.site
    assert secure.open() == 'running', secure.status()
    kept(secure, folder)
    # The page and the worker each took the program's gzip form from this plain server, never
    # the program as it is.
    assert site.fetched.count('cell-structure.wasm.gz') == 2, site.fetched
    assert 'cell-structure.wasm' not in site.fetched
    site.stop()
    assert secure.open() == 'running', secure.status()
    assert secure.title() == TITLE
    bounded_wait('the overview buttons in the screen-reader mirror', secure.mirrored_buttons,
                 until=lambda seen: len(seen) == 6)
    secure.click(*centre_of(secure.mirrored_buttons(), 'Названия частей клетки: показать'))
    bounded_wait('the ten name buttons', secure.mirrored_buttons,
                 until=lambda seen: len(seen) == 16)


def replaced_by(page, folder, copy, title):
    page.site.serve(folder)
    assert page.open() == 'running', page.status()
    kept(page, folder)
    # This visit finds the new build; its worker fetches all of it and takes over.
    page.site.serve(copy)
    assert page.open() == 'running', page.status()
    caches, name = kept(page, copy)
    assert page.open() == 'running', page.status()
    assert page.title() == title
    assert caches == [name], 'the old copy kept beside the new'
    # And the new build as the browser keeps it, without the server.
    page.site.stop()
    assert page.open() == 'running', page.status()
    assert page.title() == title


def test_new_version_replaces_the_old(secure, folder, copy):
    new = worker_cache(folder).split()[0] + '.1'
    replaced_by(secure, folder, copy(f'{TITLE} {new}', version=new), f'{TITLE} {new}')


def test_rebuilt_folder_of_the_same_version_replaces_the_old(secure, folder, copy):
    """One file changed, the version number not: the next visit still brings it."""
    rebuilt = copy(f'{TITLE} (rebuilt)')
    assert worker_cache(rebuilt).split()[0] == worker_cache(folder).split()[0]
    assert worker_cache(rebuilt) != worker_cache(folder)
    replaced_by(secure, folder, rebuilt, f'{TITLE} (rebuilt)')


def test_half_updated_folder_never_kept(secure, folder, copy):
    """A server caught halfway through a copy of another build: its page and worker, the old
    program. The worker keeps none of it, and the page opens offline as it was."""
    half = copy(f'{TITLE} (half)', digests={'cell-structure.wasm': '0' * 64})
    assert secure.open() == 'running', secure.status()
    _, kept_copy = kept(secure, folder)
    secure.site.serve(half)
    # The browser's check for a new worker, as a visit makes it, and the install it starts.
    assert secure.call('workerUpdate') == ['redundant', [kept_copy]], \
        'the half-updated build kept'
    secure.site.stop()
    assert secure.open() == 'running', secure.status()
    assert secure.title() == TITLE


def test_file_planted_in_the_copy_never_run(secure, folder):
    """Cache storage is the origin's: another page of the school's server puts a page.js of its
    own into the kept copy. The next start does not run it, and the copy is kept anew."""
    assert secure.open() == 'running', secure.status()
    _, name = kept(secure, folder)
    assert secure.call('plantInCache', name, 'page.js', "document.title = 'planted';")
    assert secure.open() == 'running', secure.status()
    assert secure.title() == TITLE
    kept(secure, folder)
    secure.site.stop()
    assert secure.open() == 'running', secure.status()
    assert secure.title() == TITLE


def test_plain_http_runs_without_it(page):
    """From a school's server by name over http: no worker, and not a word of it."""
    assert page.open() == 'running', page.status()
    assert page.call('secureContext') == [False, False]
    assert page.console_warnings() == []
