#!/usr/bin/env python3
"""Fails when a relative link of the documentation leads nowhere.

Reads README.md, NEWS.md and every page under docs/ in ROOT (the source, the
installed package's documentation folder or the unpacked Windows zip), and
checks that each relative link or picture names a file that is there and
that each #section names a heading of its page, as the forge makes them. The
README must also link every page of docs/, and every code fence must close:
one that does not swallows the rest of its page.

Usage: docs_links_test.py ROOT
"""
import os
import re
import sys
import unicodedata

LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(([^()\s]+)(?:\s+\"[^\"]*\")?\)")
IMG = re.compile(r"<img\s[^>]*src=\"([^\"]+)\"")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})(.*)$")


def lines_outside_code(text):
    """Each line outside fenced code, with its number, and last the line of
    a fence that never closes (None when all do), as CommonMark reads
    them: a fence closes only on a line of its own character alone, at least
    as long as the one that opened it ("``` text" closes nothing)."""
    opened = None  # (its number, its marks)
    for number, line in enumerate(text.splitlines(), 1):
        fence = FENCE.match(line)
        if opened:
            marks = opened[1]
            if fence and fence.group(1)[0] == marks[0] and len(fence.group(1)) >= len(marks) and \
                    not fence.group(2).strip():
                opened = None
            continue
        if fence and not (fence.group(1)[0] == "`" and "`" in fence.group(2)):
            opened = (number, fence.group(1))
            continue
        yield number, line
    yield None, opened[0] if opened else None


def prose_lines(text):
    """The lines outside fenced code, with inline code spans blanked."""
    for number, line in lines_outside_code(text):
        if number is not None:
            yield number, re.sub(r"`[^`]*`", "``", line)


def unclosed_fence(text):
    """The line of the code fence that never closes, or None."""
    return [line for number, line in lines_outside_code(text) if number is None][0]


def slug(heading):
    """A heading's anchor: its text as shown, lower case, punctuation and
    symbols dropped, blanks made hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = text.replace("`", "").replace("*", "")
    kept = []
    for char in text.lower():
        kind = unicodedata.category(char)
        if char == " ":
            kept.append("-")
        elif char == "-" or kind[0] in "LMN" or kind == "Pc":
            kept.append(char)
    return "".join(kept)


def anchors(path, cache={}):
    if path not in cache:
        seen = {}
        found = set()
        with open(path, encoding="utf-8") as page:
            for number, line in lines_outside_code(page.read()):
                match = number is not None and HEADING.match(line)
                if match:
                    base = slug(match.group(2))
                    count = seen.get(base, 0)
                    seen[base] = count + 1
                    found.add(base if count == 0 else f"{base}-{count}")
        cache[path] = found
    return cache[path]


def pages(root):
    for name in ("README.md", "NEWS.md"):
        if os.path.isfile(os.path.join(root, name)):
            yield os.path.join(root, name)
    for folder, _, files in os.walk(os.path.join(root, "docs"), followlinks=True):
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def check(root):
    faults = []
    linked_from_readme = set()
    readme = os.path.join(root, "README.md")
    for page in pages(root):
        with open(page, encoding="utf-8") as source:
            text = source.read()
        if (fence := unclosed_fence(text)) is not None:
            faults.append(f"{os.path.relpath(page, root)}:{fence}: this code fence never closes")
        for number, line in prose_lines(text):
            for target in LINK.findall(line) + IMG.findall(line):
                if SCHEME.match(target) or target.startswith("//"):
                    continue
                where = f"{os.path.relpath(page, root)}:{number}: {target}"
                path, _, anchor = target.partition("#")
                resolved = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                if not os.path.exists(resolved):
                    faults.append(f"{where}: no such file")
                    continue
                if page == readme:
                    linked_from_readme.add(resolved)
                if anchor:
                    if not resolved.endswith(".md"):
                        faults.append(f"{where}: a section of a file that is not a page")
                    elif anchor not in anchors(resolved):
                        faults.append(f"{where}: no such section in {os.path.relpath(resolved, root)}")
    for page in pages(root):
        if os.path.dirname(page) == os.path.join(root, "docs") and page not in linked_from_readme:
            faults.append(f"README.md does not link {os.path.relpath(page, root)}")
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    # The fence rules themselves, on pages made for them.
    for page, unclosed in (("```sh\nx\n```\n", None), ("```sh\nx\n``` text\n# after\n", 1),
                           ("````\n```\n````\n", None), ("~~~\n```\n", 1), ("a\n\n```sh\n", 3),
                           ("``` `inline` ```\ntext\n", None)):
        if unclosed_fence(page) != unclosed:
            sys.exit(f"docs-links: the fence rules misread {page!r}: {unclosed_fence(page)} for {unclosed}")
    root = os.path.abspath(sys.argv[1])
    if not os.path.isfile(os.path.join(root, "README.md")):
        sys.exit(f"docs-links: no README.md in {root}")
    faults = check(root)
    for fault in faults:
        print(f"docs-links: {fault}", file=sys.stderr)
    if faults:
        sys.exit(1)
    print(f"docs-links: every relative link of {len(list(pages(root)))} pages in {root} resolves")


if __name__ == "__main__":
    main()
