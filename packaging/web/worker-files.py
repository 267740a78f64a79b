#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The service worker's list of the files it keeps, with the SHA-256 of each as it lies in the
folder, and its copy's name from the digest of them all: written into the folder's
service-worker.js, whose list names the files (with any digest, or none yet). The build writes
it so; the page's tests write it so for a changed folder.

    worker-files.py FOLDER [--version VERSION] [--digest PATH=SHA256...]
        --version   the worker's version instead of its own
        --digest    that digest listed for PATH instead of its file's
"""

import argparse
import hashlib
import os
import re

# One file of the list: "    'PATH': 'SHA256',", the page itself as './'.
FILE = re.compile(r"^    '([^']+)': '([0-9a-f]*)',$", re.M)
CONTENTS = re.compile(r"^const contents = '[0-9a-f]*';$", re.M)
VERSION = re.compile(r"^const version = '[^']*';$", re.M)


def write(folder, version=None, digests=None):
    worker = os.path.join(folder, 'service-worker.js')
    with open(worker, encoding='utf-8') as file:
        text = file.read()
    listed = {}
    for path, _ in FILE.findall(text):
        with open(os.path.join(folder, 'index.html' if path == './' else path), 'rb') as file:
            listed[path] = (digests or {}).get(path) or hashlib.sha256(file.read()).hexdigest()
    text = FILE.sub(lambda m: f"    '{m[1]}': '{listed[m[1]]}',", text)
    contents = hashlib.sha256(''.join(f'{d}  {p}\n' for p, d in listed.items()).encode())
    text = CONTENTS.sub(f"const contents = '{contents.hexdigest()[:16]}';", text)
    if version:
        text = VERSION.sub(f"const version = '{version}';", text)
    with open(worker, 'w', encoding='utf-8') as file:
        file.write(text)
    os.chmod(worker, 0o644)  # as the install gives the other files, whatever the umask


if __name__ == '__main__':
    arguments = argparse.ArgumentParser()
    arguments.add_argument('folder')
    arguments.add_argument('--version')
    arguments.add_argument('--digest', action='append', default=[])
    given = arguments.parse_args()
    write(given.folder, given.version, dict(d.split('=', 1) for d in given.digest))
