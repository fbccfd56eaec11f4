// A mutator that knows RTF: it cuts an input into tokens (groups, control
// words with their parameters, text, \'xx, \binN with its bytes) and
// changes it a token or a group at a time, so that most of what it makes is
// RTF the reader goes deep into rather than bytes it turns away early.
// Groups stay balanced; byte-level changes (and with them stray braces and
// files cut short) come from libFuzzer's own mutations, which it calls for
// a share of the inputs.
#include "rtf/control_words.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

struct Token
{
    enum Type { Open, Close, Word, Text } type = Text;
    QByteArray bytes;  // the token as written (a word without its delimiter)
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Tokens of an input. Braces that close nothing are dropped and groups left
// open are closed, so that what comes back is balanced.
std::vector<Token> tokenize(const uint8_t *data, size_t size)
{
    std::vector<Token> out;
    int depth = 0;
    size_t i = 0;
    auto text = [&out](const char *p, size_t n) {
        if (!out.empty() && out.back().type == Token::Text)
            out.back().bytes.append(p, qsizetype(n));
        else
            out.push_back(Token{Token::Text, QByteArray(p, qsizetype(n))});
    };
    const char *s = reinterpret_cast<const char *>(data);
    while (i < size) {
        const char c = s[i];
        if (c == '{') {
            out.push_back(Token{Token::Open, "{"});
            ++depth;
            ++i;
        } else if (c == '}') {
            if (depth > 0) {
                out.push_back(Token{Token::Close, "}"});
                --depth;
            }
            ++i;
        } else if (c == '\\' && i + 1 < size && isLetter(s[i + 1])) {
            size_t j = i + 1;
            while (j < size && isLetter(s[j]))
                ++j;
            if (j < size && s[j] == '-')
                ++j;
            while (j < size && isDigit(s[j]))
                ++j;
            Token t{Token::Word, QByteArray(s + i, qsizetype(j - i))};
            if (j < size && s[j] == ' ')
                ++j;
            // \binN takes its bytes with it.
            if (t.bytes.startsWith("\\bin") && t.bytes.size() > 4) {
                const qsizetype n = qBound<qsizetype>(0, t.bytes.mid(4).toLongLong(), qsizetype(size - j));
                t.bytes += ' ';
                t.bytes.append(s + j, n);
                j += size_t(n);
            }
            out.push_back(t);
            i = j;
        } else if (c == '\\' && i + 1 < size) {
            const size_t n = (s[i + 1] == '\'' && i + 3 < size) ? 4 : 2;
            out.push_back(Token{Token::Text, QByteArray(s + i, qsizetype(n))});
            i += n;
        } else {
            size_t j = i;
            while (j < size && s[j] != '{' && s[j] != '}' && s[j] != '\\')
                ++j;
            if (j == i)
                ++j;
            text(s + i, j - i);
            i = j;
        }
    }
    while (depth-- > 0)
        out.push_back(Token{Token::Close, "}"});
    return out;
}

QByteArray serialize(const std::vector<Token> &tokens)
{
    QByteArray out;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token &t = tokens[k];
        out += t.bytes;
        // A word needs its space before text that would run on into it.
        if (t.type == Token::Word && k + 1 < tokens.size() && tokens[k + 1].type == Token::Text
            && !tokens[k + 1].bytes.isEmpty()) {
            const char next = tokens[k + 1].bytes.front();
            if (isLetter(next) || isDigit(next) || next == ' ' || next == '-')
                out += ' ';
        }
    }
    return out;
}

// The end of the group that opens at tokens[open] (the index of its '}').
size_t groupEnd(const std::vector<Token> &tokens, size_t open)
{
    int depth = 0;
    for (size_t k = open; k < tokens.size(); ++k) {
        if (tokens[k].type == Token::Open)
            ++depth;
        else if (tokens[k].type == Token::Close && --depth == 0)
            return k;
    }
    return tokens.size() - 1;
}

const QList<QByteArray> &words()
{
    static const QList<QByteArray> names = rtf::controlWordNames();
    return names;
}

// Parameters at the edges of what a reader might keep in an int, a short,
// a count or a size.
int interesting(std::minstd_rand &rng)
{
    static const int values[] = {0, 1, 2, -1, 3, 8, 9, 23, 255, 256, 1000, 32767, -32768, 65535, 65536,
                                 1000000000, 2147483647, -2147483647 - 1, 128, 932, 65001, 100000};
    if (rng() % 4 == 0)
        return int(rng() % 4000) - 100;
    return values[rng() % (sizeof values / sizeof *values)];
}

Token randomWord(std::minstd_rand &rng)
{
    QByteArray w = "\\" + words().at(qsizetype(rng() % words().size()));
    if (rng() % 3)
        w += QByteArray::number(interesting(rng));
    return Token{Token::Word, w};
}

Token randomText(std::minstd_rand &rng)
{
    static const char *const pieces[] = {
        "x", " ", "abc", "\\'82\\'a0", "\\'93", "\\'fa", "\\'81\\'9c", "\\u12354?", "\\u-10174?\\u-8265?",
        "\\u-4?", "\\u0 ", "\\'00", "\\'0a", ";", "\\tab", "\\~", "\\-", "\\{", "\\}", "\\\\", "\"", "HYPERLINK \"http://a/\\'93\\'fa\" ",
        "\\'01\\'00.", "89504e47", "\\bin3 abc", "\\'",
    };
    const char *p = pieces[rng() % (sizeof pieces / sizeof *pieces)];
    return Token{QByteArray(p).startsWith("\\bin") ? Token::Word : Token::Text, p};
}

size_t mutate(std::vector<Token> &tokens, std::minstd_rand &rng, uint8_t *scratch, size_t maxSize)
{
    const size_t n = tokens.size();
    auto any = [&]() { return n ? size_t(rng() % n) : 0; };
    auto anyGroup = [&]() -> long {
        std::vector<size_t> opens;
        for (size_t k = 0; k < n; ++k)
            if (tokens[k].type == Token::Open)
                opens.push_back(k);
        return opens.empty() ? -1 : long(opens[rng() % opens.size()]);
    };
    // Somewhere inside the document's own group, where the reader looks.
    auto inside = [&]() { return n > 2 ? 1 + size_t(rng() % (n - 1)) : n; };

    switch (rng() % 10) {
    case 0: case 1:  // a word the reader knows
        tokens.insert(tokens.begin() + long(inside()), randomWord(rng));
        break;
    case 2: {  // another parameter
        std::vector<size_t> ws;
        for (size_t k = 0; k < n; ++k)
            if (tokens[k].type == Token::Word && !tokens[k].bytes.startsWith("\\bin"))
                ws.push_back(k);
        if (ws.empty())
            return 0;
        QByteArray &w = tokens[ws[rng() % ws.size()]].bytes;
        qsizetype letters = 1;
        while (letters < w.size() && isLetter(w[letters]))
            ++letters;
        w = w.left(letters) + (rng() % 5 ? QByteArray::number(interesting(rng)) : QByteArray());
        break;
    }
    case 3: {  // a token or a whole group less
        const size_t k = any();
        if (k == 0 || k >= n)
            return 0;
        if (tokens[k].type == Token::Open)
            tokens.erase(tokens.begin() + long(k), tokens.begin() + long(groupEnd(tokens, k)) + 1);
        else if (tokens[k].type != Token::Close)
            tokens.erase(tokens.begin() + long(k));
        else
            return 0;
        break;
    }
    case 4: {  // a group twice, here or elsewhere
        const long open = anyGroup();
        if (open <= 0)
            return 0;
        const size_t end = groupEnd(tokens, size_t(open));
        const std::vector<Token> copy(tokens.begin() + open, tokens.begin() + long(end) + 1);
        const size_t at = rng() % 2 ? end + 1 : inside();
        tokens.insert(tokens.begin() + long(qMin(at, tokens.size())), copy.begin(), copy.end());
        break;
    }
    case 5: {  // tokens wrapped in a group of their own, maybe a destination
        if (n < 3)
            return 0;
        size_t a = inside(), b = inside();
        if (a > b)
            std::swap(a, b);
        int depth = 0;  // only a balanced stretch
        for (size_t k = a; k < b; ++k)
            depth += tokens[k].type == Token::Open ? 1 : tokens[k].type == Token::Close ? -1 : 0;
        if (depth != 0 || a >= tokens.size())
            return 0;
        tokens.insert(tokens.begin() + long(b), Token{Token::Close, "}"});
        std::vector<Token> head{Token{Token::Open, "{"}};
        if (rng() % 2) {
            head.push_back(Token{Token::Text, "\\*"});
            head.push_back(randomWord(rng));
        }
        tokens.insert(tokens.begin() + long(a), head.begin(), head.end());
        break;
    }
    case 6: case 7:  // text the reader has to decode
        tokens.insert(tokens.begin() + long(inside()), randomText(rng));
        break;
    case 8: {  // two groups change places
        const long g1 = anyGroup(), g2 = anyGroup();
        if (g1 <= 0 || g2 <= 0 || g1 == g2)
            return 0;
        size_t a = size_t(qMin(g1, g2)), b = size_t(qMax(g1, g2));
        const size_t ea = groupEnd(tokens, a), eb = groupEnd(tokens, b);
        if (ea >= b)
            return 0;  // one inside the other
        std::vector<Token> out(tokens.begin(), tokens.begin() + long(a));
        out.insert(out.end(), tokens.begin() + long(b), tokens.begin() + long(eb) + 1);
        out.insert(out.end(), tokens.begin() + long(ea) + 1, tokens.begin() + long(b));
        out.insert(out.end(), tokens.begin() + long(a), tokens.begin() + long(ea) + 1);
        out.insert(out.end(), tokens.begin() + long(eb) + 1, tokens.end());
        tokens.swap(out);
        break;
    }
    default: {  // libFuzzer's byte changes, inside one text token
        std::vector<size_t> ts;
        for (size_t k = 0; k < n; ++k)
            if (tokens[k].type == Token::Text && tokens[k].bytes.size() < qsizetype(maxSize))
                ts.push_back(k);
        if (ts.empty())
            return 0;
        QByteArray &t = tokens[ts[rng() % ts.size()]].bytes;
        const size_t room = qMin<size_t>(maxSize, size_t(t.size()) * 2 + 8);
        memcpy(scratch, t.constData(), size_t(t.size()));
        const size_t size = LLVMFuzzerMutate(scratch, size_t(t.size()), room);
        t = QByteArray(reinterpret_cast<const char *>(scratch), qsizetype(size));
        break;
    }
    }
    return 1;
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    std::minstd_rand rng(seed);
    // A share of plain byte changes: stray braces, cut files, broken escapes.
    if (rng() % 5 == 0 || size == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::vector<Token> tokens = tokenize(data, size);
    std::vector<uint8_t> scratch(maxSize);
    const int rounds = 1 + int(rng() % 3);
    bool changed = false;
    for (int r = 0; r < rounds; ++r)
        changed = mutate(tokens, rng, scratch.data(), maxSize) || changed;
    const QByteArray out = serialize(tokens);
    if (!changed || size_t(out.size()) > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    memcpy(data, out.constData(), size_t(out.size()));
    return size_t(out.size());
}

// Crossing two inputs: a group of the second put into the first.
extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t *data1, size_t size1, const uint8_t *data2, size_t size2,
                                            uint8_t *out, size_t maxOutSize, unsigned int seed)
{
    std::minstd_rand rng(seed);
    std::vector<Token> a = tokenize(data1, size1);
    const std::vector<Token> b = tokenize(data2, size2);
    std::vector<size_t> opens;
    for (size_t k = 1; k < b.size(); ++k)
        if (b[k].type == Token::Open)
            opens.push_back(k);
    if (opens.empty() || a.size() < 2)
        return 0;
    const size_t open = opens[rng() % opens.size()];
    const size_t end = groupEnd(b, open);
    const size_t at = 1 + rng() % (a.size() - 1);
    a.insert(a.begin() + long(at), b.begin() + long(open), b.begin() + long(end) + 1);
    const QByteArray bytes = serialize(a);
    if (size_t(bytes.size()) > maxOutSize)
        return 0;
    memcpy(out, bytes.constData(), size_t(bytes.size()));
    return size_t(bytes.size());
}
