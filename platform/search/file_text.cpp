#include "file_text.h"

#include "document_loader.h"
#include "rtf/rtf.h"
#include "rtf/tokenizer.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <vector>

namespace filetext {

namespace {

// Bigger files are no scrap files: not worth the memory they would take.
constexpr qint64 kMaxBytes = qint64(256) << 20;

} // namespace

QByteArray withoutPictures(const QByteArray &bytes)
{
    // Text stored as UTF-16 is left whole: the tokenizer reads bytes.
    if (!bytes.contains("\\pict") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")
        || !rtf::looksLikeRtf(bytes))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size());
    rtf::Tokenizer tokens(bytes);
    qint64 copied = 0;     // bytes before this are in out, or dropped
    qint64 groupStart = -1;
    int depth = 0;
    int pictureDepth = -1; // depth of the picture's group while inside it
    bool atGroupStart = false;
    for (rtf::Token t = tokens.next(); t.type != rtf::Token::End; t = tokens.next()) {
        const bool first = atGroupStart;
        atGroupStart = false;
        if (t.type == rtf::Token::GroupStart) {
            ++depth;
            groupStart = t.offset;
            atGroupStart = true;
        } else if (t.type == rtf::Token::GroupEnd) {
            if (depth == pictureDepth) {
                copied = t.offset + 1;
                pictureDepth = -1;
            }
            --depth;
        } else if (first && pictureDepth < 0 && t.type == rtf::Token::ControlWord && t.name == "pict") {
            out.append(bytes.constData() + copied, groupStart - copied);
            pictureDepth = depth;
        }
    }
    // A picture cut short at the end of the file goes with the rest of it.
    if (pictureDepth < 0)
        out.append(bytes.constData() + copied, bytes.size() - copied);
    return out;
}

bool read(const QString &path, QTextDocument *doc, QString *text)
{
    const QFileInfo info(path);
    // Only regular files: a pipe named like a scrap file would never end.
    if (!info.isFile() || info.size() > kMaxBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = withoutPictures(file.readAll());
    if (file.error() != QFileDevice::NoError)
        return false;
    const LoadOutcome outcome = loadDocument(bytes, path, doc);
    if (outcome.kind == LoadOutcome::Failed)
        return false;
    *text = doc->toPlainText();
    text->remove(QChar::ObjectReplacementCharacter);
    return true;
}

} // namespace filetext
