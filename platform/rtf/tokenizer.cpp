/*
 * Splits RTF bytes into tokens, one for each call to next, resuming at pos_. Each token records
 * the offset where it starts, and its name and data are views into the input, so the input must
 * outlive the tokens. Control words, including the raw payload of \binN, are handled in
 * controlWord, which moves pos_ past everything it reads. Once the input is used up, every call
 * returns End with the input's size as its offset.
 */
#include "tokenizer.h"

#include <climits>

namespace rtf {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Token Tokenizer::next()
{
    const qsizetype n = in_.size();
    const char *p = in_.data();
    while (pos_ < n) {
        const char c = p[pos_];
        // These bytes are skipped before the offset is recorded, so each token's offset is its
        // first meaningful byte.
        if (c == '\r' || c == '\n' || c == '\0') {
            ++pos_;
            continue;
        }
        Token t;
        t.offset = pos_;
        if (c == '{') {
            ++pos_;
            t.type = Token::GroupStart;
            return t;
        }
        if (c == '}') {
            ++pos_;
            t.type = Token::GroupEnd;
            return t;
        }
        if (c == '\t') {
            ++pos_;
            t.type = Token::ControlSymbol;
            t.symbol = '\t';
            return t;
        }
        if (c == '\\') {
            // A backslash as the last byte is consumed and ends the input.
            if (pos_ + 1 >= n) {
                pos_ = n;
                break;
            }
            const char d = p[pos_ + 1];
            if (isLetter(d))
                return controlWord(pos_);
            if (d == '\'') {
                pos_ += 2;
                int digits = 0, value = 0;
                // \'4F gives the byte 79; with fewer than two hex digits the token is the symbol
                // '\'' instead.
                while (digits < 2 && pos_ < n && hexValue(p[pos_]) >= 0) {
                    value = value * 16 + hexValue(p[pos_]);
                    ++pos_;
                    ++digits;
                }
                if (digits < 2) {
                    t.type = Token::ControlSymbol;
                    t.symbol = '\'';
                    return t;
                }
                t.type = Token::HexByte;
                t.param = value;
                return t;
            }
            pos_ += 2;
            // An escaped \, { or } becomes a one-byte Text token viewing the character itself.
            if (d == '\\' || d == '{' || d == '}') {
                t.type = Token::Text;
                t.data = in_.sliced(pos_ - 1, 1);
                return t;
            }
            t.type = Token::ControlSymbol;
            // A backslash before CR or before LF both come back as '\n'.
            t.symbol = (d == '\r') ? '\n' : d;
            return t;
        }
        // A run of plain bytes, up to the next byte with a meaning.
        const qsizetype start = pos_;
        while (pos_ < n) {
            const char e = p[pos_];
            if (e == '\\' || e == '{' || e == '}' || e == '\r' || e == '\n' || e == '\t' || e == '\0')
                break;
            ++pos_;
        }
        t.type = Token::Text;
        t.data = in_.sliced(start, pos_ - start);
        return t;
    }
    Token end;
    end.offset = n;
    return end;
}

Token Tokenizer::controlWord(qsizetype start)
{
    const qsizetype n = in_.size();
    const char *p = in_.data();
    Token t;
    t.type = Token::ControlWord;
    t.offset = start;
    pos_ = start + 1;
    const qsizetype nameStart = pos_;
    while (pos_ < n && isLetter(p[pos_]))
        ++pos_;
    // A name longer than kMaxWordLength stays empty, but all its letters are still consumed.
    if (pos_ - nameStart <= kMaxWordLength)
        t.name = in_.sliced(nameStart, pos_ - nameStart);
    bool negative = false;
    // '-' starts a negative parameter only when a digit follows it.
    if (pos_ + 1 < n && p[pos_] == '-' && isDigit(p[pos_ + 1])) {
        negative = true;
        ++pos_;
    }
    long long value = 0;
    while (pos_ < n && isDigit(p[pos_])) {
        t.hasParam = true;
        // The value stops growing once it is past INT_MAX, so a long run of digits cannot
        // overflow; \fs99999999999 ends up as INT_MAX and its negative as INT_MIN.
        if (value <= INT_MAX)
            value = value * 10 + (p[pos_] - '0');
        ++pos_;
    }
    if (negative)
        value = -value;
    t.param = int(qBound<long long>((long long)INT_MIN, value, (long long)INT_MAX));
    // A single space ends the word and belongs to it, not to the text.
    if (pos_ < n && p[pos_] == ' ')
        ++pos_;

    if (t.name == "bin") {
        // The payload is raw bytes, whatever they look like.
        const qsizetype left = n - pos_;
        // A missing or non-positive parameter gives an empty payload; a payload longer than the
        // rest of the input is cut to fit, and the cut is recorded.
        qsizetype size = t.hasParam && t.param > 0 ? t.param : 0;
        if (size > left) {
            size = left;
            binaryTruncated_ = true;
        }
        t.type = Token::Binary;
        t.data = in_.sliced(pos_, size);
        pos_ += size;
    }
    return t;
}

} // namespace rtf
