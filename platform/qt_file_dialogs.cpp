#include "qt_file_dialogs.h"

#include <QFileDialog>

QString QtFileDialogs::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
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

QString QtFileDialogs::showOpen(const QString &filter)
{
    return QFileDialog::getOpenFileName(parent_, QString(), QString(), qtFilter(filter));
}

QString QtFileDialogs::showSave(const QString &filter)
{
    // The program asks its own overwrite question. A name typed without an
    // extension gets the scrap files' own, or the file list would hide it.
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(qtFilter(filter));
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
