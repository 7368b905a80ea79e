#!/usr/bin/env python3
"""Writes the translations into the string table.

data/strings/strings.xml is the file the game reads. Its English texts are
authored there; every other language is kept in its own source file,
data/strings/lang/<language>.tsv, one text per line:

    <id> TAB <text>

with "\\n" for a line break, as in the table itself. Blank lines and lines
starting with '#' are ignored. A text is written as it stands, XML-escaped.

The script rebuilds every entry from its English text plus the texts the
source files give for it, languages in the table's order; an entry without a
text in some language keeps only the languages it has (the game shows English
there). Running it twice changes nothing, and the output depends only on the
inputs.

    apply_translations.py [--check] [ROOT]

--check writes nothing and exits with 1 when the table is not what the
sources give (so a forgotten run is caught).
"""
import os
import re
import sys

LANGUAGES = ["english", "french", "german", "italian", "spanish", "polish",
             "portuguese", "chinese", "korean", "taiwanese", "japanese"]

TABLE = os.path.join("data", "strings", "strings.xml")
SOURCES = os.path.join("data", "strings", "lang")

ENTRY = re.compile(r'^<stringentry id="(\d+)">(.*)</stringentry>$')
ELEMENT = re.compile(r"<([a-z]+)>(.*?)</\1>")
# Conversions as the engine's format check reads them, and inline icons.
CONVERSION = re.compile(r"%(?:%|[-+ #0]*[0-9]*(?:\.[0-9]*)?[a-zA-Z])")
ICON = re.compile(r"\^[0-9]{2}")


def fail(message):
    sys.stderr.write("apply_translations: %s\n" % message)
    sys.exit(1)


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def unescape(text):
    return text.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")


def markers(text):
    conversions = [c for c in CONVERSION.findall(text) if c != "%%"]
    return conversions, sorted(ICON.findall(text))


def read_source(path, ids):
    texts = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            if "\t" not in line:
                fail("%s:%d: no tab between id and text" % (path, number))
            key, text = line.split("\t", 1)
            if not key.isdigit() or int(key) not in ids:
                fail("%s:%d: no entry %r in the table" % (path, number, key))
            if int(key) in texts:
                fail("%s:%d: entry %s given twice" % (path, number, key))
            if not text.strip():
                fail("%s:%d: empty text" % (path, number))
            if "<" in text or ">" in text or "&" in text:
                fail("%s:%d: write the text plainly, without markup" % (path, number))
            texts[int(key)] = text
    return texts


def build(root):
    table_path = os.path.join(root, TABLE)
    with open(table_path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    english = {}
    for line in lines:
        m = ENTRY.match(line)
        if not m:
            continue
        elements = dict(ELEMENT.findall(m.group(2)))
        english[int(m.group(1))] = unescape(elements.get("english", ""))

    sources = {}
    for language in LANGUAGES[1:]:
        path = os.path.join(root, SOURCES, language + ".tsv")
        sources[language] = read_source(path, english) if os.path.exists(path) else {}

    problems = []
    for language, texts in sources.items():
        for key, text in sorted(texts.items()):
            base = english[key]
            if base in ("", "..."):
                problems.append("%s %d: the English entry has no text" % (language, key))
                continue
            want, have = markers(base), markers(text)
            # Positional arguments ("%1$s") never pass the engine's check, so
            # the order must stay as in English.
            if want != have:
                problems.append("%s %d: %r has %s, English %r has %s" % (language, key, text, have, base, want))
    if problems:
        fail("\n  ".join(["texts that do not match their English entry:"] + problems))

    out = []
    for line in lines:
        m = ENTRY.match(line)
        if not m:
            out.append(line)
            continue
        key = int(m.group(1))
        parts = ['<stringentry id="%d">' % key, "<english>%s</english>" % escape(english[key])]
        for language in LANGUAGES[1:]:
            text = sources[language].get(key)
            if text is not None:
                parts.append("<%s>%s</%s>" % (language, escape(text), language))
        parts.append("</stringentry>")
        out.append("".join(parts))
    return table_path, "\n".join(lines), "\n".join(out)


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    path, before, after = build(root)
    if check:
        if before != after:
            fail("%s is not what the translation sources give: run tools/scripts/apply_translations.py" % path)
        return 0
    if before != after:
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(after)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
