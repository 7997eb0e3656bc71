#!/usr/bin/env python3
"""Fails when a core source includes a header of Qt Gui, Qt Widgets or Qt WebEngine, or of a
folder above the core. Usage: check_layers.py QT_HEADERS SRC_DIR CORE_DIR... -- HIGHER_DIR...
[--modules REGEX] (the Qt modules the lower folders may not use; by default the desktop ones)."""
import os
import re
import sys

DESKTOP_MODULE = re.compile(r"^Qt(Gui|Widgets|OpenGL\w*|WebEngine\w*|Quick\w*|Qml\w*|PrintSupport)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def desktop_headers(qt_headers, pattern):
    modules, names = set(), set()
    for module in os.listdir(qt_headers):
        if pattern.match(module):
            modules.add(module)
            names.update(os.listdir(os.path.join(qt_headers, module)))
    return modules, names


def main(argv):
    qt_headers, src = argv[1], argv[2]
    pattern = DESKTOP_MODULE
    if "--modules" in argv:
        at = argv.index("--modules")
        pattern = re.compile(argv[at + 1])
        argv = argv[:at] + argv[at + 2:]
    split = argv.index("--")
    core, higher = argv[3:split], argv[split + 1:]
    modules, names = desktop_headers(qt_headers, pattern)
    if not modules:
        print(f"no Qt desktop modules under {qt_headers}: nothing to compare with")
        return 1
    faults = []
    for folder in core:
        for root, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as source:
                    text = source.read()
                for header in INCLUDE.findall(text):
                    top = header.split("/", 1)[0]
                    if top in modules or ("/" not in header and header in names) or top in higher:
                        faults.append(f"{os.path.relpath(path, src)}: includes {header}")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} includes of desktop headers in the core folders {' '.join(core)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
