#include "search_text.h"

#include <QChar>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <vector>

namespace searchtext {

namespace {

// Longer words are indexed by their start; a query that long is checked
// against the text.
constexpr qsizetype kMaxWord = 32;

// Walks the code points of UTF-16 text, surrogate pairs joined.
struct CodePoints
{
    QStringView text;
    qsizetype i = 0;

    bool atEnd() const { return i >= text.size(); }
    // The next code point; width is its length in UTF-16 units.
    char32_t next(int *width)
    {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            const char32_t cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            i += 2;
            *width = 2;
            return cp;
        }
        ++i;
        *width = 1;
        return c;
    }
};

char32_t codePointBefore(QStringView text, qsizetype at)
{
    const char16_t c = text[at - 1].unicode();
    if (QChar::isLowSurrogate(c) && at >= 2 && QChar::isHighSurrogate(text[at - 2].unicode()))
        return QChar::surrogateToUcs4(text[at - 2].unicode(), c);
    return c;
}

void appendCodePoint(QString *out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out->append(QChar(QChar::highSurrogate(c)));
        out->append(QChar(QChar::lowSurrogate(c)));
    } else {
        out->append(QChar(char16_t(c)));
    }
}

enum class Run { None, Cjk, Word };

Run runOf(char32_t c)
{
    // Most characters are ASCII or kanji: no lookup for those.
    if (c < 0x80) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return alnum ? Run::Word : Run::None;
    }
    if (c >= 0x4E00 && c <= 0x9FFF)
        return Run::Cjk;
    if (isCjk(c))
        return Run::Cjk;
    return isWordChar(c) ? Run::Word : Run::None;
}

// A pair of kanji or kana as one key; a lone character has 0 second.
quint64 pairKey(char32_t a, char32_t b) { return quint64(a) << 21 | b; }

QString quoted(QStringView token)
{
    return u'"' + token.toString() + u'"';
}

// The index's query for a term, and whether a file it finds surely holds
// the term.
void buildMatch(Term *term)
{
    QStringList parts;
    int runs = 0;
    bool exact = true;
    bool separators = false;
    // A block's row holds the tokens that start up to kReach characters
    // past its end: the start of a longer term is looked up, the rest read.
    QStringView text = term->text;
    if (text.size() > kReach) {
        text = text.first(QChar::isHighSurrogate(text[kReach - 1].unicode()) ? kReach - 1 : kReach);
        exact = false;
    }
    CodePoints points{text};
    Run run = Run::None;
    QString word;          // the current run of letters and digits
    char32_t previous = 0; // the previous character of a kanji and kana run
    int cjkLength = 0;
    auto endRun = [&] {
        if (run == Run::Cjk) {
            if (cjkLength == 1) {
                QString one;
                appendCodePoint(&one, previous);
                parts += quoted(one) + u'*';
            }
            exact = exact && cjkLength <= 2;
        } else if (run == Run::Word) {
            if (word.size() > kMaxWord) {
                word.truncate(kMaxWord);
                if (word.back().isHighSurrogate())
                    word.chop(1);
                exact = false;
            }
            parts += quoted(word) + u'*';
            word.clear();
        }
        run = Run::None;
    };
    while (!points.atEnd()) {
        int width;
        const char32_t c = points.next(&width);
        const Run kind = runOf(c);
        if (kind != run) {
            endRun();
            run = kind;
            cjkLength = 0;
            if (kind != Run::None)
                ++runs;
            else
                separators = true;
        }
        if (kind == Run::Cjk) {
            if (cjkLength > 0) {
                QString pair;
                appendCodePoint(&pair, previous);
                appendCodePoint(&pair, c);
                const QString token = quoted(pair);
                if (!parts.contains(token))
                    parts += token;
            }
            previous = c;
            ++cjkLength;
        } else if (kind == Run::Word) {
            appendCodePoint(&word, c);
        }
    }
    endRun();
    term->match = parts.join(QLatin1String(" AND ")).toUtf8();
    term->exact = exact && runs == 1 && !separators;
}

} // namespace

bool isCjk(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return true;
    default:
        // The long-vowel mark (ー) and the sound marks belong to no script.
        return c == 0x30FC || (c >= 0x3099 && c <= 0x309C);
    }
}

bool isWordChar(char32_t c)
{
    return (QChar::isLetterOrNumber(c) || QChar::isMark(c)) && !isCjk(c);
}

namespace {

// Characters that are their own NFKC form whatever stands around them, and
// that never join the character before: ASCII, and kana and kanji with no
// decomposition and no combining class. Text cut before one of them
// normalises piece by piece as it does whole.
inline bool stable(char16_t c)
{
    if (c < 0x80)
        return true;
    if (c < 0x3000 || c >= 0xA000)
        return false;
    return QChar::combiningClass(char32_t(c)) == 0
        && QChar::decompositionTag(char32_t(c)) == QChar::NoDecomposition;
}

} // namespace

QString normalize(const QString &text)
{
    // Most of a scrap file's text is stable: only the pieces that are not
    // (and the character before each) go through Qt's normalisation.
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && stable(s[i]))
        ++i;
    if (i == n)
        return text;
    QString out;
    out.reserve(n);
    qsizetype copied = 0;
    while (i < n) {
        if (stable(s[i])) {
            ++i;
            continue;
        }
        const char16_t c = s[i];
        // Full-width ASCII and the ideographic space, common in Japanese
        // text: one ASCII character each, unless a mark follows.
        if ((c == 0x3000 || (c >= 0xFF01 && c <= 0xFF5E)) && (i + 1 == n || stable(s[i + 1]))) {
            out.append(QStringView(s + copied, i - copied));
            out.append(QChar(c == 0x3000 ? char16_t(u' ') : char16_t(c - 0xFEE0)));
            copied = ++i;
            continue;
        }
        const qsizetype start = qMax(copied, i - 1);
        qsizetype end = i + 1;
        while (end < n && !stable(s[end]))
            ++end;
        out.append(QStringView(s + copied, start - copied));
        out.append(QStringView(s + start, end - start).toString().normalized(QString::NormalizationForm_KC));
        copied = i = end;
    }
    out.append(QStringView(s + copied, n - copied));
    return out;
}

QString fold(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *o = out.data();
    CodePoints points{text};
    while (!points.atEnd()) {
        // ASCII, and kana and kanji, which have no case, without a lookup.
        const char16_t u = text[points.i].unicode();
        if (u < 0x80 || (u >= 0x3000 && u < 0xA000)) {
            *o++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
            ++points.i;
            continue;
        }
        int width;
        const char32_t c = points.next(&width);
        char32_t f = QChar::toCaseFolded(c);
        // Never across the edge of the 16-bit range: offsets stay put.
        if (QChar::requiresSurrogates(f) != (width == 2))
            f = c;
        if (width == 2) {
            *o++ = QChar(QChar::highSurrogate(f));
            *o++ = QChar(QChar::lowSurrogate(f));
        } else {
            *o++ = QChar(char16_t(f));
        }
    }
    return out;
}

QByteArray indexTokens(QStringView folded, qsizetype begin, qsizetype end)
{
    std::vector<quint64> pairs;
    std::vector<QStringView> words;
    Run before = begin > 0 ? runOf(codePointBefore(folded, begin)) : Run::None;
    CodePoints points{folded, begin};
    while (points.i < end && !points.atEnd()) {
        const qsizetype at = points.i;
        int width;
        const char32_t c = points.next(&width);
        const Run kind = runOf(c);
        if (kind == Run::Cjk) {
            // With the next character, or alone at the end of the run.
            char32_t next = 0;
            if (!points.atEnd()) {
                CodePoints peek = points;
                const char32_t d = peek.next(&width);
                if (runOf(d) == Run::Cjk)
                    next = d;
            }
            pairs.push_back(pairKey(c, next));
        } else if (kind == Run::Word && before != Run::Word) {
            CodePoints word{folded, points.i};
            while (!word.atEnd() && word.i - at < kMaxWord) {
                const qsizetype here = word.i;
                if (runOf(word.next(&width)) != Run::Word) {
                    word.i = here;
                    break;
                }
            }
            qsizetype length = qMin(word.i - at, kMaxWord);
            if (length < word.i - at && folded[at + length - 1].isHighSurrogate())
                --length;
            words.push_back(folded.sliced(at, length));
        }
        before = kind;
    }

    // A block of Japanese text gives thousands of pairs, most of them seen
    // before: they are told apart by a small hash table before the sort.
    if (pairs.size() > 64) {
        size_t slots = 128;
        while (slots < pairs.size() * 2)
            slots *= 2;
        std::vector<quint64> table(slots, 0);  // keys are never 0
        size_t kept = 0;
        for (quint64 key : pairs) {
            size_t at = size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & (slots - 1);
            while (table[at] && table[at] != key)
                at = (at + 1) & (slots - 1);
            if (!table[at]) {
                table[at] = key;
                pairs[kept++] = key;
            }
        }
        pairs.resize(kept);
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    // Any fixed order does: by length, then by code unit, the cheapest.
    std::sort(words.begin(), words.end(), [](QStringView a, QStringView b) {
        if (a.size() != b.size())
            return a.size() < b.size();
        return memcmp(a.data(), b.data(), size_t(a.size()) * 2) < 0;
    });
    words.erase(std::unique(words.begin(), words.end(),
                            [](QStringView a, QStringView b) {
                                return a.size() == b.size() && memcmp(a.data(), b.data(), size_t(a.size()) * 2) == 0;
                            }),
                words.end());
    QString out;
    out.reserve(qsizetype(pairs.size()) * 3 + qsizetype(words.size()) * 8);
    for (quint64 key : pairs) {
        appendCodePoint(&out, char32_t(key >> 21));
        if (const char32_t second = char32_t(key & 0x1FFFFF))
            appendCodePoint(&out, second);
        out += u' ';
    }
    for (QStringView w : words) {
        out += w;
        out += u' ';
    }
    return out.toUtf8();
}

QList<Term> parseQuery(const QString &query)
{
    const QString text = fold(normalize(query));
    QList<Term> terms;
    auto add = [&terms](QStringView t) {
        t = t.trimmed();
        if (t.isEmpty())
            return;
        Term term{t.toString(), {}, false};
        for (const Term &seen : std::as_const(terms))
            if (seen.text == term.text)
                return;
        buildMatch(&term);
        terms += term;
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        char16_t close = 0;
        if (c == u'"')
            close = u'"';
        else if (c == u'「')
            close = u'」';
        else if (c == u'“')
            close = u'”';
        if (close) {
            qsizetype end = text.indexOf(QChar(close), i + 1);
            if (end < 0)
                end = text.size();
            add(QStringView(text).sliced(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace() && text[end] != u'"' && text[end] != u'「'
               && text[end] != u'“')
            ++end;
        add(QStringView(text).sliced(i, end - i));
        i = end;
    }
    return terms;
}

qsizetype find(QStringView folded, QStringView term, qsizetype from)
{
    if (term.isEmpty())
        return -1;
    int width;
    CodePoints first{term};
    const bool wordStart = isWordChar(first.next(&width));
    for (qsizetype at = folded.indexOf(term, from); at >= 0; at = folded.indexOf(term, at + 1)) {
        if (!wordStart || at == 0 || !isWordChar(codePointBefore(folded, at)))
            return at;
    }
    return -1;
}

} // namespace searchtext
