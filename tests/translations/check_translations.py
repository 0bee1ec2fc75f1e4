#!/usr/bin/env python3
"""Fails while a text of the sources has no English in the catalogue.

Runs lupdate over the sources into a copy of the catalogue (the committed
file is left alone) and reads the copy: a text lupdate had to add, or one
still marked unfinished, has no English; a text the sources no longer have is
dropped from the copy. A translation must also be English (no Cyrillic) and
keep the source's place markers (%1, %L2, ...).

usage: check_translations.py LUPDATE CATALOGUE.ts LUPDATE-ARGS...
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

CYRILLIC = re.compile('[\u0400-\u04FF]')
MARKER = re.compile(r'%L?\d')
# File names keep their Russian in either language: the program's folder
# holds them under these names whatever language wrote them.
FILE_NAMES = ('Журнал.csv', 'Кадр.jpg', 'Кадр')

HOW = """
To add the English of a new text:
  cmake --build build --target update_translations
then open translations/immensur_en.ts, write the English of every message
marked type="unfinished" and remove that mark (a text editor or Qt Linguist:
linguist translations/immensur_en.ts). See "Texts and their English" in
docs/DEVELOPING.md."""


def without_file_names(text):
    for name in FILE_NAMES:
        text = text.replace(name, '')
    return text


def messages(path):
    found = {}
    for context in ET.parse(path).getroot().iter('context'):
        name = context.findtext('name')
        for m in context.iter('message'):
            t = m.find('translation')
            found[(name, m.findtext('source'))] = t
    return found


def main():
    lupdate, catalogue, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    committed = messages(catalogue)
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, os.path.basename(catalogue))
        shutil.copyfile(catalogue, copy)
        run = subprocess.run([lupdate, *args, '-ts', copy], capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr)
            print('lupdate failed')
            return 1
        current = messages(copy)

    problems = []
    for (context, source), t in sorted(current.items()):
        where = f'{context}: «{source}»'
        text = t.text or ''
        if (context, source) not in committed:
            problems.append(f'new text without English: {where}')
        elif t.get('type') in ('unfinished', 'vanished', 'obsolete') or not text.strip():
            problems.append(f'no English yet: {where}')
        elif CYRILLIC.search(without_file_names(text)):
            problems.append(f'the English has Russian letters: {where} -> «{text}»')
        elif sorted(MARKER.findall(source)) != sorted(MARKER.findall(text)):
            problems.append(f'place markers differ: {where} -> «{text}»')
    for context, source in sorted(set(committed) - set(current)):
        problems.append(f'no longer in the sources (the update target drops it): {context}: «{source}»')

    if problems:
        print('\n'.join(problems))
        print(f'\n{len(problems)} problem(s) in {catalogue}' + HOW)
        return 1
    print(f'{len(current)} texts, each with its English')
    return 0


if __name__ == '__main__':
    sys.exit(main())
