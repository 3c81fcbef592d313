#!/usr/bin/env python3
"""Fails when two source files of one batch give a file-local name the same spelling.

Every library and test program compiles its sources in batches (cmake/melvo.cmake): the files
of one folder are pasted into four translation units (a test program's into two), a file's batch chosen by a hash of its
name. Names private to a file (anonymous namespaces, `static` functions and variables,
namespace-scope constants, macros left defined) then meet the same names of the other files
of the batch. A repeated definition stops the build, but a function of the same name with
other parameters silently joins the overload set and a macro silently changes later files;
this check finds all three, and also when the build runs without batches.

Usage: check_file_local_names.py FOLDER...   (exit status 1 and a report when clashes exist)
"""
import hashlib
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_unique_names import class_name, drop_template_heads, strip, tokenize  # noqa: E402

IDENT = re.compile(r"[A-Za-z_]\w*$")
MACRO = re.compile(r"^[ \t]*#[ \t]*(define|undef)[ \t]+([A-Za-z_]\w*)", re.MULTILINE)
# Test macros define a class named after their arguments.
TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P"}
KEYWORDS = {
    "const", "constexpr", "constinit", "static", "inline", "thread_local", "volatile", "mutable",
    "unsigned", "signed", "long", "short", "int", "char", "bool", "double", "float", "void", "auto",
    "struct", "class", "enum", "typename", "operator", "noexcept", "override", "final", "template",
    "decltype", "sizeof", "alignas", "extern", "friend", "virtual", "explicit", "return",
}


def drop_attributes(head):
    out = []
    depth = 0
    for i, t in enumerate(head):
        if t == "[" and (depth or head[i + 1:i + 2] == ["["]):
            depth += 1
        elif t == "]" and depth:
            depth -= 1
        elif not depth:
            out.append(t)
    return out


def last_name(tokens):
    """The last plain identifier of a declarator, skipping qualified parts and keywords."""
    for k in range(len(tokens) - 1, -1, -1):
        t = tokens[k]
        if IDENT.match(t) and t not in KEYWORDS and not (k + 1 < len(tokens) and tokens[k + 1] == "::"):
            return t
    return None


def declared_name(head, local):
    """The name a namespace-scope declaration head declares, when it is local to its file.

    `local` tells whether the head stands directly in an anonymous namespace."""
    head = drop_attributes(drop_template_heads(head))
    if not head:
        return None
    first = head[0]
    if first in TEST_MACROS and len(head) >= 5 and head[1] == "(":
        # TEST(Suite, Name) defines Suite_Name_Test: local only inside an anonymous namespace.
        return f"{head[2]}_{head[4]}_Test" if local else None
    if re.fullmatch(r"[A-Z][A-Z0-9_]*", first) and len(head) > 1 and head[1] == "(":
        return None  # some other macro call
    if first in ("namespace", "extern", "friend", "template", "static_assert", "export"):
        return None
    if first == "using":
        if len(head) > 2 and head[1] != "namespace" and head[2] == "=":
            return head[1] if local else None
        return None
    if first == "typedef":
        return last_name(head) if local else None
    if "operator" in head:
        return None
    if first == "enum" or (first in ("class", "struct", "union") and "(" not in head):
        if not local:
            return None
        if first == "enum":
            rest = [t for t in head[1:] if t not in ("class", "struct")]
            return rest[0] if rest and IDENT.match(rest[0]) and rest[0] != ":" else None
        name = class_name(head)
        return name if name and "::" not in name else None
    is_static = "static" in head
    # The declarator ends at the first '(' (function or direct initialisation), '=' or '['.
    end = len(head)
    angle = 0
    for k, t in enumerate(head):
        if t == "<":
            angle += 1
        elif t == ">":
            angle = max(0, angle - 1)
        elif angle == 0 and t in ("(", "=", "["):
            end = k
            break
    declarator = head[:end]
    if declarator and declarator[-1] == "::":
        return None
    name = last_name(declarator)
    if name is None or is_qualified(declarator):
        return None
    if local or is_static:
        return name
    # A const variable at namespace scope has internal linkage too.
    function = end < len(head) and head[end] == "(" and "=" not in head[:end]
    if function or "inline" in declarator or "extern" in declarator:
        return None
    if "constexpr" in declarator:
        return name
    # `const T x` and `T* const x` are constant; `const T* x` is a variable pointer.
    pointer = max((k for k, t in enumerate(declarator) if t in ("*", "&")), default=-1)
    if "const" in declarator[pointer + 1:]:
        return name
    return None


def is_qualified(declarator):
    """A qualified name (Class::member, ns::function) defines something declared elsewhere."""
    return len(declarator) >= 2 and declarator[-2] == "::"


def file_local_names(path):
    """Yields (name, line) for every name the file keeps to itself at namespace scope."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    defined = {}
    for m in MACRO.finditer(text):
        if m.group(1) == "define":
            defined[m.group(2)] = text.count("\n", 0, m.start()) + 1
        else:
            defined.pop(m.group(2), None)
    # Include guards and the like that stay defined also reach the following files.
    for name, line in defined.items():
        yield f"#define {name}", line
    stack = []  # "ns", "anon" or "other"
    head = []
    head_line = 0
    for tok, line in tokenize(strip(text)):
        at_namespace_scope = all(k in ("ns", "anon") for k in stack)
        if tok == "{":
            kind = "other"
            if head and "namespace" in head[:2] and head[0] in ("namespace", "inline"):
                kind = "ns" if len(head) > head.index("namespace") + 1 else "anon"
            elif at_namespace_scope:
                if head == ["extern"]:
                    kind = "ns"  # extern "C" { (the string is stripped)
                else:
                    name = declared_name(head, bool(stack) and stack[-1] == "anon")
                    if name:
                        yield name, head_line
            stack.append(kind)
            head = []
        elif tok == "}":
            if stack:
                stack.pop()
            head = []
        elif tok == ";":
            if at_namespace_scope and head:
                name = declared_name(head, bool(stack) and stack[-1] == "anon")
                # A declaration without a body (a prototype of a later definition) is not counted.
                is_prototype = ")" in head and "=" not in head and head[-1] in (")", "const", "noexcept")
                if name and not is_prototype:
                    yield name, head_line
            head = []
        else:
            if not head:
                head_line = line
            head.append(tok)


BATCHES = 4
TEST_BATCHES = 2


def batch_of(file_name):
    """The batch cmake/melvo.cmake puts a source in: the first byte of the name's MD5, modulo 4,
    or modulo 2 for a test program's *_test.cpp files."""
    count = TEST_BATCHES if file_name.endswith("_test.cpp") else BATCHES
    return int(hashlib.md5(file_name.encode()).hexdigest()[:2], 16) % count


def scan(folders, skip=()):
    """Maps (folder, batch, name) to its places when more than one file of the batch defines it.

    A test folder's program is made of its *_test.cpp files only; its other sources are not
    batched with them."""
    clashes = {}
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs[:] = sorted(d for d in dirs if d not in skip)
            seen = {}
            for name in sorted(files):
                if not name.endswith((".cpp", ".cc")):
                    continue
                path = os.path.join(root, name)
                key = (batch_of(name), name.endswith("_test.cpp"))
                for local, line in set(file_local_names(path)):
                    seen.setdefault((key, local), {}).setdefault(path, line)
            for ((batch, _), local), places in seen.items():
                if len(places) > 1:
                    clashes[(root, batch, local)] = sorted(f"{p}:{n}" for p, n in places.items())
    return clashes


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    clashes = scan(argv[1:])
    for (folder, batch, name) in sorted(clashes):
        print(f"{name} is local to more than one file of batch {batch} of {folder}:")
        for place in clashes[(folder, batch, name)]:
            print(f"  {place}")
    if clashes:
        print("Give each file's private names a spelling of its own (batches share one translation unit).")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
