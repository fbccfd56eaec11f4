#include "document_loader.h"

#include "rtf/rtf.h"
#include "text_decoding.h"

#include <QTextDocument>

#include <new>

namespace {

bool startsWith(const QByteArray &bytes, const char *prefix, qsizetype size)
{
    return bytes.size() >= size && memcmp(bytes.constData(), prefix, size_t(size)) == 0;
}

// UTF-16 and UTF-32 text is full of NUL bytes.
bool hasWideBom(const QByteArray &bytes)
{
    return startsWith(bytes, "\xFF\xFE", 2) || startsWith(bytes, "\xFE\xFF", 2)
        || startsWith(bytes, "\x00\x00\xFE\xFF", 4);
}

bool looksLikeHtml(const QString &text, const QString &path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".htm")) || lower.endsWith(QLatin1String(".html")))
        return true;
    const QString head = text.left(1024).trimmed().toLower();
    return head.startsWith(QLatin1String("<!doctype html")) || head.startsWith(QLatin1String("<html"))
        || head.contains(QLatin1String("<body"));
}

} // namespace

bool looksBinary(const QByteArray &bytes)
{
    if (hasWideBom(bytes))
        return false;
    // Signatures of files that are commonly given a text extension by mistake.
    static const struct { const char *magic; qsizetype size; } signatures[] = {
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8},  // compound file (.doc, .xls)
        {"PK\x03\x04", 4},                        // zip (.docx, .odt)
        {"\x89PNG", 4}, {"\xFF\xD8\xFF", 3}, {"GIF8", 4}, {"%PDF", 4},
    };
    for (const auto &s : signatures)
        if (startsWith(bytes, s.magic, s.size))
            return true;
    // Text has no NUL bytes and few control characters.
    const qsizetype n = qMin<qsizetype>(bytes.size(), 8192);
    qsizetype controls = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = uchar(bytes[i]);
        if (c == 0)
            return true;
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != 0x1b)
            ++controls;
    }
    return controls * 20 > n;
}

namespace {

// NUL is no character of a document, and the object character stands for a
// picture: text that has them (UTF-16 read as text) leaves them out, as the
// RTF reader does.
QString storable(QString text)
{
    text.remove(QChar(u'\0'));
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

LoadOutcome load(const QByteArray &bytes, const QString &path, QTextDocument *doc)
{
    if (rtf::looksLikeRtf(bytes)) {
        const rtf::ReadResult r = rtf::read(bytes, doc);
        if (!r.readWhole())
            return {LoadOutcome::Failed, r.error};
        // Saving over a damaged file, or one whose headers, footers,
        // footnotes or comments the document doesn't hold, would lose
        // parts of it: such a file is shown like an import, and saved only
        // under a name the user chooses.
        if (r.status == rtf::ReadResult::Recovered)
            return {LoadOutcome::Imported,
                    QStringLiteral("このファイルは壊れているところがあります。読めたところまで表示しています。"
                                   "元のファイルを上書きしないよう、新しい文書として開きました。"),
                    true};
        return {r.leftOut ? LoadOutcome::Imported : LoadOutcome::Rtf, {}};
    }
    if (looksBinary(bytes))
        return {LoadOutcome::Failed,
                QStringLiteral("このファイルはテキストでもリッチ・テキストでもありません")};
    const QString text = decodeText(bytes);
    if (looksLikeHtml(text, path))
        doc->setHtml(storable(decodeHtml(bytes)));
    else
        doc->setPlainText(storable(text));
    return {LoadOutcome::Imported, {}};
}

} // namespace

LoadOutcome loadDocument(const QByteArray &bytes, const QString &path, QTextDocument *doc)
{
    // A file too big for the memory there is (or any other exception on the
    // way) is a load that failed, never a crash.
    try {
        return load(bytes, path, doc);
    } catch (const std::bad_alloc &) {
        return {LoadOutcome::Failed, QStringLiteral("メモリが足りないため、このファイルを読めませんでした")};
    } catch (...) {
        return {LoadOutcome::Failed, QStringLiteral("このファイルを読む途中でエラーが起きました")};
    }
}
