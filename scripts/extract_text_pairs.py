#!/usr/bin/env python3
r"""Lists every English/Polish text pair written in the C++ sources.

The program chose its language in the code itself: the window's tr2(english, polish),
vorkal::Tr(flag, english, polish), a local lambda of the same shape, an inline
`flag ? polish : english` and tables with both texts side by side. This script reads
those sites and writes each distinct pair once, as
    english<TAB>polish
with backslash, tab, CR, LF and every other control character escaped (\\, \t, \r, \n,
\xHH), so that the file holds the texts byte for byte. Lines starting with # are notes.

    scripts/extract_text_pairs.py [--sites] > tests/data/texts/text_pairs.tsv

--sites prints every site with its file and line instead, and the sites that name a
language flag but hold no literal text (to be checked by hand).

The file was made from the sources before their texts moved to Qt's translation files
(translations/vorkal_pl.ts); on today's sources the script finds no pair, which is
how a text written in both languages in the code again would show.
"""

import os
import re
import sys

FOLDERS = ["app", "cli", "config", "device", "firmware", "log", "serial"]
FLAGS = {"polish", "polish_", "pl", "languagePolish"}
# Local functions of the (english, polish) shape.
PAIR_FUNCTIONS = {"tr2", "pick"}
# Tables: array name -> positions of (english, polish) in each row.
TABLES = {
    "kCaptions": [(0, 1)],
    "kCatalogue": [(0, 1)],
    "kCommands": [(2, 3), (4, 5)],
}
# Two arrays, English and Polish.
ARRAY_PAIRS = [("kCommon", "kCommonPolish")]
# Texts put together from pieces that differ between the languages, written here as
# the whole text with the pieces between them as %1, %2 (checked by hand against the code).
MANUAL = [
    ("firmware/boot_protocol.cpp", 127, "if",
     b"Current firmware version : %1     \r\nNew firmware version      : %2\r\n\r\nUpdate firmware ?",
     "Aktualne oprogramowanie : %1     \r\nNowe oprogramowanie      : %2\r\n\r\nRozpocząć aktualizację ?"
     .encode("utf-8")),
]

TOKEN = re.compile(
    r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"(?:sv|s)?)
  | (?P<char>'(?:\\.|[^'\\\n])+')
  | (?P<pp>^[ \t]*\#[^\n]*)
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<number>\d[\w.']*)
  | (?P<op>::|->|&&|\|\||[-+*/%<>=!&|^~?:;,.(){}\[\]])
    """,
    re.S | re.X | re.M,
)

SIMPLE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'", "?": "?",
                  "a": "\a", "b": "\b", "f": "\f", "v": "\v", "0": "\0"}


def unescape(body):
    """The bytes of a C++ string literal's body (UTF-8 source), as a byte string."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        n = body[i + 1]
        if n == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            out.append(int(m.group(0), 16))
            i += 2 + len(m.group(0))
        elif n in "01234567" and re.match(r"[0-7]{1,3}", body[i + 1:]).group(0) != "0":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(int(m.group(0), 8))
            i += 1 + len(m.group(0))
        else:
            out += SIMPLE_ESCAPES[n].encode()
            i += 2
    return bytes(out)


def tokenize(text):
    tokens = []
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("ws", "comment", "pp"):
            continue
        line = text.count("\n", 0, m.start()) + 1
        value = m.group(0)
        if kind == "string":
            body = value[value.index('"') + 1:value.rindex('"')]
            value = unescape(body)
        tokens.append((kind, value, line))
    return tokens


WRAPPERS = [["QString"], ["QString", "::", "fromUtf8"], ["QStringLiteral"], ["QString", "::", "fromLatin1"],
            ["QLatin1String"], ["QLatin1StringView"]]


def text_at(toks, i):
    """A text written as literals at toks[i]: adjacent literals, literals in one of the
    QString wrappers or in parentheses, parts joined with +. Returns (bytes, next index)
    or None."""
    parts = []
    while True:
        got = part_at(toks, i)
        if got is None:
            return None if not parts else (b"".join(parts), i)
        parts.append(got[0])
        i = got[1]
        if i < len(toks) and toks[i][1] == "+" and part_at(toks, i + 1) is not None:
            i += 1
            continue
        return b"".join(parts), i


def part_at(toks, i):
    if i >= len(toks):
        return None
    if toks[i][0] == "string":
        value = b""
        while i < len(toks) and toks[i][0] == "string":
            value += toks[i][1]
            i += 1
        return value, i
    if toks[i][1] == "(":
        got = text_at(toks, i + 1)
        if got and got[1] < len(toks) and toks[got[1]][1] == ")":
            return got[0], got[1] + 1
        return None
    for w in WRAPPERS:
        if [t[1] for t in toks[i:i + len(w)]] == w and i + len(w) < len(toks) and toks[i + len(w)][1] == "(":
            got = text_at(toks, i + len(w) + 1)
            if got and got[1] < len(toks) and toks[got[1]][1] == ")":
                return got[0], got[1] + 1
    return None


def skip_argument(toks, i):
    """Index of the comma or closing bracket that ends the argument starting at i."""
    depth = 0
    while i < len(toks):
        v = toks[i][1]
        if v in ("(", "{", "["):
            depth += 1
        elif v in (")", "}", "]"):
            if depth == 0:
                return i
            depth -= 1
        elif v == "," and depth == 0:
            return i
        i += 1
    return i


def arguments(toks, i):
    """Start indices of the arguments of the bracket opening at toks[i], and the index
    after its closing bracket."""
    starts = []
    j = i + 1
    while True:
        starts.append(j)
        j = skip_argument(toks, j)
        if j >= len(toks) or toks[j][1] != ",":
            return starts, j + 1
        j += 1


def whole_text(toks, start):
    """The text of an argument that is a text and nothing else (a following .arg() allowed)."""
    got = text_at(toks, start)
    if not got:
        return None
    end = got[1]
    if toks[end][1] in (",", ")", "}"):
        return got[0]
    if toks[end][1] == "." and toks[end + 1][1] == "arg":
        return got[0]
    return None


def condition_is_flag(toks, q):
    """Whether the ternary whose ? is at toks[q] is decided by the language flag alone."""
    prev = toks[q - 1][1]
    if prev in FLAGS:
        before = toks[q - 2][1] if q >= 2 else ""
        return before not in (".", "->") or prev == "polish"
    if prev == ")" and toks[q - 2][1] == "(" and toks[q - 3][1] == "polish":
        return True  # link.polish() ? ...
    return False


def ternary_branches(toks, q):
    """(text after ?, text after :) of a ternary, when both are texts."""
    first = text_at(toks, q + 1)
    if not first:
        return None
    end = first[1]
    if toks[end][1] == "." and toks[end + 1][1] == "arg":  # flag ? "...".arg(x) : ...
        end = arguments(toks, end + 2)[1]
    if toks[end][1] != ":":
        return None
    first = (first[0], end)
    second = text_at(toks, first[1] + 1)
    if not second:
        return None
    if toks[second[1]][1] not in (")", ";", ",", "}", ".", "+"):
        return None
    return first[0], second[0]


def returned_texts(toks, i):
    """The texts of `return {"a", "b"};` or `return "a";` from after the return, with the
    index of the semicolon."""
    if toks[i][1] == "{":
        cells, after = arguments(toks, i)
        texts = [whole_text(toks, c) for c in cells]
        if toks[after][1] == ";" and all(t is not None for t in texts):
            return texts, after
        return None, after
    got = text_at(toks, i)
    if got and toks[got[1]][1] == ";":
        return [got[0]], got[1]
    return None, i


def sites_of(path):
    with open(path, encoding="utf-8") as f:
        toks = tokenize(f.read())
    found = []  # (line, mechanism, english, polish)
    unresolved = []  # (line, what)
    for i, (kind, value, line) in enumerate(toks):
        nxt = toks[i + 1][1] if i + 1 < len(toks) else ""
        prv = toks[i - 1][1] if i else ""
        if kind == "ident" and nxt == "(" and prv not in ("const", "QString", "auto", "inline") and (
                value in PAIR_FUNCTIONS or value == "Tr"):
            if prv == "QString" or toks[i - 2][1] in ("QString",) and prv == "::":
                continue
            starts, _ = arguments(toks, i + 1)
            if value == "Tr":
                if len(starts) != 3:
                    continue
                en, pl = whole_text(toks, starts[1]), whole_text(toks, starts[2])
            else:
                if len(starts) != 2:
                    continue
                en, pl = whole_text(toks, starts[0]), whole_text(toks, starts[1])
            mechanism = {"tr2": "tr2", "Tr": "Tr", "pick": "lambda"}[value]
            if en is not None and pl is not None:
                found.append((line, mechanism, en, pl))
            elif not (value == "Tr" and toks[starts[1]][1] == "const"):
                unresolved.append((line, value + "(...) without literal texts"))
        elif value == "?" and kind == "op" and condition_is_flag(toks, i):
            branches = ternary_branches(toks, i)
            if branches:
                found.append((line, "inline", branches[1], branches[0]))
            else:
                unresolved.append((line, "flag ? ... : ... without literal texts"))
        elif kind == "ident" and value in TABLES and nxt == "[":
            j = i
            while toks[j][1] != "{":
                j += 1
            rows, _ = arguments(toks, j)
            for r in rows:
                if toks[r][1] != "{":
                    continue
                cells, _ = arguments(toks, r)
                for e, p in TABLES[value]:
                    if max(e, p) >= len(cells):
                        continue
                    en, pl = whole_text(toks, cells[e]), whole_text(toks, cells[p])
                    if en is None or pl is None:
                        unresolved.append((toks[r][2], "table row without literal texts"))
                    else:
                        found.append((toks[cells[e]][2], "table", en, pl))
        elif value == "if" and [t[1] for t in toks[i + 1:i + 3]] == ["(", "polish"] and toks[i + 3][1] == ")" \
                and toks[i + 4][1] == "return":
            # if (polish) return {...}; return {...};
            pl_list, after = returned_texts(toks, i + 5)
            en_list, _ = returned_texts(toks, after + 2) if toks[after + 1][1] == "return" else (None, 0)
            if pl_list and en_list and len(pl_list) == len(en_list):
                found += [(line, "if", en, pl) for en, pl in zip(en_list, pl_list)]
            else:
                unresolved.append((line, "if (polish) without literal texts"))
    for english_name, polish_name in ARRAY_PAIRS:
        arrays = {}
        for i, (kind, value, line) in enumerate(toks):
            if value in (english_name, polish_name) and toks[i + 1][1] == "[" and toks[i + 2][1] == "]" \
                    and toks[i + 3][1] == "=":
                got = text_at(toks, i + 4)
                if got:
                    arrays[value] = (line, got[0])
        if len(arrays) == 2:
            found.append((arrays[english_name][0], "table", arrays[english_name][1], arrays[polish_name][1]))
    return found, unresolved


def escape(text):
    out = []
    for ch in text.decode("utf-8"):
        if ch == "\\":
            out.append("\\\\")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\n":
            out.append("\\n")
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append("\\x%02X" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    show_sites = "--sites" in sys.argv[1:]
    all_sites = []
    all_unresolved = []
    for folder in FOLDERS:
        for base, _, files in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, name)
                rel = os.path.relpath(path, root)
                found, unresolved = sites_of(path)
                all_sites += [(rel,) + s for s in found]
                all_unresolved += [(rel,) + u for u in unresolved]
    for rel, line, mechanism, en, pl in MANUAL:
        if (rel, line, "if (polish) without literal texts") in all_unresolved:
            all_unresolved.remove((rel, line, "if (polish) without literal texts"))
            all_sites.append((rel, line, mechanism, en, pl))
    if show_sites:
        for rel, line, mechanism, en, pl in all_sites:
            print("%s:%d\t%s\t%s\t%s" % (rel, line, mechanism, escape(en), escape(pl)))
        for rel, line, what in all_unresolved:
            print("%s:%d\tunresolved\t%s" % (rel, line, what))
        counts = {}
        for s in all_sites:
            counts[s[2]] = counts.get(s[2], 0) + 1
        print("# sites: %d %s; unresolved: %d" % (len(all_sites), counts, len(all_unresolved)), file=sys.stderr)
        return
    pairs = sorted({(en, pl) for _, _, _, en, pl in all_sites}, key=lambda p: (p[0], p[1]))
    sys.stdout.write("# English and Polish texts of the program, one pair a line: english<TAB>polish.\n")
    sys.stdout.write("# Escaped: \\\\ backslash, \\t tab, \\r CR, \\n LF, \\xHH other control characters.\n")
    sys.stdout.write("# Made by scripts/extract_text_pairs.py from %d sites; %d pairs.\n" % (len(all_sites), len(pairs)))
    for en, pl in pairs:
        sys.stdout.write("%s\t%s\n" % (escape(en), escape(pl)))


if __name__ == "__main__":
    main()
