#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// How text is cut into what the search index holds, and how a query is
// read, the same way on both sides.
//
// Text is kept in Unicode NFKC (ＡＢＣ is ABC, ｶﾀｶﾅ is カタカナ) and
// compared case-folded. Folding maps each character to one character of
// the same UTF-16 length, so an offset in folded text is the same offset in
// the text it came from: hits found in the one are marked in the other.
//
// Tokens: a run of kanji and kana gives each pair of neighbours (天気, 気予,
// 予報) and its last character alone (報), so that every character in it
// starts a token: a word of one character is the tokens it starts, one of
// two is one token, a longer one the pairs it is made of. Any other run of
// letters and digits (English, numbers) is one token, found from its start:
// "print" finds "printing", not "blueprint".
namespace searchtext {

// Characters of a kanji and kana run.
bool isCjk(char32_t c);
// Letters, digits and marks outside kanji and kana runs: one word.
bool isWordChar(char32_t c);

QString normalize(const QString &text);
// Case folding that keeps every offset.
QString fold(QStringView text);

// How far past the end of a block of text its tokens reach: a term that
// starts in a block has the tokens of its first kReach characters in that
// block's row of the index.
constexpr qsizetype kReach = 256;

// The tokens that start in folded[begin, end), each once, separated by
// spaces, in a fixed order: what the index is given for a block of a file,
// and given again to take it out. The text around the range counts: a
// word that started before begin is none of them, one that starts before
// end is whole.
QByteArray indexTokens(QStringView folded, qsizetype begin, qsizetype end);

// One word or phrase of a query.
struct Term
{
    QString text;       // normalised and folded
    QByteArray match;   // the index's query for it; empty when it has no token
    bool exact = false; // a file that matches holds the text: no need to look
};

// Words apart (ASCII or ideographic spaces) are all required; "a phrase"
// or 「a phrase」 is one term. Normalises the query first.
QList<Term> parseQuery(const QString &query);

// Where term starts in folded text at or after from, -1 if nowhere. A
// term that starts with a letter or digit is found only where a word
// starts, as the index finds it.
qsizetype find(QStringView folded, QStringView term, qsizetype from = 0);

} // namespace searchtext
