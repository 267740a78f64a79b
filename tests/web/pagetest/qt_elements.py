# SPDX-License-Identifier: MIT
"""The names Qt's WebAssembly platform gives what it makes in the page, read from the header the
program has them in, app/accessibility/qt_wasm_elements.h (where the Qt source they were read
from is cited), for the page's tests and benchmarks: a name that a Qt update renames is changed
there alone. Under this module's spelling: the header's ShadowContainer is SHADOW_CONTAINER."""

import os
import re


def _header_names():
    path = os.path.join(os.path.dirname(os.path.realpath(__file__)), '..', '..', '..', 'app',
                        'accessibility', 'qt_wasm_elements.h')
    with open(path, encoding='utf-8') as header:
        found = re.findall(r'^inline constexpr char (\w+)\[\] = "([^"]*)";', header.read(), re.M)
    return {re.sub(r'(?<=[a-z0-9])(?=[A-Z])', '_', name).upper(): value for name, value in found}


_NAMES = _header_names()
# The ones the tests name; one missing from the header stops them here, by name.
CONTAINER_ELEMENTS = _NAMES['CONTAINER_ELEMENTS']
SHADOW_CONTAINER = _NAMES['SHADOW_CONTAINER']
CANVAS = _NAMES['CANVAS']
A11Y_CONTAINER = _NAMES['A11Y_CONTAINER']
ENABLE_BUTTON = _NAMES['ENABLE_BUTTON']


def names():
    """All of the header's names: SHADOW_CONTAINER -> '#qt-shadow-container'."""
    return dict(_NAMES)
