#!/usr/bin/env python3
"""Each language names a game object with one word, and speaks to the player
in one way.

A translation that reaches for a second word for the same thing (German
"Bonbon" beside "Süßigkeit", Portuguese "deslize", a slip, for a slide)
leaves the player wondering whether it is a second thing. The variants each
language has turned away are listed here with the word it keeps; any text of
data/strings/lang/<language>.tsv that uses one fails, with its id.

Usage: strings_terms_test.py REPO_DIR
"""

import os
import re
import sys
import unittest

REPO = None

# language -> [(variant turned away, as a regular expression; the word kept)]
REJECTED = {
    "french": [
        (r"\bpièces? d'or\b", "pépite d'or: a pièce is a coin"),
        (r"\bépines?\b", "pic"),
    ],
    "german": [
        (r"\bBonbons?\b", "Süßigkeit"),
        (r"\bBrett\b", "Spielfeld"),
        (r"\bgleit\w*", "rutschen"),
        (r"\beuch\b|\beuer\w*", "du: one player"),
        (r"\bdorn\w*", "Stachel"),
    ],
    "italian": [
        (r"\bdolcett[oi]\b|\bdolci\b", "caramella"),
        (r"\bmonet[ae] d'oro\b", "pepita d'oro: a moneta is a coin"),
        (r"\bcrepat[oaie]\b", "incrinato"),
        (r"\bspin[ae]\b", "punta"),
    ],
    "spanish": [
        (r"\bdulces\b", "caramelo"),
        (r"\bbloque de empuje\b", "bloque empujable"),
        (r"\bespinas?\b", "pincho"),
    ],
    "polish": [
        (r"\bsłodycz\w*", "cukierek"),
        (r"\bpar\b", "limit ruchów"),
        (r"\bzłot\w* monet\w*", "bryłka złota: a moneta is a coin"),
        (r"\w(łeś|łaś)\b", "a form that speaks to every player"),
        (r"\bcierń\b|\bcierni\w*", "kolec"),
    ],
    "portuguese": [
        (r"\bdeslizes\b|\b(o|um|cada|todo|do|no|num|seu|esse|este|primeiro|outro)\s+deslize\b",
         "deslizamento: a deslize is a slip"),
        (r"\bsalvamentos?\b", "jogo salvo: a salvamento is a rescue"),
        (r"\bbloco de empurrar\b", "bloco empurrável"),
    ],
    "chinese": [
        (r"糖(?!果)", "糖果"),
        (r"荆棘", "尖刺"),
    ],
    "taiwanese": [
        (r"糖(?!果)", "糖果"),
        (r"荊棘", "尖刺"),
    ],
    "korean": [
        (r"당신", "no pronoun"),
        (r"(?<![가-힣])판(?:을|에|이|은|의)?(?![가-힣])", "보드"),
        (r"%d번 (만에|이하)|기록: %d번", "%d수: %d번 counts tries"),
    ],
    "japanese": [
        (r"キャンディ", "お菓子"),
        (r"滑り", "すべり"),
        (r"(?<![中序終])盤(?!面)", "盤面"),
        (r"いばら|茨", "トゲ"),
    ],
}

# Texts being written again that may still use a variant for a while; each
# entry goes as soon as its text no longer uses it.
PENDING = set()


def read_texts(language):
    texts = {}
    path = os.path.join(REPO, "data", "strings", "lang", language + ".tsv")
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.strip() and not line.startswith("#"):
                key, text = line.split("\t", 1)
                texts[int(key)] = text
    return texts


def offenders(language, texts):
    found = set()
    lines = []
    for pattern, keep in REJECTED[language]:
        rx = re.compile(pattern, re.IGNORECASE)
        for key, text in sorted(texts.items()):
            m = rx.search(text)
            if m:
                found.add((language, key))
                if (language, key) not in PENDING:
                    lines.append("%s %d: %r in %r; use %s" % (language, key, m.group(0), text, keep))
    return found, lines


class StringsTermsTest(unittest.TestCase):
    def test_each_language_keeps_its_words(self):
        for language in sorted(REJECTED):
            with self.subTest(language):
                found, lines = offenders(language, read_texts(language))
                self.assertEqual(lines, [], "\n" + "\n".join(lines))
                stale = sorted(k for k in PENDING if k[0] == language and k not in found)
                self.assertEqual(stale, [], "pending entries whose texts no longer need them: remove them")

    def test_the_patterns_find_what_they_are_for(self):
        # One text per kind of fault, as the table had them, and a text that
        # looks close but is right.
        cases = [
            ("german", "Lass jeden das Bonbon schieben.", True),
            ("german", "Teilt euch die Stöße.", True),
            ("german", "Ein Schalter ändert alle Tore.", False),
            ("italian", "I dolcetti scivolano.", True),
            ("italian", "Dolce inizio", False),
            ("polish", "Utknąłeś? Podpowiedź wskaże drogę.", True),
            ("polish", "Nie wiesz, co dalej? Podpowiedź wskaże drogę.", False),
            ("portuguese", "Veja onde cada deslize vai parar.", True),
            ("portuguese", "Deslize para mover.", False),
            ("korean", "두 영웅이 한 판에 있습니다.", True),
            ("korean", "체험판이 마음에 드시나요?", False),
            ("korean", "파! %d번 만에 해결", True),
            ("korean", "포털을 %d번 통과하세요.", False),
            ("japanese", "盤を分け合います。", True),
            ("japanese", "盤面全体を見よう。", False),
            ("japanese", "中盤シーン", False),
            ("chinese", "第四颗糖", True),
            ("chinese", "甜蜜开端", False),
            ("german", "Drehende Dornen", True),
            ("polish", "Linia cierni", True),
            ("polish", "Cierpliwości!", False),
            ("japanese", "回るいばら", True),
        ]
        for language, text, bad in cases:
            with self.subTest(language=language, text=text):
                found, _ = offenders(language, {1: text})
                self.assertEqual(bool(found), bad)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.stderr.write("usage: strings_terms_test.py REPO_DIR\n")
        sys.exit(2)
    REPO = os.path.abspath(sys.argv.pop(1))
    unittest.main()
