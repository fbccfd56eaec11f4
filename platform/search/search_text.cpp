#include "search_text.h"

#include <QChar>
#include <QSet>

#include <algorithm>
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
    CodePoints points{term->text};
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

QString normalize(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC);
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

QByteArray indexTokens(QStringView folded)
{
    QSet<quint64> pairs;
    QSet<QString> words;
    CodePoints points{folded};
    Run run = Run::None;
    char32_t previous = 0;
    qsizetype wordStart = 0;
    auto endRun = [&](qsizetype end) {
        if (run == Run::Cjk)
            pairs.insert(pairKey(previous, 0));
        else if (run == Run::Word) {
            qsizetype length = qMin(end - wordStart, kMaxWord);
            if (length < end - wordStart && folded[wordStart + length - 1].isHighSurrogate())
                --length;
            words.insert(folded.sliced(wordStart, length).toString());
        }
    };
    while (!points.atEnd()) {
        const qsizetype at = points.i;
        int width;
        const char32_t c = points.next(&width);
        const Run kind = runOf(c);
        if (kind != run) {
            endRun(at);
            run = kind;
            wordStart = at;
        } else if (kind == Run::Cjk) {
            pairs.insert(pairKey(previous, c));
        }
        previous = c;
    }
    endRun(folded.size());

    std::vector<quint64> keys(pairs.begin(), pairs.end());
    std::sort(keys.begin(), keys.end());
    QStringList sortedWords(words.begin(), words.end());
    sortedWords.sort();
    QString out;
    out.reserve(qsizetype(keys.size()) * 5 + sortedWords.size() * 8);
    for (quint64 key : keys) {
        appendCodePoint(&out, char32_t(key >> 21));
        if (const char32_t second = char32_t(key & 0x1FFFFF))
            appendCodePoint(&out, second);
        out += u' ';
    }
    for (const QString &w : std::as_const(sortedWords)) {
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
