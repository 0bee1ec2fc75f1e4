#!/usr/bin/env python3
"""Fails on a Russian string literal of the sources that bypasses translation.

A Russian text a user reads goes through tr(), translate() or a
QT_TRANSLATE_NOOP table, so that the English interface has it. The few
Russian literals that must stay as they are whatever the language (file
names, the journal's columns, units as the files keep them) are listed in
kept_russian.txt beside this script, each as "path<TAB>literal".

usage: check_russian_literals.py SOURCE-ROOT KEPT-LIST
       check_russian_literals.py --self-test
"""
import os
import re
import sys

CYRILLIC = re.compile('[\u0400-\u04FF]')
STRING = r'"(?:[^"\\\n]|\\.)*"'
# A call whose string arguments are translated (lupdate sees them).
TRANSLATED = re.compile(r'\b(?:tr|translate|QT_TRANSLATE_NOOP|QT_TR_NOOP)\s*\((?:[^()"]|' + STRING +
                        r'|\((?:[^()"]|' + STRING + r')*\))*\)', re.S)


def without_comments(text):
    # Line comments first (a quote inside one would open a string), keeping
    # line breaks so that line numbers stay right.
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            m = re.compile(STRING).match(text, i)
            j = m.end() if m else i + 1
            out.append(text[i:j]); i = j
        elif c == "'" :
            m = re.compile(r"'(?:[^'\\\n]|\\.)*'").match(text, i)
            j = m.end() if m else i + 1
            out.append(text[i:j]); i = j
        elif text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j)); i = j
        else:
            out.append(c); i += 1
    return ''.join(out)


def self_test():
    """The check itself: a bare Russian literal is found; translated ones,
    comments and kept ones are not."""
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'src', 'x'))
        with open(os.path.join(root, 'src', 'x', 'a.cpp'), 'w', encoding='utf-8') as f:
            f.write('// «Комментарий» "в кавычках"\n'
                    'QString a() { return QStringLiteral("Открыть"); }\n'
                    'QString b() { return tr("Закрыть %1").arg(QStringLiteral("x")); }\n'
                    'const char *c[] = {QT_TRANSLATE_NOOP("X", "Таблица")};\n'
                    '/* "Блок" */ QString d() { return QStringLiteral("Mast.dat") + "Журнал.csv"; }\n'
                    "QChar e() { return QLatin1Char('\"'); }  // \"Оставлено\"\n")
        kept = os.path.join(root, 'kept.txt')
        with open(kept, 'w', encoding='utf-8') as f:
            f.write('src/x/a.cpp\t"Журнал.csv"\n')
        run = subprocess.run([sys.executable, __file__, root, kept], capture_output=True, text=True)
        found = [l for l in run.stdout.splitlines() if l.startswith('src/')]
        if run.returncode != 1 or found != ['src/x/a.cpp:2: "Открыть"']:
            print(f'the check found {found} (exit {run.returncode}); it should find only "Открыть" on line 2')
            return 1
    print('the check finds a bare Russian literal and nothing else')
    return 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    root, kept_path = sys.argv[1], sys.argv[2]
    kept = set()
    for line in open(kept_path, encoding='utf-8'):
        line = line.rstrip('\n')
        if line and not line.startswith('#'):
            path, literal = line.split('\t', 1)
            kept.add((path, literal))
    found, used = [], set()
    for folder, _, files in os.walk(os.path.join(root, 'src')):
        for name in sorted(files):
            if not name.endswith(('.cpp', '.h', '.c')):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            text = TRANSLATED.sub(lambda m: '\n' * m.group(0).count('\n'),
                                  without_comments(open(path, encoding='utf-8').read()))
            for m in re.finditer(STRING, text):
                if not CYRILLIC.search(m.group(0)):
                    continue
                if (rel, m.group(0)) in kept:
                    used.add((rel, m.group(0)))
                    continue
                found.append(f'{rel}:{text.count(chr(10), 0, m.start()) + 1}: {m.group(0)}')
    stale = sorted(kept - used)
    for path, literal in stale:
        found.append(f'{kept_path}: no longer in {path}: {literal}')
    if found:
        print('\n'.join(found))
        print(f'\n{len(found)} Russian literal(s) outside translation. A text a user reads goes through '
              'tr() (or Texts::tr, QT_TRANSLATE_NOOP) and gets its English in translations/immensur_en.ts; '
              'a text that must stay Russian in any language (a file name, a journal column) goes into '
              f'{kept_path}. See "Texts and their English" in docs/DEVELOPING.md.')
        return 1
    print(f'every Russian literal of src/ is translated or one of the {len(kept)} kept as they are')
    return 0


if __name__ == '__main__':
    sys.exit(main())
