# SPDX-License-Identifier: MIT
"""The names Qt's WebAssembly platform gives what it makes in the page, as the program has them
in app/accessibility/qt_wasm_elements.h (read from Qt 6.8.2 as Debian 13 packages it), for the
page's tests and benchmarks. test_accessibility.py holds the two to each other: a name is changed in the
header, where the source it was read from is cited, and here with it."""

import os
import re

CONTAINER_ELEMENTS = 'qtContainerElements'
SHADOW_CONTAINER = '#qt-shadow-container'
CANVAS = 'canvas'
A11Y_CONTAINER = '.qt-window-a11y-container'
ENABLE_BUTTON = 'button.hidden-visually-read-by-screen-reader'


def names():
    """This module's names: SHADOW_CONTAINER -> '#qt-shadow-container'."""
    return {name: value for name, value in globals().items() if name.isupper()}


def header_names():
    """The header's, under this module's spelling of them: ShadowContainer as SHADOW_CONTAINER."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'app',
                        'accessibility', 'qt_wasm_elements.h')
    with open(path, encoding='utf-8') as header:
        found = re.findall(r'^inline constexpr char (\w+)\[\] = "([^"]*)";', header.read(), re.M)
    return {re.sub(r'(?<=[a-z0-9])(?=[A-Z])', '_', name).upper(): value for name, value in found}
