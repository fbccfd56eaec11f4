#pragma once

#include <QList>
#include <QString>

// Finding words in a page the way Japanese text asks for: full-width and
// half-width forms match each other (ＡＢＣ = ABC, ｶﾀｶﾅ = カタカナ), case
// aside unless asked, hiragana = katakana when asked. Text and query are
// folded the same way (Unicode NFKC, then case folding, then kana), and a
// hit in the folded text is mapped back to the characters of the page.
struct MatchOptions
{
    bool exactCase = false;
    bool kanaAlike = false;  // ひらがな matches カタカナ
};

struct TextHit
{
    int start = 0;   // in the text as given
    int length = 0;
    bool operator==(const TextHit &) const = default;
};

class FoldedText
{
public:
    FoldedText() = default;
    FoldedText(const QString &text, MatchOptions options);

    const QString &folded() const { return folded_; }
    MatchOptions options() const { return options_; }

    // Every hit of the query, in order, not overlapping.
    QList<TextHit> findAll(const QString &query) const;

    // The same folding for a query, or any other string.
    static QString fold(const QString &text, MatchOptions options);

private:
    TextHit toText(qsizetype foldedStart, qsizetype foldedLength) const;

    QString folded_;
    // For each character of folded_ (and one past its end): where the
    // characters it came from begin in the text.
    QList<int> origin_;
    MatchOptions options_;
};
