// A first, small RTF reader and writer: paragraphs of text in any language,
// bold, italic and underline. The full engine replaces it.
#include "rtf.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace rtf {

bool looksLikeRtf(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    while (!bytes.isEmpty() && (bytes.front() == ' ' || bytes.front() == '\r'
                                || bytes.front() == '\n' || bytes.front() == '\t'))
        bytes = bytes.sliced(1);
    return bytes.startsWith("{\\rtf");
}

namespace {

struct State
{
    bool skip = false;
    int uc = 1;
    QTextCharFormat format;
};

} // namespace

ReadResult read(QByteArrayView bytes, QTextDocument *doc)
{
    if (!looksLikeRtf(bytes))
        return {ReadResult::NotRtf, QStringLiteral("RTF ファイルではありません"), 0};
    doc->clear();
    QTextCursor cursor(doc);
    QList<State> stack{State{}};
    QByteArray pending;  // raw bytes of the current run, decoded late
    QString codec = QStringLiteral("windows-1252");
    int skipChars = 0;
    int depth = 0;
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        QStringDecoder dec(codec.toLatin1().constData());
        cursor.insertText(dec.isValid() ? dec.decode(pending) : QString::fromLatin1(pending),
                          stack.last().format);
        pending.clear();
    };
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = bytes[i];
        if (c == '{') {
            flush();
            if (++depth > 4096)
                return {ReadResult::Damaged, QStringLiteral("入れ子が深すぎます"), i};
            stack.append(stack.last());
            skipChars = 0;
            ++i;
        } else if (c == '}') {
            flush();
            --depth;
            if (stack.size() > 1)
                stack.removeLast();
            skipChars = 0;
            ++i;
            if (depth == 0)
                return {};
        } else if (c == '\\') {
            ++i;
            if (i >= n)
                break;
            const char d = bytes[i];
            if (d == '\'' && i + 2 < n) {
                bool ok = false;
                const int v = QByteArray(bytes.data() + i + 1, 2).toInt(&ok, 16);
                i += 3;
                if (skipChars > 0) { --skipChars; continue; }
                if (ok && !stack.last().skip)
                    pending.append(char(v));
                continue;
            }
            if (!std::isalpha(uchar(d))) {
                ++i;
                if (d == '*') { stack.last().skip = true; continue; }
                if (stack.last().skip) continue;
                if (d == '\\' || d == '{' || d == '}') pending.append(d);
                else if (d == '~') { flush(); cursor.insertText(QString(QChar(0xA0))); }
                continue;
            }
            qsizetype s = i;
            while (i < n && std::isalpha(uchar(bytes[i])) && i - s < 32) ++i;
            const QByteArray word(bytes.data() + s, i - s);
            bool hasParam = false;
            long long param = 0;
            bool neg = false;
            if (i < n && bytes[i] == '-') { neg = true; ++i; }
            while (i < n && std::isdigit(uchar(bytes[i]))) {
                hasParam = true;
                param = qMin(param * 10 + (bytes[i] - '0'), 0x7fffffffLL);
                ++i;
            }
            if (neg) param = -param;
            if (i < n && bytes[i] == ' ') ++i;
            State &st = stack.last();
            if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info"
                || word == "pict" || word == "header" || word == "footer") {
                st.skip = true;
            } else if (word == "ansicpg" && hasParam) {
                codec = param == 932 ? QStringLiteral("cp932")
                                     : QStringLiteral("windows-%1").arg(param);
            } else if (st.skip) {
                continue;
            } else if (word == "par") {
                flush(); cursor.insertBlock();
            } else if (word == "line") {
                flush(); cursor.insertText(QString(QChar::LineSeparator));
            } else if (word == "tab") {
                flush(); cursor.insertText(QStringLiteral("\t"));
            } else if (word == "uc") {
                st.uc = int(param);
            } else if (word == "u") {
                flush();
                cursor.insertText(QString(QChar(ushort(param))), st.format);
                skipChars = st.uc;
                continue;
            } else if (word == "b") {
                flush(); st.format.setFontWeight(hasParam && !param ? QFont::Normal : QFont::Bold);
            } else if (word == "i") {
                flush(); st.format.setFontItalic(!hasParam || param);
            } else if (word == "ul") {
                flush(); st.format.setFontUnderline(!hasParam || param);
            } else if (word == "ulnone") {
                flush(); st.format.setFontUnderline(false);
            } else if (word == "plain") {
                flush(); st.format = QTextCharFormat();
            }
            skipChars = 0;
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else {
            if (skipChars > 0) --skipChars;
            else if (!stack.last().skip) pending.append(c);
            ++i;
        }
    }
    flush();
    return {ReadResult::Damaged, QStringLiteral("ファイルが途中で切れています"), n};
}

namespace {

void writeText(QByteArray &out, const QString &text)
{
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar ch = text[k];
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u >= 0x20 || u > 0x7f) {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
}

} // namespace

QByteArray write(const QTextDocument &doc)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1"
                     "{\\fonttbl{\\f0\\fnil\\fcharset128 MS PGothic;}}\n";
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block != doc.begin())
            out += "\\par\n";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat fmt = f.charFormat();
            out += "{\\plain";
            if (fmt.fontWeight() >= QFont::Bold) out += "\\b";
            if (fmt.fontItalic()) out += "\\i";
            if (fmt.fontUnderline()) out += "\\ul";
            out += ' ';
            writeText(out, f.text());
            out += '}';
        }
    }
    out += "}\n";
    return out;
}

} // namespace rtf
