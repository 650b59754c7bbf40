#!/usr/bin/env python3
"""Lists the ids of the string table (src/core/StringTable.inc) that no source
file of the library names.

Texts are fetched by id with LoadTranslatedString (or CString::LoadString);
many ids reach it through helpers that take the id as a parameter (a compare
field's key, a message text id, a catalogue row's description). A function
whose body hands one of its parameters to the lookup, or to such a helper,
is a helper itself. A file reaches the table when it calls the lookup or a
helper. An id is named when, outside comments and string literals,
  - its number stands in the code of a file that reaches the table (a call,
    a table row, an argument), or
  - a named constant (constexpr or const variable, enumerator, #define) has
    it as its value and that name is used, besides its definition, in a file
    that reaches the table; enumerators without a value count on from the
    one before.
Numbers in files that never reach the table (message numbers, limits, line
numbers) name no text. Within a file that does, a number that equals an id
but means something else still counts: the list errs on the side of keeping
an entry. With --where, every id is printed with the places that name it,
and the helpers found are listed.

    scripts/unused-strings.py [--where] [SOURCE_ROOT]

SOURCE_ROOT defaults to the src/ folder next to this script's folder. The
ids not named are printed one a line; those of KEPT are marked "kept". The
exit status is 1 when an id that is not kept is not named, else 0.
"""

import pathlib
import re
import sys

EXTENSIONS = {".cpp", ".h", ".hpp", ".inc", ".y", ".l"}
TABLE = pathlib.Path("core") / "StringTable.inc"

# Entries that stay though no code names them: keys of the compare field-key
# table (1036 to 1090), which is kept whole for the hosts that show the
# fields, including the keys no compare of this library makes.
KEPT = set(range(1036, 1086)) | set(range(1087, 1091))

ENTRY = re.compile(r"^\{(\d+),\s*L\"", re.M)
NUMBER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+)[uUlL]*(?![\w.])")
CONSTANT = re.compile(
    r"\b(?:constexpr|const)\b[^;=(){}]*?\b([A-Za-z_]\w*)\s*(?:=\s*|\{\s*|\(\s*)"
    r"(?:static_cast<\w+>\()?\s*(0[xX][0-9a-fA-F]+|\d+)[uUlL]*\s*\)?\s*[;},]")
DEFINE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+([A-Za-z_]\w*)[ \t]+\(?(0[xX][0-9a-fA-F]+|\d+)[uUlL]*\)?[ \t]*$",
                    re.M)
ENUM = re.compile(r"\benum\b(?:\s+(?:class|struct))?(?:\s+\w+)?(?:\s*:\s*[\w:\s]+?)?\s*\{([^{}]*)\}")
ENUMERATOR = re.compile(r"^\s*([A-Za-z_]\w*)\s*(?:=\s*(.+?))?\s*$", re.S)
WORD = re.compile(r"[A-Za-z_]\w*")
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
# A function definition: its name, its parameter list, the opening brace.
FUNCTION = re.compile(r"(?<![\w:.>])((?:[A-Za-z_]\w*::)*)([A-Za-z_]\w*)\s*\(([^(){};]*(?:\([^(){};]*\)[^(){};]*)*)\)\s*"
                      r"(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:->\s*[\w:<>]+\s*)?"
                      r"(?::[^{};]*)?\{")
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "static_assert"}
TYPE_WORDS = {"const", "unsigned", "signed", "int", "long", "short", "char", "bool", "wchar_t", "UINT", "std",
              "int32_t", "uint32_t", "size_t", "auto", "CString", "void"}


def strip(text):
    """The text with comments and string and character literals blanked
    (line breaks kept, so that line numbers still hold)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")
                                                        or text[i - 1] in "Lu8U"):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and text[i - 1] not in "LuU8":
                out.append(c)  # digit separator
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def block_end(text, start, opening="{", closing="}"):
    """The offset just past the bracket that closes the one at start."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == opening:
            depth += 1
        elif text[i] == closing:
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def split_arguments(args):
    """The arguments of a call, split at the commas outside brackets."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(args):
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(args[start:i])
            start = i + 1
    parts.append(args[start:])
    return [p.strip() for p in parts]


ARGUMENT = re.compile(r"(?:static_cast<[^<>]*>\()?([A-Za-z_]\w*)(?:\.\w+|->\w+|\[[^\]]*\])*\)?")


def argument_root(argument):
    """The variable an argument passes on whole (a cast of it, a member or an
    element of it), or None."""
    m = ARGUMENT.fullmatch(argument)
    return m.group(1) if m else None


def member_call_allowed(text, call):
    """Only CString::LoadString is called as a member; a helper called as a
    member of some object is another function of that name."""
    before = text[:call.start()].rstrip()
    return call.group(1) == "LoadString" or not (before.endswith(".") or before.endswith("->"))


def is_header(file):
    return file.endswith((".h", ".hpp", ".inc"))


def value(literal):
    return int(literal, 16) if literal.lower().startswith("0x") else int(literal)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def main(argv):
    where = "--where" in argv
    args = [a for a in argv if a != "--where"]
    root = pathlib.Path(args[0]) if args else pathlib.Path(__file__).resolve().parent.parent / "src"
    table = (root / TABLE).read_text(encoding="utf-8")
    ids = [int(m.group(1)) for m in ENTRY.finditer(table)]
    wanted = set(ids)

    sources = {}
    for path in sorted(root.rglob("*")):
        if path.suffix in EXTENSIONS and path.is_file() and path.relative_to(root) != TABLE:
            sources[path.relative_to(root).as_posix()] = strip(path.read_text(encoding="utf-8", errors="replace"))

    # Named constants: name -> (id, file, offset of the number in its definition).
    constants = {}
    for name, text in sources.items():
        for m in CONSTANT.finditer(text):
            constants.setdefault(m.group(1), []).append((value(m.group(2)), name, m.start(2)))
        for m in DEFINE.finditer(text):
            constants.setdefault(m.group(1), []).append((value(m.group(2)), name, m.start(2)))
        for m in ENUM.finditer(text):
            item_start = m.start(1)
            next_value = 0
            for item in m.group(1).split(","):
                e = ENUMERATOR.match(item)
                here = item_start + (item.index(e.group(1)) if e else 0)
                item_start += len(item) + 1
                if not e:
                    continue
                if e.group(2) is not None:
                    literal = NUMBER.fullmatch(e.group(2).strip())
                    if not literal:
                        next_value = None  # a computed value: the ones after it are not known
                        continue
                    next_value = value(literal.group(1))
                    here = item_start - len(item) - 1 + item.rindex(e.group(2).strip())
                if next_value is None:
                    continue
                constants.setdefault(e.group(1), []).append((next_value, name, here))
                next_value += 1

    # The lookup and its helpers, found until no new one turns up. A helper
    # defined in a source file as a plain function that no header declares
    # is that file's own; a member function, or one a header declares or
    # defines, may be called from anywhere.
    declared = {c.group(1) for file, text in sources.items() if is_header(file) for c in CALL.finditer(text)}
    shared = {"LoadTranslatedString", "LoadString"}
    local = {file: set() for file in sources}

    def is_loader(file, text, call):
        name = call.group(1)
        return (name in shared or name in local[file]) and member_call_allowed(text, call)

    while True:
        grown = False
        for file, text in sources.items():
            for m in FUNCTION.finditer(text):
                qualified, name = m.group(1), m.group(2)
                if name in KEYWORDS:
                    continue
                scope = shared if qualified or is_header(file) or name in declared else local[file]
                if name in scope:
                    continue
                params = set(WORD.findall(m.group(3))) - TYPE_WORDS
                body = text[m.end():block_end(text, m.end() - 1)]
                for call in CALL.finditer(body):
                    if is_loader(file, body, call):
                        args = body[call.end():block_end(body, call.end() - 1, "(", ")") - 1]
                        if any(argument_root(a) in params for a in split_arguments(args)):
                            scope.add(name)
                            grown = True
                            break
        if not grown:
            break
    reaching = {file for file, text in sources.items() if any(is_loader(file, text, c) for c in CALL.finditer(text))}

    # Word counts per file, to tell a used name from one that is only defined.
    # A constant defined in a source file is used in that file; one defined
    # in a header anywhere but in the source files that define a constant of
    # that name of their own.
    uses = {}
    for file, text in sources.items():
        counts = uses.setdefault(file, {})
        for w in WORD.findall(text):
            counts[w] = counts.get(w, 0) + 1

    defining_numbers = {(file, offset) for defs in constants.values() for (_, file, offset) in defs}
    named = {}
    for cname, defs in constants.items():
        for (number, file, offset) in defs:
            if number not in wanted:
                continue
            if is_header(file):
                own = {f for (_, f, _) in defs if not is_header(f)}
                used = any(f in reaching and c.get(cname, 0) > sum(1 for d in defs if d[1] == f)
                           for f, c in uses.items() if f not in own)
            else:
                used = file in reaching and uses[file].get(cname, 0) > sum(1 for d in defs if d[1] == file)
            if used:
                named.setdefault(number, []).append(f"{file}:{line_of(sources[file], offset)} ({cname})")
    for file, text in sources.items():
        if file not in reaching:
            continue
        for m in NUMBER.finditer(text):
            number = value(m.group(1))
            if number in wanted and (file, m.start(1)) not in defining_numbers:
                named.setdefault(number, []).append(f"{file}:{line_of(text, m.start(1))}")

    unused = [i for i in ids if i not in named]
    if where:
        print("helpers: " + ", ".join(sorted(shared)))
        for file in sorted(f for f in local if local[f]):
            print(f"helpers of {file}: " + ", ".join(sorted(local[file])))
        for i in ids:
            print(f"{i}: " + (", ".join(named[i]) if i in named else "-"))
    else:
        for i in unused:
            print(f"{i} kept" if i in KEPT else i)
    return 1 if any(i not in KEPT for i in unused) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
