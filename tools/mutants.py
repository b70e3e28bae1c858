"""Finds the faults tools/mutate plants in a C++ source, one at a time.

A mutant is one small edit of one file: a relational operator moved by one
step (`<` to `<=`, `==` to `!=`), a logical operator swapped or a negation
dropped, an integer constant one more or one less, a statement deleted (a call,
an assignment, an increment, a `break` or an early `return`), a call that
initialises a variable replaced by `{}`, or a returned value changed. Comments,
string and character literals, preprocessor lines and template brackets are
never touched. The scanner is a tokenizer and a brace-kind tracker, not a C++
parser: it knows what the launcher's sources use, and a mutant it gets wrong
simply does not build.
"""

import hashlib
import re
from dataclasses import dataclass

_TOKEN = re.compile(
    r"""
     (?P<preproc>^[ \t]*\#(?:\\\n|[^\n])*)
    |(?P<ws>[ \t\r\f\v]+|\n)
    |(?P<comment>//[^\n]*|/\*.*?\*/)
    |(?P<string>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
    |(?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
    |(?P<number>0[xX][0-9a-fA-F']+[uUlL]*|\d[\d']*(?:\.\d*)?(?:[eE][+-]?\d+)?[uUlLfF]*)
    |(?P<ident>[A-Za-z_]\w*)
    |(?P<punct>>>=|<<=|->\*|\.\.\.|::|->|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||[-+*/%&|^]=|[^\s\w])
    """,
    re.S | re.X | re.M,
)

_SKIPPED_KINDS = {"ws", "comment", "preproc"}
_CASTS = {"static_cast", "reinterpret_cast", "const_cast", "dynamic_cast", "template"}
_CONTROL = {"if", "for", "while", "switch", "else", "do", "case", "default", "goto", "try"}
_DECLARATION_WORDS = {"static", "inline", "constexpr", "extern", "virtual", "WINAPI", "explicit", "[[nodiscard]]"}
_INTEGRAL = {
    "int", "unsigned", "long", "short", "char", "size_t", "std::size_t", "DWORD", "UINT", "WORD", "BYTE",
    "LSTATUS", "LONG", "BOOL", "INT", "ULONG", "SIZE_T", "std::uintptr_t", "std::uint32_t", "std::int32_t",
}
_RELATIONAL = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
_LOGICAL = {"&&": "||", "||": "&&"}
_ASSIGNMENTS = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="}


@dataclass
class Token:
    kind: str
    text: str
    start: int
    end: int
    line: int


@dataclass
class Mutant:
    path: str  # relative to the repository
    start: int
    end: int
    replacement: str
    line: int
    operator: str  # relational, logical, negation, constant, statement, initialiser, return
    change: str  # what the edit does, for people
    context: str  # the code around it, whitespace collapsed
    ident: str = ""

    def apply(self, text):
        return text[: self.start] + self.replacement + text[self.end :]

    def describe(self):
        return f"{self.ident}  {self.path}:{self.line}  {self.change}  in: {self.context}"


def tokenize(text):
    tokens = []
    line = 1
    position = 0
    while position < len(text):
        match = _TOKEN.match(text, position)
        if match is None:  # a stray byte: step over it
            position += 1
            continue
        kind = match.lastgroup if match.lastgroup != "delim" else "string"
        if kind not in _SKIPPED_KINDS:
            tokens.append(Token(kind, match.group(), match.start(), match.end(), line))
        line += match.group().count("\n")
        position = match.end()
    return tokens


def _collapse(text):
    return " ".join(text.split())


def _template_brackets(tokens):
    """Indices of `<` and `>` that bracket template arguments (casts only)."""
    marked = set()
    for i, token in enumerate(tokens):
        if token.text == "<" and i > 0 and tokens[i - 1].text in _CASTS:
            depth = 0
            for j in range(i, len(tokens)):
                if tokens[j].text == "<":
                    depth += 1
                elif tokens[j].text in (">", ">>"):
                    depth -= len(tokens[j].text)
                if depth <= 0:
                    marked.update((i, j))
                    break
    return marked


def _matching_open(tokens, close_index):
    depth = 0
    for j in range(close_index, -1, -1):
        if tokens[j].text == ")":
            depth += 1
        elif tokens[j].text == "(":
            depth -= 1
            if depth == 0:
                return j
    return None


def _brace_kind(tokens, i, enclosing):
    """What the `{` at i opens: function, block, namespace, class or init."""
    previous = tokens[i - 1].text if i > 0 else ""
    if enclosing == "init":
        return "init"
    if enclosing in ("function", "block"):
        return "block" if previous in (")", "else", "do", "{", "}", ";", ":") else "init"
    close = i - 1
    while close >= 0 and tokens[close].text in ("const", "noexcept", "override", "final"):
        close -= 1
    if close >= 0 and tokens[close].text == ")":
        return "function"
    recent = [t.text for t in tokens[max(0, i - 4) : i]]
    if "namespace" in recent:
        return "namespace"
    if any(word in recent for word in ("struct", "class", "union", "enum")) and "=" not in recent:
        return "class"
    return "init"


def _function_return_type(tokens, brace_index):
    close = brace_index - 1
    while tokens[close].text != ")":
        close -= 1
    open_index = _matching_open(tokens, close)
    name_index = open_index - 1
    start = name_index
    while start > 0 and tokens[start - 1].text not in (";", "}", "{", ":"):
        start -= 1
    words = [t for t in tokens[start:name_index] if t.text not in _DECLARATION_WORDS]
    # Spaces only between two names: "unsigned int", "std::size_t", "const char*".
    joined = ""
    for k, word in enumerate(words):
        if k > 0 and word.kind == "ident" and words[k - 1].kind == "ident":
            joined += " "
        joined += word.text
    return joined


def _statement_end(tokens, i):
    """Index of the `;` that ends the simple statement starting at i, or None."""
    if tokens[i].text in _CONTROL or tokens[i].text in ("{", "}"):
        return None
    parens = 0
    braces = 0
    for j in range(i, len(tokens)):
        text = tokens[j].text
        if text == "(":
            parens += 1
        elif text == ")":
            parens -= 1
        elif text == "{":
            if parens == 0 and braces == 0 and tokens[j - 1].text == ")":
                return None  # a body: not a simple statement
            braces += 1
        elif text == "}":
            braces -= 1
            if braces < 0:
                return None
        elif text == ";" and parens == 0 and braces == 0:
            return j
    return None


def _is_declaration(tokens, i, end):
    """Two names side by side before the first `=`, `(`, `[` or `{`: `DWORD size = ...`."""
    for j in range(i, end):
        token = tokens[j]
        if token.text in _ASSIGNMENTS or token.text in ("(", "[", "{", ";"):
            break
        if token.kind != "ident" or j == i:
            continue
        # A type before the name: `DWORD size`, `const char* text`, `Foo<int> x`;
        # but `*out = 0` dereferences.
        k = j - 1
        while k > i and tokens[k].text in ("*", "&"):
            k -= 1
        if tokens[k].kind == "ident" or tokens[k].text == ">":
            return True
    return False


def _top_level_assignment(tokens, i, end):
    parens = 0
    for j in range(i, end):
        text = tokens[j].text
        if text in ("(", "[", "{"):
            parens += 1
        elif text in (")", "]", "}"):
            parens -= 1
        elif parens == 0 and text == "=":
            return j
    return None


def _is_plain_call(tokens, first, end):
    """tokens[first:end] is `name(...)`, `a.b(...)` or `a::b(...)` and no cast."""
    j = first
    if tokens[j].kind != "ident":
        return False
    while j + 2 < end and tokens[j + 1].text in (".", "::", "->") and tokens[j + 2].kind == "ident":
        j += 2
    if tokens[j].text in _CASTS or j + 1 >= end or tokens[j + 1].text != "(":
        return False
    return _matching_close(tokens, j + 1) == end - 1


def _matching_close(tokens, open_index):
    depth = 0
    for j in range(open_index, len(tokens)):
        if tokens[j].text == "(":
            depth += 1
        elif tokens[j].text == ")":
            depth -= 1
            if depth == 0:
                return j
    return None


def _integer_value(text):
    digits = text.replace("'", "").rstrip("uUlL")
    if any(c in digits for c in ".eE") and not digits.lower().startswith("0x"):
        return None
    if len(digits) > 1 and digits[0] == "0" and digits[1] not in "xX":
        return None  # octal: not used here
    return int(digits, 0)


def _format_like(original, value):
    suffix = original[len(original.replace("'", "").rstrip("uUlL")) :] if original[-1] in "uUlL" else ""
    if original.lower().startswith("0x"):
        hex_digits = format(value, "X" if any(c in "ABCDEF" for c in original[2:]) else "x")
        return original[:2] + hex_digits.rjust(len(original.rstrip("uUlL")) - 2, "0") + suffix
    return str(value) + suffix


def find_mutants(path, text):
    tokens = tokenize(text)
    templates = _template_brackets(tokens)
    mutants = []

    # Each line as its tokens, without comments.
    line_texts = {}
    for i, token in enumerate(tokens):
        gap = " " if i > 0 and tokens[i - 1].line == token.line and token.start > tokens[i - 1].end else ""
        line_texts[token.line] = line_texts.get(token.line, "") + gap + token.text

    def line_of(token):
        return line_texts[token.line]

    def token_mutant(token, replacement, operator, change):
        mutants.append(
            Mutant(path, token.start, token.end, replacement, token.line, operator, change, line_of(token))
        )

    # Operators and constants, wherever they stand.
    for i, token in enumerate(tokens):
        if token.kind == "punct" and token.text in _RELATIONAL and i not in templates:
            new = _RELATIONAL[token.text]
            token_mutant(token, new, "relational", f"`{token.text}` -> `{new}`")
        elif token.kind == "punct" and token.text in _LOGICAL:
            new = _LOGICAL[token.text]
            token_mutant(token, new, "logical", f"`{token.text}` -> `{new}`")
        elif token.kind == "punct" and token.text == "!":
            token_mutant(token, "", "negation", "`!` dropped")
        elif token.kind == "number":
            value = _integer_value(token.text)
            if value is None:
                continue
            for new_value in (value + 1, value - 1):
                if new_value >= 0:
                    new = _format_like(token.text, new_value)
                    token_mutant(token, new, "constant", f"`{token.text}` -> `{new}`")

    # Statements, inside function bodies.
    stack = []
    return_types = []
    parens = 0
    expect_statement = False
    for i, token in enumerate(tokens):
        text = token.text
        in_body = bool(stack) and stack[-1] in ("function", "block")
        if text == "{":
            kind = _brace_kind(tokens, i, stack[-1] if stack else "namespace")
            stack.append(kind)
            if kind == "function":
                return_types.append(_function_return_type(tokens, i))
            expect_statement = kind in ("function", "block")
            continue
        if text == "}":
            kind = stack.pop() if stack else "namespace"
            if kind == "function":
                return_types.pop()
            expect_statement = kind in ("function", "block") and bool(stack) and stack[-1] in ("function", "block")
            continue
        if text == "(":
            parens += 1
        elif text == ")":
            parens -= 1
        if in_body and expect_statement:
            expect_statement = False
            end = _statement_end(tokens, i)
            if end is not None:
                return_type = return_types[-1] if return_types else ""
                # The line before names where the statement stands (`if (!fits) {`),
                # so that two equal statements get different ids.
                before = line_texts[tokens[i - 1].line] if i > 0 and tokens[i - 1].line != token.line else ""
                _statement_mutants(path, tokens, i, end, stack, return_type, before, mutants)
        if in_body and text == ";" and parens == 0:
            expect_statement = True

    _name(mutants)
    return mutants


def _statement_mutants(path, tokens, i, end, stack, return_type, before, out):
    source_start = tokens[i].start
    source_end = tokens[end].end
    first = tokens[i]
    context = _collapse(f"{before} {_source_between(tokens, i, end)}")

    def add(replacement, operator, change, start=source_start, stop=source_end):
        out.append(Mutant(path, start, stop, replacement, first.line, operator, change, context))

    last_in_function = stack[-1] == "function" and end + 1 < len(tokens) and tokens[end + 1].text == "}"
    if first.text == "return":
        if end == i + 1:  # `return;`
            if not last_in_function:
                add(";", "statement", "`return;` deleted")
            return
        expression = _source_between(tokens, i + 1, end - 1)
        expr_start = tokens[i + 1].start
        expr_end = tokens[end - 1].end
        if return_type == "bool":
            if expression in ("true", "false"):
                new = "false" if expression == "true" else "true"
            else:
                new = f"!({expression})"
        elif return_type in _INTEGRAL:
            if re.fullmatch(r"-?\s*[0-9][0-9a-fA-FxX']*[uUlL]*", expression):
                return  # a literal: the constant mutants change it
            new = "0"
        else:
            if expression == "{}":
                return
            new = "{}"
        add(new, "return", f"`return {_collapse(expression)};` -> `return {new};`", expr_start, expr_end)
        return
    if first.text in ("break", "continue"):
        add(";", "statement", f"`{first.text};` deleted")
        return
    if _is_declaration(tokens, i, end):
        equals = _top_level_assignment(tokens, i, end)
        if equals is None or any(t.text == "auto" for t in tokens[i:equals]):
            return
        if _is_plain_call(tokens, equals + 1, end):
            call = _collapse(_source_between(tokens, equals + 1, end - 1))
            add("{}", "initialiser", f"`= {call}` -> `= {{}}`", tokens[equals + 1].start, tokens[end - 1].end)
        return
    add(";", "statement", "statement deleted")


def _source_between(tokens, first, last):
    """The source text from token `first` to token `last`, both included, as written."""
    # Rebuilt from tokens so that comments inside are dropped.
    parts = []
    for j in range(first, last + 1):
        if j > first and tokens[j].start > tokens[j - 1].end:
            parts.append(" ")
        parts.append(tokens[j].text)
    return "".join(parts)


def _name(mutants):
    """A short id that survives edits elsewhere in the file: it hashes the file,
    the code around the mutant and the change, not the line number."""
    seen = {}
    for mutant in mutants:
        key = (mutant.path, mutant.operator, mutant.context, mutant.change)
        occurrence = seen.get(key, 0)
        seen[key] = occurrence + 1
        digest = hashlib.sha1("\0".join(map(str, key + (occurrence,))).encode()).hexdigest()
        mutant.ident = digest[:8]
