#!/usr/bin/env python3
"""A library of scrap files for the search benchmark.

    make_library.py INPUTS_SCRIPT FILES OUTDIR

INPUTS_SCRIPT is the shared generator of the benchmark documents
(make-inputs.py): its RTF, HTML and text writers, formatting and pictures
are used as they are. Its word lists are small, so every file would hold
every word; here Japanese runs draw instead on a vocabulary of made-up
words of two to four kanji and kana, and English runs on made-up words,
both picked by a Zipf law, so that words are common, rare or absent as in
real clippings.

Writes FILES files, about 100 KB of RTF each on average, in folders of 100
(mostly .ssf, some .rtf, .txt and .html; one in ten with pictures), dated
over the last few years, and OUTDIR/queries.tsv: CLASS<TAB>QUERY lines,
the words the benchmark searches for. The same bytes for the same FILES.
"""
import bisect
import importlib.util
import os
import sys

PARTICLES = ["の", "は", "を", "が", "に", "で", "と", "も", "、", "。", "です。", "ます。", "した。"]


def load(path):
    spec = importlib.util.spec_from_file_location("make_inputs", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def kanji_pool():
    # JIS level 1 kanji: two Shift-JIS bytes from 0x889F to 0x9872.
    pool = []
    for lead in range(0x88, 0x99):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            try:
                ch = bytes([lead, trail]).decode("cp932")
            except UnicodeDecodeError:
                continue
            if "\u4e00" <= ch <= "\u9fff":
                pool.append(ch)
    return pool


class Zipf:
    def __init__(self, items):
        self.items = items
        total, self.cum = 0.0, []
        for r in range(len(items)):
            total += 1.0 / (r + 1)
            self.cum.append(total)

    def pick(self, rng):
        x = rng.below(1 << 30) / float(1 << 30) * self.cum[-1]
        return self.items[min(bisect.bisect_left(self.cum, x), len(self.items) - 1)]


def vocabulary(m, rng):
    kanji = kanji_pool()
    kana = [chr(c) for c in range(0x3042, 0x3093)] + [chr(c) for c in range(0x30A2, 0x30F3)]
    ja, seen = [], set()
    while len(ja) < 30000:
        n = rng.pick([2, 2, 2, 2, 3, 3, 4])
        w = "".join(rng.pick(kanji) for _ in range(n))
        if rng.chance(20):
            w += rng.pick(kana)
        if w not in seen:
            seen.add(w)
            ja.append(w)
    syll = [c + v for c in "bcdfghklmnprstvwz" for v in "aeiou"]
    en, seen = list(m.EN_WORDS), set(m.EN_WORDS)
    while len(en) < 20000:
        w = "".join(rng.pick(syll) for _ in range(2 + rng.below(3)))
        if w not in seen:
            seen.add(w)
            en.append(w)
    return Zipf(ja), Zipf(en)


def run_text(rng, ja_words, en_words, ja):
    if not ja:
        return " ".join(en_words.pick(rng) for _ in range(3 + rng.below(12))) + rng.pick([" ", ". ", ", "])
    parts = []
    for _ in range(2 + rng.below(8)):
        parts.append(ja_words.pick(rng))
        parts.append(rng.pick(PARTICLES))
    return "".join(parts)


def paragraph(m, rng, ja_words, en_words, ja_share):
    props = (rng.pick("llllcrj"), rng.pick([0, 0, 120, 240]), rng.pick([0, 0, 360, -360]))
    runs = []
    for _ in range(2 + rng.below(11)):
        ja = rng.chance(ja_share)
        enc = rng.pick("uusw") if ja else "u"
        runs.append((run_text(rng, ja_words, en_words, ja), m.make_fmt(rng, ja, enc), enc,
                     enc == "w" or rng.chance(70)))
    return props, runs


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    m = load(sys.argv[1])
    files, out = int(sys.argv[2]), sys.argv[3]
    rng = m.Rng(20240401)
    ja_words, en_words = vocabulary(m, rng)
    pictures = []
    for n in range(4):
        w, h = 200 + 8 * n, 152
        pictures.append((m.make_png(w, h, 300 + n), "png", w, h))
        pictures.append((m.make_jpeg(w, h, 400 + n), "jpeg", w, h))

    now = 1_760_000_000  # fixed, so that the library is the same on every run
    for i in range(files):
        r = m.Rng(1000 + i)
        kind = r.below(100)
        ja_share = 90 if kind < 55 else (45 if kind < 85 else 0)
        target = 20_000 + r.below(160_000)
        paras, body, size = [], [], 0
        while size < target:
            p = paragraph(m, r, ja_words, en_words, ja_share)
            paras.append(p)
            body.append(m.rtf_paragraph(p))
            size += len(body[-1])
        folder = os.path.join(out, "%03d" % (i // 100))
        os.makedirs(folder, exist_ok=True)
        ext = r.below(100)
        title = "切り抜き %d" % i
        if ext < 5:
            name, data = "note-%05d.txt" % i, m.plain_text(paras).encode("utf-8")
        elif ext < 8:
            name, data = "page-%05d.html" % i, m.html_document(title, paras).encode("utf-8")
        else:
            name = "scrap-%05d.%s" % (i, "rtf" if ext < 20 else "ssf")
            if r.chance(10):
                for n in range(1 + r.below(2)):
                    data_, kind_, w, h = r.pick(pictures)
                    body.insert(r.below(len(body) + 1), m.rtf_picture(data_, kind_, w, h, n))
            data = (m.rtf_header(title) + "".join(body) + "}\r\n").encode("ascii")
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        t = now - r.below(5 * 365 * 86400)
        os.utime(path, (t, t))

    # Words to look for: Japanese of one, two and three or more characters
    # at several ranks of the vocabulary (common to rare), pairs of words,
    # and English words.
    q = m.Rng(7)
    lines = []
    ranks = [0, 3, 10, 30, 100, 300, 1000, 3000, 10000, 20000]
    two = [w for w in ja_words.items if len(w) == 2]
    longer = [w for w in ja_words.items if len(w) >= 3]
    singles = []
    for w in ja_words.items:
        for ch in w:
            if ch not in singles:
                singles.append(ch)
    for k, rank in enumerate(ranks):
        lines.append(("1char", singles[min(rank, len(singles) - 1)]))
        lines.append(("1char", singles[min(rank * 2 + 1, len(singles) - 1)]))
        lines.append(("2char", two[min(rank, len(two) - 1)]))
        lines.append(("2char", two[min(rank * 2 + 1, len(two) - 1)]))
        lines.append(("3char+", longer[min(rank, len(longer) - 1)]))
        lines.append(("3char+", longer[min(rank * 2 + 1, len(longer) - 1)]))
        lines.append(("two-words", "%s %s" % (two[min(rank, len(two) - 1)], q.pick(two[:3000]))))
        lines.append(("two-words", "%s %s" % (q.pick(singles[:200]), longer[min(rank * 3, len(longer) - 1)])))
        lines.append(("english", en_words.items[min(rank, len(en_words.items) - 1)]))
        lines.append(("english", en_words.items[min(rank * 2 + 1, len(en_words.items) - 1)]))
    with open(os.path.join(out, "queries.tsv"), "w", encoding="utf-8") as f:
        for c, w in lines:
            f.write("%s\t%s\n" % (c, w))


if __name__ == "__main__":
    main()
