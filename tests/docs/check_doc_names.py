#!/usr/bin/env python3
"""Checks that the code the documentation names still exists.

    check_doc_names.py <source root>     check README.md, docs/*.md, bench/README.md
    check_doc_names.py --self-test       check the checker on a made-up tree

What counts as a named code item, in a `backticked` text of a Markdown file
(fenced blocks are read apart, see below):

  * a path: a text with a '/' (src/scales/, tests/shell/ScreenshotTour.cpp,
    acquire/video/{Cupture,VideoView}.cpp) or a file name with an extension
    (Mastmetods.h, FolderLayers.cmake).  It must exist: from the root, or from
    src/ or tests/ (includes are written from there), and a bare file name
    anywhere in the tree.  '*' and '{a,b}' must match at least one file.
    Paths outside the tree (build/..., share/..., /usr/..., ~/...) are not
    checked.
  * Class::member or Class.member (TCupMaster::CupButtonClick, TMastForm.Base,
    imagelib::SaveImageFile): the class (or namespace) must be defined, and
    the member must be written as Class::member somewhere or appear in a
    file that defines the class.
  * an identifier that is not a plain lower-case word: CamelCase (TMainForm,
    CupButtonClick, Ludrix), lowerCamel (mtLine), or with '_' or a digit
    (imm_folder_may_use, pm1, IMMENSUR_HOME).  It must occur as a whole word
    in a source file of the tree.  A trailing "()" is dropped.

Not code items: texts with a space (commands, `cmake --install build`), texts
with '=' or starting with '-' (options), plain lower-case words (tool names:
`vips`, `ctest`), and what tests/docs/allowed_names.txt lists (one text a line:
names that look like code but name something outside the tree, such as a
built file).  Name parts in the glossary are written in bold, not backticks.

In fenced blocks (``` ... ```) every word that begins with a folder or file of
the root (src/, tests/, ./build.sh, ...) is checked as a path, so a folder
map or a command in a block cannot go stale either.  Link targets
[text](docs/X.md) are checked as paths.

The sources searched for names are every file under src/, tests/, bench/,
cmake/, packaging/ and .ci/, plus CMakeLists.txt and build.sh: never the
Markdown files nor this script and its allow-list, so neither a document
nor this check can vouch for a name.
"""

import fnmatch
import glob
import os
import re
import sys
import tempfile

SOURCE_DIRS = ["src", "tests", "bench", "cmake", "packaging", ".ci"]
SOURCE_FILES = ["CMakeLists.txt", "build.sh"]
OWN_FILES = {os.path.join("tests", "docs", n) for n in ("check_doc_names.py", "allowed_names.txt")}
OUTSIDE = ("build/", "build-", "share/", "bin/", "/", "~", "http:", "https:", "$")
IDENT = re.compile(r"^~?[A-Za-z_][A-Za-z0-9_]*$")
MEMBER = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*)(::|\.)(~?[A-Za-z_][A-Za-z0-9_]*)$")
FILE_NAME = re.compile(r"^[A-Za-z0-9_.+-]+\.[A-Za-z][A-Za-z0-9]*$")
# Qualifiers of the libraries' own names (Qt, the standard library): not ours to check.
EXTERNAL = re.compile(r"^(Q[A-Z][A-Za-z0-9]*|Qt[A-Za-z0-9]*|std)$")
INLINE = re.compile(r"(?<!`)`([^`\n]+)`(?!`)")
LINK = re.compile(r"\]\(([^)\s#]+)(?:#[^)]*)?\)")


class Tree:
    def __init__(self, root):
        self.root = root
        self.files = []  # paths relative to root
        for top in SOURCE_DIRS + SOURCE_FILES + ["docs", "README.md"]:
            full = os.path.join(root, top)
            if os.path.isfile(full):
                self.files.append(top)
            for base, dirs, names in os.walk(full):
                dirs[:] = [d for d in dirs if not d.startswith("build") and d != ".git"]
                for n in names:
                    self.files.append(os.path.relpath(os.path.join(base, n), root))
        self.basenames = {os.path.basename(f) for f in self.files}
        self.text = {}
        for f in self.files:
            # Neither the documents nor this check (whose texts name things
            # as examples) may vouch for a name.
            if f.endswith(".md") or f.startswith("docs" + os.sep) or f in OWN_FILES:
                continue
            try:
                with open(os.path.join(root, f), encoding="utf-8", errors="replace") as fh:
                    self.text[f] = fh.read()
            except OSError:
                pass
        self.words = set()
        for t in self.text.values():
            self.words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", t))
        self.top = {p.split(os.sep)[0] for p in self.files}

    def path_exists(self, path):
        path = path.rstrip("/") or path
        for pattern in expand_braces(path):
            bases = [""] if "/" not in pattern else ["", "src", "tests"]
            for base in bases:
                full = os.path.join(self.root, base, pattern)
                if any(True for _ in glob.iglob(full)):
                    break
            else:
                if "/" in pattern:
                    return False
                if not any(fnmatch.fnmatch(b, pattern) for b in self.basenames):
                    return False
        return True

    def member_exists(self, cls, member):
        if not re.search(r"\b(class|struct|enum|namespace)\s+(class\s+)?" + re.escape(cls) + r"\b", self.joined()):
            return False
        if re.search(r"\b" + re.escape(cls) + r"::" + re.escape(member) + r"\b", self.joined()):
            return True
        definer = re.compile(r"\b(class|struct|namespace)\s+" + re.escape(cls) + r"\b[^;]*?\{")
        word = re.compile(r"\b" + re.escape(member.lstrip("~")) + r"\b")
        return any(definer.search(t) and word.search(t) for t in self.text.values())

    def joined(self):
        if not hasattr(self, "_joined"):
            self._joined = "\n".join(self.text.values())
        return self._joined


def expand_braces(text):
    m = re.search(r"\{([^{}]*)\}", text)
    if not m:
        return [text]
    out = []
    for alt in m.group(1).split(","):
        out.extend(expand_braces(text[: m.start()] + alt + text[m.end():]))
    return out


def classify(text):
    """What a backticked text names: ('path'|'member'|'ident', ...) or None."""
    t = text.strip()
    if t.endswith("()"):
        t = t[:-2]
    if not t or re.search(r"\s", t) or "=" in t or t.startswith("-"):
        return None
    if "/" in t:
        if t.startswith(OUTSIDE) or "<" in t:
            return None
        return ("path", t)
    m = MEMBER.match(t)
    # Class::member always; Class.member when the part after the dot is not a
    # file extension (TMastForm.Base, but Mastmetods.h).
    if m and (m.group(2) == "::" or re.search(r"[A-Z]", m.group(3))):
        if EXTERNAL.match(m.group(1)):
            return None
        return ("member", m.group(1), m.group(3))
    if FILE_NAME.match(t) and not IDENT.match(t):
        return ("path", t)
    if IDENT.match(t):
        if re.fullmatch(r"[a-z]+", t):
            return None  # a plain word: a tool or a command
        return ("ident", t.lstrip("~"))
    return None


def names_in(markdown, tree):
    """Yields (line number, text, kind) for every named item of a document."""
    fence = False
    for no, line in enumerate(markdown.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fence = not fence
            continue
        if fence:
            for word in line.split():
                word = word.strip("'\",;:()")
                first = word[2:] if word.startswith("./") else word
                if first.split("/")[0] in tree.top and not first.startswith(OUTSIDE):
                    yield no, word, ("path", first)
            continue
        for m in LINK.finditer(line):
            if not m.group(1).startswith(("http:", "https:", "mailto:")):
                yield no, m.group(1), ("link", m.group(1))
        for m in INLINE.finditer(line):
            kind = classify(m.group(1))
            if kind:
                yield no, m.group(1), kind


def check_document(path, rel, tree, allowed):
    problems = []
    with open(path, encoding="utf-8") as fh:
        text = fh.read()
    here = os.path.dirname(rel)
    for no, shown, kind in names_in(text, tree):
        if shown in allowed:
            continue
        if kind[0] == "path":
            ok = tree.path_exists(kind[1])
        elif kind[0] == "link":
            ok = os.path.exists(os.path.normpath(os.path.join(tree.root, here, kind[1])))
        elif kind[0] == "member":
            ok = tree.member_exists(kind[1], kind[2])
        else:
            ok = kind[1] in tree.words
        if not ok:
            problems.append("%s:%d: `%s` (%s) is not in the tree" % (rel, no, shown, kind[0]))
    return problems


def documents(root):
    docs = ["README.md", os.path.join("bench", "README.md")]
    docs += sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))
    return [d for d in docs if os.path.isfile(os.path.join(root, d))]


def read_allowed(root):
    allowed = set()
    path = os.path.join(root, "tests", "docs", "allowed_names.txt")
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as fh:
            for line in fh:
                line = line.split("#", 1)[0].strip()
                if line:
                    allowed.add(line)
    return allowed


def check(root):
    tree = Tree(root)
    allowed = read_allowed(root)
    problems = []
    counted = 0
    for rel in documents(root):
        with open(os.path.join(root, rel), encoding="utf-8") as fh:
            counted += sum(1 for _ in names_in(fh.read(), tree))
        problems += check_document(os.path.join(root, rel), rel, tree, allowed)
    return problems, counted


def self_test():
    """The checker on a small tree: what exists passes, what does not is named."""
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            os.makedirs(os.path.dirname(os.path.join(root, rel)) or root, exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as fh:
                fh.write(text)
        write("src/shell/Cupture.h", "class TCupMaster : public QDialog {\n  void CupButtonClick();\n};\n")
        write("src/shell/Cupture.cpp", "void TCupMaster::FormShow() {}\nint pm1; // IMMENSUR_HOME\n")
        write("tests/docs/allowed_names.txt", "Ludrix.dll  # built, not in the tree\n")
        write("docs/OTHER.md", "x\n")
        good = ("`src/shell/`, `shell/Cupture.h`, `Cupture.cpp`, `src/shell/{Cupture.h,Cupture.cpp}`,\n"
                "`src/shell/*.cpp`, `TCupMaster::CupButtonClick`, `TCupMaster::FormShow()`,\n"
                "`TCupMaster.CupButtonClick`, `TCupMaster`, `pm1`, `IMMENSUR_HOME`, `Ludrix.dll`,\n"
                "`cmake --build build`, `vips`, `-DIMM_X=ON`, `build/src/shell/ImMensur`, [o](OTHER.md)\n"
                "```\nsrc/shell/   the shell\n./build.sh-not-top run\n```\n")
        bad = {
            "`TCupMaster::CaptureClick`": "member",
            "`TNoSuchForm::FormShow`": "member",
            "`TCupMasterX`": "ident",
            "`CaptureButtonClick()`": "ident",
            "`src/shell/Gone.cpp`": "path",
            "`Gone.h`": "path",
            "`src/{shell,nowhere}/`": "path",
            "`src/shell/*.py`": "path",
            "[gone](GONE.md)": "link",
            "```\nsrc/gone/   a folder map's line\n```": "path:3",
        }
        write("README.md", "# t\n")
        write("docs/GOOD.md", good)
        tree = Tree(root)
        allowed = read_allowed(root)
        failures = []
        found = check_document(os.path.join(root, "docs/GOOD.md"), "docs/GOOD.md", tree, allowed)
        if found:
            failures.append("names that exist were reported: %s" % found)
        for text, expected in bad.items():
            kind, _, line = (expected + ":2").partition(":")
            line = line.split(":")[0]
            write("docs/BAD.md", "a line\n" + text + "\n")
            found = check_document(os.path.join(root, "docs/BAD.md"), "docs/BAD.md", tree, allowed)
            if len(found) != 1 or "(%s)" % kind not in found[0] or ":%s:" % line not in found[0]:
                failures.append("%s: expected one %s problem on line %s, got %s" % (text, kind, line, found))
        # A document does not vouch for itself: a name only the docs hold is missing.
        write("docs/BAD.md", "`OnlyInTheDocs` and again `OnlyInTheDocs`\n")
        found = check_document(os.path.join(root, "docs/BAD.md"), "docs/BAD.md", Tree(root), allowed)
        if len(found) != 2:
            failures.append("a name only the documents hold passed: %s" % found)
        for f in failures:
            print("SELF-TEST FAILED:", f)
        print("self-test: %d bad names, %s" % (len(bad), "all caught" if not failures else "FAILED"))
        return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    problems, counted = check(argv[1])
    for p in problems:
        print(p)
    print("%d named items in %s; %d not found" % (counted, ", ".join(documents(argv[1])), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
