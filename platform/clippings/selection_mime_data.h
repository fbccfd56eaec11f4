#pragma once

#include "pictures.h"

#include <QHash>
#include <QMimeData>
#include <QTextDocumentFragment>

#include <optional>

class QTextDocument;

namespace clippings::detail {

// The editor's own selection, as copied or dragged inside this program: the
// fragment as it is, with the original bytes of its pictures. Other
// programs get HTML with the pictures inside, RTF and plain text, each made
// only when asked for, so that a large picture is only encoded if another
// program wants it.
class SelectionData : public QMimeData
{
public:
    SelectionData(const QTextDocument &doc, const QTextDocumentFragment &fragment);

    QTextDocumentFragment fragment() const { return fragment_; }
    std::optional<Picture> pictureNamed(const QString &name) const;

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType) const override;

private:
    QString htmlWithPictures() const;
    QByteArray rtfWithPictures() const;

    QTextDocumentFragment fragment_;
    QHash<QString, Picture> pictures_;
};

} // namespace clippings::detail
