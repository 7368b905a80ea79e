#!/usr/bin/env python3
"""Each language names a game object with one word, and speaks to the player
in one way; French keeps its marks on the line they close, and Taiwanese
names rows and columns the way Taiwan reads them.

A translation that reaches for a second word for the same thing (German
"Bonbon" beside "Süßigkeit", Portuguese "deslize", a slip, for a slide)
leaves the player wondering whether it is a second thing. A wording carried
over word for word misleads the same way: "d'une couleur" is "of some
colour", where three sweets must be "de la même couleur". The variants each
language has turned away are listed here with the word it keeps; any text of
data/strings/lang/<language>.tsv that uses one fails, with its id.

French sets ? ! : ; and the guillemets off with a space. The lines wrap at
plain spaces, so that space is one that does not break (U+00A0, or the
narrow U+202F); a plain one lets a "?" start the next line.

Korean never hedges a particle the way a form does ("%s은(는)"): it
takes the one its word needs, or a wording without one.

In Taiwan 列 is a row and 行 a column, the other way round from the
mainland, so a bare 行 or 列 names the wrong axis for one of the two
readers. A Taiwanese text whose English names a row or a column says 橫列
or 直行.

Polish typesetting never leaves a one-letter word (i, a, o, u, w, z) at
the end of a line: it is bound to the word after it with a space that does
not break (U+00A0).

Usage: strings_terms_test.py REPO_DIR
"""

import os
import re
import sys
import unittest

REPO = None

# A Korean particle hedged for both kinds of word ending, "%s은(는)",
# "와(과)", "(으)로": a form template, which a player reads as a fault. A key's
# name takes 키를 after it, and a name that can end either way needs a
# wording without a particle.
TEMPLATE_PARTICLE = r"\((?:은|는|이|가|을|를|와|과|으|아|야)\)"

# language -> [(variant turned away, as a regular expression; the word kept)]
REJECTED = {
    "french": [
        (r"\bpièces? d'or\b", "pépite d'or: a pièce is a coin"),
        (r"\bépines?\b", "pic"),
        (r"\bd'une couleur\b", "de la même couleur: d'une couleur is of some colour"),
        (r"\ben paire\b", "par paires"),
    ],
    "german": [
        (r"\bBonbons?\b", "Süßigkeit"),
        (r"\bBrett\b", "Spielfeld"),
        (r"\bgleit\w*", "rutschen"),
        (r"\beuch\b|\beuer\w*", "du: one player"),
        (r"\bdorn\w*", "Stachel"),
        (r"\bB(?:and|änder)\b", "Förderband"),
        (r"\bTipp:", "Kleiner Rat: a Tipp is the hint"),
        (r"\beiner Farbe\b", "gleicher Farbe: einer Farbe is of some colour"),
    ],
    "italian": [
        (r"\bdolcett[oi]\b|\bdolci\b", "caramella"),
        (r"\bmonet[ae] d'oro\b", "pepita d'oro: a moneta is a coin"),
        (r"\bcrepat[oaie]\b", "incrinato"),
        (r"\bspin[ae]\b", "punta"),
        (r"\bpad\b", "controller"),
    ],
    "spanish": [
        (r"\bdulces\b", "caramelo"),
        (r"\bbloque de empuje\b", "bloque empujable"),
        (r"\bespinas?\b", "pincho"),
        (r"\bpiezas? de oro\b", "pepita de oro"),
        (r"\bde un color\b", "del mismo color: de un color is of some colour"),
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
        (r"\bpeças? de ouro\b", "pepita de ouro"),
        (r"^Dica:", "Sugestão: a dica is the hint"),
        (r"\bde uma cor\b", "da mesma cor: de uma cor is of some colour"),
        (r"\bintermédi[oa]s?\b", "intermediário: intermédio is the European form"),
    ],
    "chinese": [
        (r"糖(?!果)", "糖果"),
        (r"荆棘", "尖刺"),
        (r"尖刺线", "一排尖刺"),
    ],
    "taiwanese": [
        (r"糖(?!果)", "糖果"),
        (r"荊棘", "尖刺"),
        (r"尖刺線", "一排尖刺"),
        (r"(?:已|中斷)連接", "連線: a controller's connection reads 已連線 and 中斷連線 in Taiwan"),
    ],
    "korean": [
        (r"당신", "no pronoun"),
        (r"(?<![가-힣])판(?:을|에|이|은|의)?(?![가-힣])", "보드"),
        (r"%d번 (만에|이하)|기록: %d번", "%d수: %d번 counts tries"),
        (r"(?<!컨베이어 )벨트", "컨베이어"),
        (TEMPLATE_PARTICLE, "the particle the word takes, or a wording without one"),
    ],
    "japanese": [
        (r"キャンディ", "お菓子"),
        (r"滑り", "すべり"),
        (r"(?<![中序終])盤(?!面)", "盤面"),
        (r"いばら|茨", "トゲ"),
        (r"ベルト(?!コンベア)", "コンベア"),
        (r"^ヒント：", "アドバイス: ヒント is the hint"),
        (r"えら[ばびぶべぼん]", "選: the verb is written 選ぶ"),
    ],
}

# Texts of given ids: language -> [(ids, variant turned away, the form kept)].
# On and off name a setting's state beside its label ("Music: On"): Korean
# 켜기 and 끄기 read as the actions, switch on and switch off. The level's name
# in the pause title stands in the language's own quotation marks.
QUOTED_LEVEL_NAME = 1451
# The controller popup's second button: the game stops reading the pad, which
# stays on; switching it off is another thing.
IGNORE_CONTROLLER = 1315
# Why a save failed, after "Progress cannot be saved:" (1385): the disk is
# full, the folder is read-only, the file could not be written, folders
# stand where the save files go (with their two names).
SAVE_REASONS_AFTER_COLON = {1386, 1387, 1389}
FOLDERS_NAMED = 1452
# A goal's two icons in the clue's list of goals.
TWO_ICONS = {1036, 1038, 1041}
ID_RULES = {
    "korean": [
        ({94, 95, 959, 961}, r"켜기|끄기", "켜짐 or 꺼짐: the state, not the action"),
        ({IGNORE_CONTROLLER}, r"끄기|끄다|오프", "a wording that says the game stops reading the pad (컨트롤러 무시)"),
        # Korean breaks lines at spaces only: a name glued into "폴더(%s," is
        # one long word that leaves a stub line before it.
        ({FOLDERS_NAMED}, r"\S%s|%s[^\s,]", "each name a word of its own, between spaces"),
        # An icon is a picture: a comma after it stands apart from it.
        (TWO_ICONS, r"%s\s*,", "및 between the two icons"),
    ],
    "italian": [({IGNORE_CONTROLLER}, r"(?i)\bspegn\w*", "a wording that says the game stops reading the pad (Ignora controller)")],
    "english": [({IGNORE_CONTROLLER}, r"(?i)\bturn\w* off\b|\bswitch\w* off\b|\bdisable", "Ignore controller")],
    "polish": [({IGNORE_CONTROLLER}, r"(?i)\bwyłącz\w*", "Ignoruj kontroler")],
    "portuguese": [({IGNORE_CONTROLLER}, r"(?i)\bdeslig\w*|\bdesativ\w*", "Ignorar controle")],
    # German writes a whole sentence after a colon with a capital.
    "german": [(SAVE_REASONS_AFTER_COLON | {FOLDERS_NAMED}, r"^[a-zäöüß]", "a capital: a whole sentence follows the colon")],
}
for _language in list(REJECTED) + ["english"]:
    ID_RULES.setdefault(_language, []).append(
        ({QUOTED_LEVEL_NAME}, r"['\"]", "the language's quotation marks, not straight ones"))
    # The save files' names belong in the sentence, not in a list trailing
    # after a comma at its end.
    if _language in ("english", "french", "german", "italian", "spanish", "polish", "portuguese"):
        ID_RULES[_language].append(
            ({FOLDERS_NAMED}, r",\s*%s", "the names as the sentence's own words (\"folders named %s and %s\")"))


# Texts being written again that may still use a variant for a while; each
# entry goes as soon as its text no longer uses it.
PENDING = set()


# A plain space before the marks French sets off, or after an opening
# guillemet.
FRENCH_LOOSE_MARK = re.compile(r"[ \t][?!:;»]|«[ \t]")

AXIS_IN_ENGLISH = re.compile(r"\b(?:rows?|columns?)\b", re.IGNORECASE)
# 滑行 is the slide, not a column.
BARE_AXIS = re.compile(r"(?<!橫)列|(?<![直滑])行")


def read_english():
    texts = {}
    entry = re.compile(r'^<stringentry id="(\d+)"><english>(.*?)</english>')
    with open(os.path.join(REPO, "data", "strings", "strings.xml"), encoding="utf-8") as f:
        for line in f:
            m = entry.match(line)
            if m:
                texts[int(m.group(1))] = m.group(2)
    return texts


def loose_french_marks(texts):
    lines = []
    for key, text in sorted(texts.items()):
        m = FRENCH_LOOSE_MARK.search(text)
        if m:
            lines.append("french %d: plain space in %r in %r; use U+00A0 or U+202F" % (key, m.group(0), text))
    return lines


def bare_axes(texts, english):
    lines = []
    for key, text in sorted(texts.items()):
        if not AXIS_IN_ENGLISH.search(english.get(key, "")):
            continue
        m = BARE_AXIS.search(text)
        if m:
            lines.append("taiwanese %d: bare %r in %r names a row or a column; use 橫列 (row) or 直行 (column)"
                         % (key, m.group(0), text))
    return lines


# A one-letter word followed by a plain space: at the start of the text or of
# a line ("\\n" as the sources write it), or after a space or an opening mark.
LONE_LETTER = re.compile(r"(?:^|(?<=[\s(\u201e\u201c\"\u00ab])|(?<=\\n))[aiouwzAIOUWZ] ")


def lone_letters(texts):
    lines = []
    for key, text in sorted(texts.items()):
        m = LONE_LETTER.search(text)
        if m:
            lines.append("polish %d: %r ends a line in %r; bind it to the next word with U+00A0" % (key, m.group(0), text))
    return lines


def read_texts(language):
    if language == "english":
        return read_english()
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


def id_offenders(language, texts):
    lines = []
    for ids, pattern, keep in ID_RULES.get(language, []):
        rx = re.compile(pattern)
        for key in sorted(ids):
            m = rx.search(texts.get(key, ""))
            if m:
                lines.append("%s %d: %r in %r; use %s" % (language, key, m.group(0), texts[key], keep))
    return lines


class StringsTermsTest(unittest.TestCase):
    def test_each_language_keeps_its_words(self):
        for language in sorted(REJECTED):
            with self.subTest(language):
                found, lines = offenders(language, read_texts(language))
                self.assertEqual(lines, [], "\n" + "\n".join(lines))
                stale = sorted(k for k in PENDING if k[0] == language and k not in found)
                self.assertEqual(stale, [], "pending entries whose texts no longer need them: remove them")

    def test_texts_of_given_ids_keep_their_form(self):
        for language in sorted(ID_RULES):
            with self.subTest(language):
                texts = read_texts(language)
                for ids, _, _ in ID_RULES[language]:
                    missing = sorted(ids - set(texts))
                    self.assertEqual(missing, [], "%s lacks these texts" % language)
                lines = id_offenders(language, texts)
                self.assertEqual(lines, [], "\n" + "\n".join(lines))

    def test_the_id_rules_find_what_they_are_for(self):
        cases = [
            ("korean", 94, "켜기", True),
            ("korean", 961, "켜짐", False),
            ("korean", 959, "끄기", True),
            ("korean", 1315, "컨트롤러 끄기", True),
            ("korean", 1315, "컨트롤러 무시", False),
            ("english", 1315, "Turn off controller", True),
            ("english", 1315, "Ignore controller", False),
            ("polish", 1315, "Wyłącz kontroler", True),
            ("polish", 1315, "Ignoruj kontroler", False),
            ("portuguese", 1315, "Desligar controle", True),
            ("portuguese", 1315, "Ignorar controle", False),
            ("german", 1386, "die Festplatte ist voll", True),
            ("german", 1386, "Die Festplatte ist voll", False),
            ("german", 1452, "im Ordner savegame gibt es Ordner mit den Namen der Speicherdateien, %s und %s", True),
            ("german", 1452, "Im Ordner savegame liegen anstelle der Speicherdateien Ordner namens %s und %s", False),
            ("english", 1452, "folders in the savegame folder have the save files' names, %s and %s", True),
            ("english", 1452, "the savegame folder holds folders named %s and %s where the save files should be", False),
            ("korean", 1452, "savegame 폴더에 저장 파일과 이름이 같은 폴더(%s, %s)가 있습니다", True),
            ("korean", 1452, "savegame 폴더 안에 저장 파일 대신 %s, %s 폴더가 있습니다", False),
            ("korean", 1036, "모든 %s, %s 모으기", True),
            ("korean", 1036, "모든 %s 및 %s 모으기", False),
            ("korean", 1041, "%s 맞추기: %s, %s", True),
            ("spanish", QUOTED_LEVEL_NAME, "'%s'", True),
            ("spanish", QUOTED_LEVEL_NAME, "«%s»", False),
            ("german", QUOTED_LEVEL_NAME, '"%s"', True),
            ("german", QUOTED_LEVEL_NAME, "„%s“", False),
            ("italian", 1315, "Spegni controller", True),
            ("italian", 1315, "Ignora controller", False),
            ("english", QUOTED_LEVEL_NAME, "'%s'", True),
            ("english", QUOTED_LEVEL_NAME, "\u201c%s\u201d", False),
        ]
        for language, key, text, bad in cases:
            with self.subTest(language=language, text=text):
                self.assertEqual(bool(id_offenders(language, {key: text})), bad)

    def test_french_marks_stay_on_their_line(self):
        lines = loose_french_marks(read_texts("french"))
        self.assertEqual(lines, [], "\n" + "\n".join(lines))

    def test_polish_binds_one_letter_words_to_the_next(self):
        lines = lone_letters(read_texts("polish"))
        self.assertEqual(lines, [], "\n" + "\n".join(lines))

    def test_the_one_letter_rule_finds_what_it_is_for(self):
        cases = [
            ("Zbierz %s i %s", True),
            ("Zbierz %s i\u00a0%s", False),
            ("W folderze savegame", True),
            ("W\u00a0folderze savegame", False),
            ("Linia\\nz kolcami", True),
            ("Linia\\nz\u00a0kolcami", False),
            ("(a to nie wszystko)", True),
            ("i\u00a0w folderze", True),
            ("Ułóż %s: %s i\u00a0%s", False),
            ("Dwa kolce, trzy kolce.", False),
            ("Zbierz wszystko: %s", False),
        ]
        for text, bad in cases:
            with self.subTest(text=text):
                self.assertEqual(bool(lone_letters({1: text})), bad)

    def test_taiwanese_rows_and_columns_name_their_axis(self):
        lines = bare_axes(read_texts("taiwanese"), read_english())
        self.assertEqual(lines, [], "\n" + "\n".join(lines))

    def test_the_spacing_and_axis_rules_find_what_they_are_for(self):
        french = [
            ("Bloqué ? Un coup de pouce montre le chemin.", True),
            ("Bloqué\u00a0? Un coup de pouce montre le chemin.", False),
            ("%s : %s", True),
            ("%s\u202f: %s", False),
            ("Bravo !", True),
            ("Attention ; un pic.", True),
            ("« Jubix »", True),
            ("«\u00a0Jubix\u00a0»", False),
            ("Un tapis roulant, puis un pic.", False),
        ]
        for text, bad in french:
            with self.subTest(language="french", text=text):
                self.assertEqual(bool(loose_french_marks({1: text})), bad)
        taiwanese = [
            ("Moving Rows", "移動的行", True),
            ("Moving Rows", "移動的橫列", False),
            ("A conveyor shifts its whole column, walls and all, once.", "輸送帶會把整列連同牆一起移動一次。", True),
            ("A conveyor shifts its whole column, walls and all, once.", "輸送帶會把所在的整個直行連同牆一起移動一次。", False),
            ("A portal keeps your direction, not your row.", "卻不保持你所在的行。", True),
            ("A portal keeps your direction, not your row.", "英雄滑行時，傳送門不保持你所在的橫列。", False),
            ("Choose which line you build first.", "想好先拼哪一行。", False),
        ]
        for english, text, bad in taiwanese:
            with self.subTest(language="taiwanese", text=text):
                self.assertEqual(bool(bare_axes({1: text}, {1: english})), bad)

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
            ("german", "Ein Band bewegt eine ganze Reihe.", True),
            ("german", "Ein Förderband bewegt seine ganze Reihe.", False),
            ("german", "Tipp: Jedes Level ist im Par lösbar.", True),
            ("german", "Du steckst fest? Ein Tipp zeigt dir den Weg.", False),
            ("japanese", "ベルトは列全体を動かします。", True),
            ("japanese", "ベルトコンベア", False),
            ("japanese", "ヒント：もどすのは無料。", True),
            ("japanese", "ヒントが道を教えてくれます。", False),
            ("korean", "벨트는 한 줄 전체를 움직입니다.", True),
            ("korean", "컨베이어 벨트", False),
            ("spanish", "Las piezas de oro abren los bloques de oro.", True),
            ("portuguese", "Peças de ouro abrem blocos de ouro.", True),
            ("portuguese", "Dica: empacou? Leia a pista do nível.", True),
            ("portuguese", "Empacou? Uma dica mostra o caminho.", False),
            ("french", "Trois bonbons d'une couleur alignés disparaissent.", True),
            ("french", "Trois bonbons de la même couleur alignés disparaissent.", False),
            ("spanish", "Tres caramelos de un color en línea desaparecen.", True),
            ("spanish", "Tres caramelos del mismo color en línea desaparecen.", False),
            ("portuguese", "Três doces de uma cor em linha desaparecem.", True),
            ("portuguese", "Três doces da mesma cor em linha desaparecem.", False),
            ("chinese", "尖刺线", True),
            ("taiwanese", "一排尖刺", False),
            ("taiwanese", "控制器已連接。", True),
            ("taiwanese", "控制器已中斷連接。", True),
            ("taiwanese", "控制器已連線。", False),
            ("taiwanese", "請重新連接控制器。", False),
            ("german", "Drei Süßigkeiten einer Farbe in einer Reihe verschwinden.", True),
            ("german", "Drei Süßigkeiten gleicher Farbe in einer Reihe verschwinden.", False),
            ("german", "Ein Schalter ändert alle Tore seiner Farbe.", False),
            ("french", "En paire", True),
            ("french", "Par paires", False),
            ("portuguese", "Cena intermédia", True),
            ("portuguese", "Cena intermediária", False),
            ("italian", "Disattiva pad", True),
            ("italian", "Ignora controller", False),
            ("italian", "Padre Tempo", False),
            ("japanese", "枠をえらんでから押そう。", True),
            ("japanese", "枠を選んでから押そう。", False),
            ("korean", "%s은(는) 첫 레벨부터 다시 시작합니다.", True),
            ("korean", "모든 %s와(과) %s 모으기", True),
            ("korean", "%s을(를) 눌러 계속", True),
            ("korean", "%s(으)로 이동", True),
            ("korean", "%s 프로필은 첫 레벨부터 다시 시작합니다.", False),
            ("korean", "모든 %s, %s 모으기", False),
            ("korean", "Comfortaa(Johan Aakerlund)", False),
            ("korean", "(R) 키를 눌러", False),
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
