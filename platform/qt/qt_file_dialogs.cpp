/*
 * Puts the program's open and save questions to Qt file dialogs. Both list the caller's filter,
 * converted by qtFilter, ahead of the fixed extra kinds from withOtherKinds. Both start in the
 * folder startIn picks, and on a choice usedFolderOf stores the chosen file's folder in QSettings,
 * so the next dialog of either kind starts there.
 */
#include "qt_file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

QString QtFileDialogs::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are read two at a time and a trailing lone part, such as the empty one after a final
    // "|", is dropped. Example: "Scrap|*.ssf;*.ss|" splits into three parts and gives "Scrap
    // (*.ssf *.ss)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &text = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (text.isEmpty() && patterns.isEmpty())
            continue;
        // The dialog takes its patterns from the parentheses of the text.
        if (text.contains(QLatin1Char('(') + patterns + QLatin1Char(')')))
            entries << text;
        else
            entries << QStringLiteral("%1 (%2)").arg(text, patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

QString QtFileDialogs::withOtherKinds(const QString &filter)
{
    return qtFilter(filter) + QStringLiteral(";;リッチテキスト (*.rtf);;テキスト (*.txt);;HTML (*.htm *.html)"
                                             ";;すべてのファイル (*)");
}

QString QtFileDialogs::startIn() const
{
    const QString last = QSettings().value(QStringLiteral("lastDialogFolder")).toString();
    // A remembered folder that no longer exists is skipped. With no callback either, the empty
    // result leaves the dialog in its own default folder.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return startFolder_ ? startFolder_() : QString();
}

void QtFileDialogs::usedFolderOf(const QString &path) const
{
    // A cancelled dialog gives an empty path, which keeps the remembered folder as it was.
    if (!path.isEmpty())
        QSettings().setValue(QStringLiteral("lastDialogFolder"), QFileInfo(path).absolutePath());
}

QString QtFileDialogs::showOpen(const QString &filter)
{
    const QString path = QFileDialog::getOpenFileName(parent_, QString(), startIn(), withOtherKinds(filter));
    usedFolderOf(path);
    return path;
}

QString QtFileDialogs::showSave(const QString &filter)
{
    // The program asks its own overwrite question. A name typed without an
    // extension gets the scrap files' own, or the file list would hide it.
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(withOtherKinds(filter));
    dialog.setDefaultSuffix(defaultSuffix);
    if (const QString folder = startIn(); !folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    usedFolderOf(dialog.selectedFiles().first());
    return dialog.selectedFiles().first();
}
