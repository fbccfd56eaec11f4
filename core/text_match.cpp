#include "text_match.h"

namespace {

// Marks that fold into the character before them: combining marks, and
// the half-width voiced and semi-voiced sound marks (ｶﾞ = ガ).
bool joinsPrevious(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0xFF9E || u == 0xFF9F || u == 0x3099 || u == 0x309A || c.isMark();
}

// Hiragana to the katakana of the same sound.
char16_t katakanaOf(char16_t u)
{
    return (u >= 0x3041 && u <= 0x3096) || (u >= 0x309D && u <= 0x309E) ? char16_t(u + 0x60) : u;
}

QChar foldChar(QChar c, MatchOptions options)
{
    if (!options.exactCase)
        c = c.toCaseFolded();
    if (options.kanaAlike)
        c = QChar(katakanaOf(c.unicode()));
    return c;
}

// Calls out(folded character, where its unit begins in text) for each
// character of the folded text.
template <typename Out>
void foldInto(const QString &text, MatchOptions options, Out out)
{
    const qsizetype n = text.size();
    const QChar *chars = text.constData();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = chars[i];
        // Most characters are their own NFKC form, and no mark follows them.
        const bool alone = i + 1 == n || !joinsPrevious(chars[i + 1]);
        if (alone && (c.unicode() < 0x80 || (c.decompositionTag() == QChar::NoDecomposition && !c.isSurrogate()))) {
            out(foldChar(c, options), int(i));
            ++i;
            continue;
        }
        // One unit: a character, its low surrogate, and the marks after it.
        qsizetype end = i + 1;
        if (c.isHighSurrogate() && end < n && chars[end].isLowSurrogate())
            ++end;
        while (end < n && joinsPrevious(chars[end]))
            ++end;
        QString unit = text.mid(i, end - i).normalized(QString::NormalizationForm_KC);
        if (!options.exactCase)
            unit = unit.toCaseFolded();
        for (QChar k : std::as_const(unit))
            out(options.kanaAlike ? QChar(katakanaOf(k.unicode())) : k, int(i));
        i = end;
    }
}

} // namespace

FoldedText::FoldedText(const QString &text, MatchOptions options)
    : options_(options)
{
    folded_.reserve(text.size());
    origin_.reserve(text.size() + 1);
    foldInto(text, options, [this](QChar c, int from) {
        folded_.append(c);
        origin_.append(from);
    });
    origin_.append(int(text.size()));
}

QString FoldedText::fold(const QString &text, MatchOptions options)
{
    QString out;
    out.reserve(text.size());
    foldInto(text, options, [&out](QChar c, int) { out.append(c); });
    return out;
}

TextHit FoldedText::toText(qsizetype foldedStart, qsizetype foldedLength) const
{
    const int start = origin_.at(foldedStart);
    // The hit ends where the unit after its last folded character begins.
    qsizetype after = foldedStart + foldedLength;
    while (after < origin_.size() - 1 && origin_.at(after) == origin_.at(after - 1))
        ++after;
    return {start, origin_.at(after) - start};
}

QList<TextHit> FoldedText::findAll(const QString &query) const
{
    QList<TextHit> hits;
    const QString needle = fold(query, options_);
    if (needle.isEmpty())
        return hits;
    for (qsizetype at = folded_.indexOf(needle); at >= 0;
         at = folded_.indexOf(needle, at + needle.size())) {
        // A hit must start and end on whole characters of the text: not in
        // the middle of what one of them folded into (ｶﾞ is one, ガ).
        if (at > 0 && origin_.at(at) == origin_.at(at - 1))
            continue;
        hits.append(toText(at, needle.size()));
    }
    return hits;
}
