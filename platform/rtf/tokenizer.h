#pragma once

#include <QByteArrayView>

namespace rtf {

struct Token
{
    enum Type {
        End,           // no more input
        GroupStart,    // {
        GroupEnd,      // }
        ControlWord,   // \word or \wordN; name holds the letters
        ControlSymbol, // \ followed by one non-letter; symbol holds it
        HexByte,       // \'xx; param holds the byte
        Text,          // a run of plain bytes; data holds them
        Binary,        // the payload of \binN; data holds it
    };
    Type type = End;
    QByteArrayView name;
    QByteArrayView data;
    int param = 0;
    bool hasParam = false;
    char symbol = 0;
    qint64 offset = 0;
};

// Splits RTF bytes into tokens. Line breaks in the source are not text and
// are dropped; a tab byte comes back as the symbol '\t'; a backslash before
// a line break comes back as the symbol '\n' (a paragraph end).
// Control words longer than kMaxWordLength letters come back with an empty
// name, which no handler knows; parameters are clamped to 32 bits.
class Tokenizer
{
public:
    static constexpr int kMaxWordLength = 32;

    explicit Tokenizer(QByteArrayView bytes) : in_(bytes) {}

    Token next();

    qint64 position() const { return pos_; }
    QByteArrayView input() const { return in_; }
    // True once a \binN claimed more bytes than the input had left.
    bool binaryTruncated() const { return binaryTruncated_; }

private:
    Token controlWord(qsizetype start);

    QByteArrayView in_;
    qsizetype pos_ = 0;
    bool binaryTruncated_ = false;
};

} // namespace rtf
