#!/usr/bin/env python3
"""Fails when two classes or structs in namespace melvo share a fully qualified name.

The World keys its services by type, and the linker merges same-named classes of different
files without a word: two definitions of one name silently share a slot or a vtable. This
scans the given source folders (headers and sources), follows namespaces and class nesting by
their braces, and reports every fully qualified melvo name that is defined in more than one
place. Names in anonymous namespaces and classes local to a function are private to their
file or function and are not compared.

Usage: check_unique_names.py FOLDER...   (exit status 1 and a report when duplicates exist)
"""
import os
import re
import sys

SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
TOKEN = re.compile(r"[A-Za-z_]\w*|::|[{}();<>,:=\[\]]|\S")


NOISE = re.compile(
    r'R"(?P<delim>[^(\s]{0,16})\((?:.|\n)*?\)(?P=delim)"'  # raw string
    r"|//[^\n]*"  # line comment
    r"|/\*(?:.|\n)*?\*/"  # block comment
    r'|"(?:\\.|[^"\\\n])*"'  # string
    r"|(?<!\w)'(?:\\.|[^'\\\n])+'"  # character (a digit separator follows a digit)
    r"|^[ \t]*#(?:\\\n|[^\n])*",  # preprocessor directive with its continuations
    re.MULTILINE,
)


def strip(text):
    """Removes comments, literals and preprocessor lines, keeping line breaks."""
    return NOISE.sub(lambda m: " " + "\n" * m.group(0).count("\n"), text)


def tokenize(text):
    result = []
    line = 1
    pos = 0
    for m in TOKEN.finditer(text):
        line += text.count("\n", pos, m.start())
        pos = m.start()
        result.append((m.group(0), line))
    return result


def drop_template_heads(head):
    """Removes `template <...>` parameter lists, where `class` names a parameter."""
    out = []
    i = 0
    while i < len(head):
        if head[i] == "template" and i + 1 < len(head) and head[i + 1] == "<":
            depth = 0
            i += 1
            while i < len(head):
                if head[i] == "<":
                    depth += 1
                elif head[i] == ">":
                    depth -= 1
                    if depth == 0:
                        i += 1
                        break
                i += 1
            continue
        out.append(head[i])
        i += 1
    return out


def class_name(head):
    """The (possibly qualified) name a class head defines, or None when the head is no class."""
    head = drop_template_heads(head)
    for k, word in enumerate(head):
        if word in ("class", "struct", "union"):
            if k > 0 and head[k - 1] == "enum":
                return None
            # A class keyword inside parentheses (an elaborated parameter type) is no head.
            if "(" in head[:k]:
                return None
            name = []
            j = k + 1
            while j < len(head):
                t = head[j]
                if t == "[":  # [[attributes]]
                    while j < len(head) and head[j] != "]":
                        j += 1
                    j += 2
                    continue
                if t in ("alignas",) and j + 1 < len(head) and head[j + 1] == "(":
                    while j < len(head) and head[j] != ")":
                        j += 1
                    j += 1
                    continue
                if re.fullmatch(r"[A-Za-z_]\w*", t) and t not in ("final",):
                    name.append(t)
                    if j + 1 < len(head) and head[j + 1] == "::":
                        name.append("::")
                        j += 2
                        continue
                    # An upper-case macro before the name (an export marker) gives way to the name.
                    if j + 1 < len(head) and re.fullmatch(r"[A-Za-z_]\w*", head[j + 1]) and head[j + 1] != "final":
                        name = []
                        j += 1
                        continue
                    break
                break
            if not name:
                return None
            # A specialisation (name<...>) belongs to its template.
            if j + 1 < len(head) and head[j + 1] == "<":
                return None
            return "".join(name)
    return None


def definitions(path):
    """Yields (qualified name, line) for every class defined at namespace or class scope."""
    with open(path, encoding="utf-8", errors="replace") as f:
        toks = tokenize(strip(f.read()))
    # Scope stack entries: ("ns", name) / ("anon", "") / ("class", name) / ("other", "").
    stack = []
    head = []
    head_line = 0
    for tok, line in toks:
        if tok == "{":
            kind, name = "other", ""
            if head and head[0] in ("namespace", "inline") and "namespace" in head[:2]:
                rest = head[head.index("namespace") + 1:]
                words = [t for t in rest if t != "::"]
                kind, name = ("ns", "::".join(words)) if words else ("anon", "")
            elif not any(k == "other" for k, _ in stack):
                cls = class_name(head)
                if cls is not None and "=" not in head:
                    kind, name = "class", cls
            stack.append((kind, name))
            if kind == "class" and not any(k == "anon" for k, _ in stack[:-1]):
                qualified = "::".join(n for k, n in stack if k in ("ns", "class"))
                yield qualified, head_line
            head = []
        elif tok == "}":
            if stack:
                stack.pop()
            head = []
        elif tok == ";":
            head = []
        else:
            if not head:
                head_line = line
            # Access specifiers and labels end a head.
            if tok == ":" and head and head[-1] in ("public", "private", "protected"):
                head = []
                continue
            head.append(tok)


def scan(folders):
    seen = {}
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(root, name)
                for qualified, line in definitions(path):
                    if qualified == "melvo" or not (qualified.startswith("melvo::")):
                        continue
                    seen.setdefault(qualified, []).append(f"{path}:{line}")
    return {name: places for name, places in seen.items() if len(places) > 1}


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    duplicates = scan(argv[1:])
    for name in sorted(duplicates):
        print(f"{name} is defined more than once:")
        for place in duplicates[name]:
            print(f"  {place}")
    return 1 if duplicates else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
