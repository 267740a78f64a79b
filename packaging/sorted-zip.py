#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A zip of a folder that comes out the same wherever and whenever it is made: each folder's
entry before its files, all by name (not in the order a file system lists them), dated by
SOURCE_DATE_EPOCH (the clock where it is not set), folders 0755, files 0644 or, where their
owner may run them, 0755, and no owner.

    sorted-zip.py ZIP PARENT FOLDER     (FOLDER as named in PARENT: the zip's top folder)
"""

import os
import sys
import time
import zipfile

archive, parent, top = sys.argv[1:]
# A zip's time names no time zone: that of the commit in UTC, no earlier than a zip can say.
when = time.gmtime(max(int(os.environ.get('SOURCE_DATE_EPOCH', time.time())), 315532800))[:6]


def entry(name, mode):
    info = zipfile.ZipInfo(name, when)
    info.create_system = 3  # Unix, so that the modes are read
    info.external_attr = mode << 16 | (0x10 if name.endswith('/') else 0)
    return info


with zipfile.ZipFile(archive + '.part', 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as zipped:
    for folder, folders, files in os.walk(os.path.join(parent, top)):
        folders.sort()
        name = os.path.relpath(folder, parent)
        zipped.writestr(entry(name + '/', 0o40755), b'')
        for file in sorted(files):
            path = os.path.join(folder, file)
            mode = 0o100755 if os.stat(path).st_mode & 0o100 else 0o100644
            info = entry(f'{name}/{file}', mode)
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, 'rb') as source:
                zipped.writestr(info, source.read(), compresslevel=9)
os.replace(archive + '.part', archive)
