#!/usr/bin/env python3
"""Fails when docs/troubleshooting.md quotes a message the program does not
print.

Every "quoted" text of the page's prose (code aside) is a message, or part of
one: "…" stands for what varies (a port's name, a time, a number) and N for a
count; so do the code spans that quote a message. Each must be found whole in one of the program's own texts: the
strings of a source file (what varies between them taken by "…", in their
order), a source or translation of translations/*.ts, the system's reason for a
failed open (strerror), or what thermometer-cli prints when run where the
page says the message comes (a slow adapter, a missing board, a port
taken). The few
quotes that are someone else's words are listed below, each with whose.

Usage: troubleshooting_messages_test.py ROOT THERMOMETER_CLI
"""
import errno
import html
import os
import re
import socket
import subprocess
import sys
import tempfile

# Quoted on the page, but not the program's own words.
OTHERS = {
    r"\\.\COM1: ファイルが見つかりません。": "Windows' own reason, in the system's language",
    "unavailable": "Home Assistant's state of a sensor it has not heard from",
}

# A string literal, or what must be stepped over to find them: a character
# literal ('"'), a comment (it's).
TOKEN = re.compile(r'"((?:[^"\\\n]|\\.)*)"|\'(?:[^\'\\\n]|\\.)+\'|//[^\n]*|/\*.*?\*/', re.S)
FENCE = re.compile(r"^ {0,3}(```|~~~)")


# Code that is a command to type, not a message.
COMMANDS = ("thermometer", "sudo ", "ls ", "ss ", "mosquitto_sub ", "sqlite3 ", "THERMO_")
OPTIONS = re.compile(r"^(--[a-z-]+( [^-\s]\S*)?\s*)+$")


def quotes(page):
    """The quoted texts of the page's prose, a line break as a blank, and
    the code spans that quote a message: those with "…" or of four words
    or more, commands aside."""
    prose, fenced = [], False
    for line in page.splitlines():
        if FENCE.match(line):
            fenced = not fenced
        elif not fenced:
            prose.append(line)
    text = re.sub(r"\s+", " ", " ".join(prose))
    spans = [span for span in re.findall(r"`([^`]+)`", text)
             if not span.startswith(COMMANDS) and not OPTIONS.match(span) and ("…" in span or len(span.split()) >= 4)]
    text = re.sub(r"`[^`]*`", "", text).replace("\\\\", "\\")
    return re.findall(r'"([^"]+)"', text) + spans


def unescaped(literal):
    return re.sub(r'\\(["\\])', r"\1", literal).replace("\\n", "\n")


def source_texts(root):
    texts = []
    for folder in ("src", "translations"):
        for where, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                path = os.path.join(where, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    text = source.read()
                if name.endswith(".ts"):
                    texts += [html.unescape(t) for t in re.findall(r"<(?:source|translation)>(.*?)</", text, re.S)]
                elif name.endswith((".cpp", ".h")):
                    literals = [token.group(1) for token in TOKEN.finditer(text) if token.group(1) is not None]
                    texts.append("\n".join(unescaped(literal) for literal in literals))
    return texts


def program_texts(cli):
    """What the program says where the page's messages come from."""
    said = []
    runs = [
        ({"THERMO_DEMO_ADAPTER": "usb", "THERMO_DEMO_SCRIPT": "20"},
         ["--demo", "--interval", "0.1", "--count", "1"] +
         [arg for channel in "1234" for arg in ("--sensor", "68:" + channel)]),
        ({"THERMO_DEMO_ADAPTER": "no-board"}, ["--demo"]),
        ({"THERMO_DEMO_ADAPTER": "cdc-acm"}, ["--demo"]),
        ({}, ["--demo", "--record", "--http", "0.0.0.0:8080"]),
    ]
    with tempfile.TemporaryDirectory() as folder, socket.socket() as taken:
        # 8080 held, by this or by whatever else holds it.
        taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            taken.bind(("127.0.0.1", 8080))
            taken.listen()
        except OSError:
            pass
        runs.append(({}, ["--demo", "--record", "--count", "1", "--http", "8080", "--store",
                          os.path.join(folder, "readings.sqlite")]))
        for extra, arguments in runs:
            environment = dict(os.environ, **extra)
            environment.pop("DISPLAY", None)
            run = subprocess.run([cli] + arguments, env=environment, capture_output=True, timeout=60)
            said += (run.stdout + run.stderr).decode("utf-8").splitlines()
    return said


def pattern(quote):
    """The quote as a pattern: … anything, N a number, the rest as written."""
    parts = re.split(r"\s*(…)\s*|(\bN\b)", re.sub(r"^…[: ]*|…$", "", quote))
    parts = [p for p in parts if p]
    return re.compile("".join(".*?" if p == "…" else r"\d+" if p == "N" else re.escape(p) for p in parts), re.S)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root, cli = sys.argv[1], sys.argv[2]
    with open(os.path.join(root, "docs", "troubleshooting.md"), encoding="utf-8") as page:
        quoted = quotes(page.read())
    texts = source_texts(root) + [os.strerror(code) for code in errno.errorcode] + program_texts(cli)
    # The rules themselves: a message that is nowhere is caught.
    for made_up in ("the board is on fire", "…: CTS が常に… 燃えています"):
        if any(pattern(made_up).search(text) for text in texts):
            sys.exit(f"troubleshooting: the check would take {made_up!r} for one of the program's")
    faults = [q for q in quoted if q not in OTHERS and not any(pattern(q).search(text) for text in texts)]
    for fault in faults:
        print(f"troubleshooting: \"{fault}\" is no message the program prints", file=sys.stderr)
    if faults or not quoted:
        sys.exit(1)
    print(f"troubleshooting: each of the {len(quoted)} quotes of the page is the program's, "
          f"or one of {len(OTHERS)} named as another's")


if __name__ == "__main__":
    main()
