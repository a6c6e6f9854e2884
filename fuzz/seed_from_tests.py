#!/usr/bin/env python3
# Copyright (c) 2026 Kestra workbench developers.
"""Seeds a fuzz corpus from the test fixtures: every C++ string literal of the
given test files (adjacent literals joined, escapes decoded) becomes one file.
Most of them add nothing; `-merge=1` keeps only those that reach new code.

Usage: seed_from_tests.py OUT_DIR TEST_FILE...
"""
import hashlib
import os
import re
import sys

# A literal: optional prefix (u8, u, L, R is handled apart), then "…".
LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')
RAW = re.compile(r'(?:u8|u|U|L)?R"([^()\s]{0,16})\((.*?)\)\1"', re.S)
SIMPLE = {'n': 10, 't': 9, 'r': 13, '0': 0, 'a': 7, 'b': 8, 'f': 12, 'v': 11,
          'e': 27, '\\': 92, '"': 34, "'": 39, '?': 63}


def unescape(body):
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != '\\':
            out += c.encode('utf-8')
            i += 1
            continue
        i += 1
        c = body[i]
        if c == 'x':
            j = i + 1
            while j < len(body) and body[j] in '0123456789abcdefABCDEF':
                j += 1
            out.append(int(body[i + 1:j], 16) & 0xFF)
            i = j
        elif c in '01234567':
            j = i
            while j < len(body) and j < i + 3 and body[j] in '01234567':
                j += 1
            out.append(int(body[i:j], 8) & 0xFF)
            i = j
        else:
            out.append(SIMPLE.get(c, ord(c) & 0xFF))
            i += 1
    return bytes(out)


def literals(text):
    found = [unescape_raw(m) for m in RAW.finditer(text)]
    text = RAW.sub('""', text)
    # Join literals that follow one another with only blanks between them.
    pos = 0
    current = None
    last_end = -1
    for m in LITERAL.finditer(text):
        piece = unescape(m.group(1))
        if current is not None and text[last_end:m.start()].strip() == '':
            current += piece
        else:
            if current is not None:
                found.append(current)
            current = piece
        last_end = m.end()
    if current is not None:
        found.append(current)
    return found


def unescape_raw(m):
    return m.group(2).encode('utf-8')


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    count = 0
    for name in sys.argv[2:]:
        with open(name, encoding='utf-8', errors='replace') as f:
            text = f.read()
        for data in literals(text):
            if len(data) < 2:
                continue
            digest = hashlib.sha1(data).hexdigest()
            with open(os.path.join(out, digest), 'wb') as f:
                f.write(data)
            count += 1
    print(f'{count} seeds in {out}')


if __name__ == '__main__':
    main()
