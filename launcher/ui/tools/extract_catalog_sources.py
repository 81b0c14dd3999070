#!/usr/bin/env python3
"""Lists the English texts the launcher looks up, as catalog keys.

Reads C++ sources and prints one line per key: context, source and the first place it was seen,
TAB-separated, the source written with the catalog's escapes (\\n, \\t, \\\\). The call forms read:

  t("…")                      plain text
  TR("…")                     plain text reaching a lookup through a variable
  tr_ctx(lang, "ctx", "…")    text in a context
  TR_CTX("ctx", "…")          the same, reaching the lookup through a variable
  trn(lang, n, "…", "…")      counted text ("@plural", the two forms joined by "|"); trn_frame the same
  trn_into(out, lang, n, "…", "…")
                              the same, written into the caller's string
  msg("…"), message(lang, "…"), TR_MSG("…")
                              back-end message ("@msg")

An argument may be a literal, adjacent literals, or a conditional whose branches are literals. A
call whose text is built by concatenation can't be looked up as written: it is reported on
standard error and the exit status is 1. Other non-literal arguments are variables, whose texts
are marked where they are defined.
"""

import argparse
import os
import re
import sys

DEFAULT_FOLDERS = (
    "launcher/ui/src",
    "launcher/ui/include",
    "apps/palevo-launcher/src",
    "apps/palevo-launcher/include",
    "apps/palevo-launcher/program",
)
SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cpp.in", ".hpp.in")

CALLS = {"t", "TR", "tr_ctx", "TR_CTX", "trn", "trn_frame", "trn_into", "msg", "message", "TR_MSG"}

_IDENT = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
_STRING_PREFIX = re.compile(r"(u8|u|U|L)?R?\"")
_SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v",
                   "\\": "\\", "'": "'", '"': '"', "?": "?", "0": "\0"}


class Token:
    __slots__ = ("kind", "text", "value", "line")

    def __init__(self, kind, text, line, value=None):
        self.kind = kind  # "ident", "string", "number", "char", "punct"
        self.text = text
        self.line = line
        self.value = value


class SourceError(Exception):
    pass


def _decode_escapes(body, line):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        if i + 1 >= len(body):
            raise SourceError(f"line {line}: string ends in a backslash")
        e = body[i + 1]
        if e in "uU":
            width = 4 if e == "u" else 8
            out.append(chr(int(body[i + 2:i + 2 + width], 16)))
            i += 2 + width
        elif e == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        else:
            out.append(_SIMPLE_ESCAPES.get(e, e))
            i += 2
    return "".join(out)


def tokenize(text):
    """C++ tokens without comments and preprocessor lines; strings carry their decoded value."""
    tokens = []
    i = 0
    line = 1
    n = len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "#" and at_line_start:
            # A directive runs to the end of the line, continued by a backslash.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    line += 1
                    i += 1
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise SourceError(f"line {line}: comment not closed")
            line += text.count("\n", i, end)
            i = end + 2
            continue
        m = _STRING_PREFIX.match(text, i)
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            start_line = line
            if "R" in m.group(0):
                open_paren = text.find("(", m.end())
                delim = text[m.end():open_paren]
                close = text.find(")" + delim + '"', open_paren)
                if open_paren < 0 or close < 0:
                    raise SourceError(f"line {line}: raw string not closed")
                value = text[open_paren + 1:close]
                end = close + len(delim) + 2
            else:
                j = m.end()
                while j < n and text[j] != '"':
                    if text[j] == "\\":
                        j += 1
                    elif text[j] == "\n":
                        raise SourceError(f"line {line}: string not closed")
                    j += 1
                if j >= n:
                    raise SourceError(f"line {line}: string not closed")
                value = _decode_escapes(text[m.end():j], line)
                end = j + 1
            line += text.count("\n", i, end)
            tokens.append(Token("string", text[i:end], start_line, value))
            i = end
            continue
        if c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                if text[j] == "\\":
                    j += 1
                j += 1
            tokens.append(Token("char", text[i:j + 1], line))
            i = j + 1
            continue
        if c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            # Digit separators and exponents included.
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] in "_.'" or
                             (text[j] in "+-" and text[j - 1] in "eEpP")):
                j += 1
            tokens.append(Token("number", text[i:j], line))
            i = j
            continue
        m = _IDENT.match(text, i)
        if m:
            tokens.append(Token("ident", m.group(0), line))
            i = m.end()
            continue
        for op in ("->", "::"):
            if text.startswith(op, i):
                tokens.append(Token("punct", op, line))
                i += 2
                break
        else:
            tokens.append(Token("punct", c, line))
            i += 1
    return tokens


def _split_arguments(tokens, open_index):
    """The top-level arguments of the call whose "(" is at open_index, and the index after ")"."""
    depth = 0
    args = [[]]
    i = open_index
    while i < len(tokens):
        tok = tokens[i]
        if tok.kind == "punct" and tok.text in "([{":
            depth += 1
            if depth > 1:
                args[-1].append(tok)
        elif tok.kind == "punct" and tok.text in ")]}":
            depth -= 1
            if depth == 0:
                return ([a for a in args if a] if any(args) else []), i + 1
            args[-1].append(tok)
        elif tok.kind == "punct" and tok.text == "," and depth == 1:
            args.append([])
        else:
            args[-1].append(tok)
        i += 1
    return None, i


def _top_level(tokens, text):
    depth = 0
    for k, tok in enumerate(tokens):
        if tok.kind == "punct" and tok.text in "([{":
            depth += 1
        elif tok.kind == "punct" and tok.text in ")]}":
            depth -= 1
        elif depth == 0 and tok.kind == "punct" and tok.text == text:
            return k
    return -1


def _strip_parens(tokens):
    while (len(tokens) >= 2 and tokens[0].text == "(" and tokens[-1].text == ")" and
           _split_arguments(tokens, 0)[1] == len(tokens)):
        tokens = tokens[1:-1]
    return tokens


def texts_of(tokens):
    """("texts", [values]) for literals and conditionals of literals, ("concatenation", None) for a
    text built with "+", else ("variable", None)."""
    tokens = _strip_parens(tokens)
    if tokens and all(t.kind == "string" for t in tokens):
        return "texts", ["".join(t.value for t in tokens)]
    question = _top_level(tokens, "?")
    if question >= 0:
        rest = tokens[question + 1:]
        depth = 0
        nested = 0
        colon = -1
        for k, tok in enumerate(rest):
            if tok.kind == "punct" and tok.text in "([{":
                depth += 1
            elif tok.kind == "punct" and tok.text in ")]}":
                depth -= 1
            elif depth == 0 and tok.text == "?":
                nested += 1
            elif depth == 0 and tok.text == ":":
                if nested == 0:
                    colon = k
                    break
                nested -= 1
        if colon >= 0:
            a_kind, a = texts_of(rest[:colon])
            b_kind, b = texts_of(rest[colon + 1:])
            if a_kind == "texts" and b_kind == "texts":
                return "texts", a + b
            if "concatenation" in (a_kind, b_kind):
                return "concatenation", None
            return "variable", None
    if _top_level(tokens, "+") >= 0 and any(t.kind == "string" for t in tokens):
        return "concatenation", None
    return "variable", None


def escape_field(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def extract(path, display=None):
    """The keys of one file as (context, source, line) and its reports as (line, text)."""
    display = display or path
    with open(path, encoding="utf-8") as f:
        tokens = tokenize(f.read())
    keys = []
    reports = []
    for i, tok in enumerate(tokens):
        if tok.kind != "ident" or tok.text not in CALLS:
            continue
        if i + 1 >= len(tokens) or tokens[i + 1].text != "(":
            continue
        prev = tokens[i - 1] if i > 0 else None
        # Members of other objects, and declarations ("std::string_view t(…)"), are not lookups.
        if prev is not None and (prev.text in (".", "->") or prev.kind == "ident" or prev.text in (">", "*", "&")):
            if not (prev.kind == "ident" and prev.text in ("return", "case", "co_return")):
                continue
        args, _ = _split_arguments(tokens, i + 1)
        if args is None:
            continue
        name = tok.text
        line = tok.line

        def take(context, arg, joined=None):
            kind, values = texts_of(arg)
            if kind == "texts":
                for v in values:
                    keys.append((context, v, line))
            elif kind == "concatenation":
                reports.append((line, f"{name}: text built by concatenation, not extracted"))
            return kind

        if name in ("t", "TR") and len(args) == 1:
            take("", args[0])
        elif name in ("msg", "TR_MSG") and len(args) == 1:
            take("@msg", args[0])
        elif name == "message" and len(args) == 2:
            take("@msg", args[1])
        elif name in ("tr_ctx", "TR_CTX") and len(args) == (3 if name == "tr_ctx" else 2):
            ctx_kind, contexts = texts_of(args[-2])
            if ctx_kind == "texts" and len(contexts) == 1:
                take(contexts[0], args[-1])
        elif (name in ("trn", "trn_frame") and len(args) == 4) or (name == "trn_into" and len(args) == 5):
            one_kind, one = texts_of(args[-2])
            other_kind, other = texts_of(args[-1])
            if one_kind == "texts" and other_kind == "texts" and len(one) == 1 and len(other) == 1:
                keys.append(("@plural", one[0] + "|" + other[0], line))
            elif "concatenation" in (one_kind, other_kind):
                reports.append((line, "trn: text built by concatenation, not extracted"))
    return keys, reports


def source_files(root, folders):
    for folder in folders:
        base = os.path.join(root, folder)
        if os.path.isfile(base):
            yield base
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(dirpath, name)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=".", help="the source tree (default: the current folder)")
    parser.add_argument("paths", nargs="*", help="files or folders under the root (default: the launcher's own)")
    options = parser.parse_args(argv)
    seen = {}
    failed = False
    for path in source_files(options.root, options.paths or DEFAULT_FOLDERS):
        shown = os.path.relpath(path, options.root)
        try:
            keys, reports = extract(path)
        except (SourceError, UnicodeDecodeError) as e:
            print(f"{shown}: {e}", file=sys.stderr)
            failed = True
            continue
        for line, text in reports:
            print(f"{shown}:{line}: {text}", file=sys.stderr)
            failed = True
        for context, source, line in keys:
            seen.setdefault((context, source), f"{shown}:{line}")
    for (context, source), where in sorted(seen.items()):
        print(f"{escape_field(context)}\t{escape_field(source)}\t{where}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
