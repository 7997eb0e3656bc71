#!/usr/bin/env python3
"""Checks a program's translation against its sources: every text that the sources mark for
translation (lupdate finds them) is in the .ts file, translated, with the same placeholders and
the same closing line break, and the file holds no text the sources no longer have.

    check_translations.py LUPDATE FILE.ts SOURCE...
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def messages(path):
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            key = (name, message.findtext("source"), message.findtext("comment") or "")
            found[key] = message.find("translation")
    return found


def placeholders(text):
    return sorted(re.findall(r"%[1-9]", text))


def main():
    lupdate, ts, *sources = sys.argv[1:]
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        fresh = os.path.join(folder, "fresh.ts")
        try:
            run = subprocess.run([lupdate, "-silent", "-locations", "none", "-no-obsolete",
                                  *sources, "-ts", fresh], capture_output=True, text=True)
        except OSError as error:
            sys.exit(f"lupdate could not run ({error}): install Qt's translation tools "
                     "(Debian: qt6-l10n-tools)")
        if run.returncode != 0 or not os.path.exists(fresh):
            sys.exit(f"lupdate failed ({run.returncode}): {run.stderr}")
        wanted = messages(fresh)
    kept = messages(ts)
    for key in sorted(wanted):
        if key not in kept:
            problems.append(f"not in {os.path.basename(ts)}: {key[0]}: {key[1]!r}")
    for key in sorted(kept):
        translation = kept[key]
        text = translation.text or "" if translation is not None else ""
        where = f"{key[0]}: {key[1]!r}"
        if key not in wanted:
            problems.append(f"no longer in the sources: {where}")
            continue
        if translation is None or translation.get("type") in ("unfinished", "vanished",
                                                              "obsolete") or not text.strip():
            problems.append(f"not translated: {where}")
            continue
        if placeholders(key[1]) != placeholders(text):
            problems.append(f"placeholders {placeholders(text)} for {placeholders(key[1])}: "
                            f"{where}")
        if key[1].endswith("\n") != text.endswith("\n"):
            problems.append(f"the closing line break differs: {where}")
    for problem in problems:
        print(problem)
    print(f"translations: {len(problems)} problem(s) in {len(kept)} text(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
