/*
 * Lists the kept versions of one file, one row per version in the given order, with its keptAt
 * time, its size and its first non-empty line. The first line is found by loading each version
 * file in full into a throwaway QTextDocument while the dialog is built, so every file is read
 * once per opening. 開く, or a double-click, emits openRequested for the current row and accepts the
 * dialog; 閉じる rejects it.
 */
#include "versions_dialog.h"

#include "document_loader.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString firstLineOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QTextDocument doc;
    if (loadDocument(f.readAll(), file, &doc).kind == LoadOutcome::Failed)
        return {};
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // Blocks holding only embedded objects or only spaces are skipped, so the line shown is
        // real text; it is cut to 80 characters after trimming.
        const QString text = block.text().remove(QChar::ObjectReplacementCharacter).trimmed();
        if (!text.isEmpty())
            return text.left(80);
    }
    return {};
}

} // namespace

VersionsDialog::VersionsDialog(const QString &path, const QList<VersionStore::Version> &versions, QWidget *parent)
    : QDialog(parent), versions_(versions)
{
    setObjectName(QStringLiteral("versionsDialog"));
    setWindowTitle(QStringLiteral("以前の版 — %1").arg(QFileInfo(path).fileName()));
    auto *text = new QLabel(QStringLiteral("保存するたびに、書きかえる前の内容を残しています。\n"
                                           "開いた版は新しい文書として表示されます（元のファイルはそのままです）。"),
                            this);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("versionsList"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("時刻"), QStringLiteral("大きさ"), QStringLiteral("最初の行")});
    const QLocale locale(QLocale::Japanese);
    for (const VersionStore::Version &v : versions_) {
        auto *row = new QTreeWidgetItem(list_);
        row->setText(0, locale.toString(v.keptAt.toLocalTime(), QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        row->setText(1, locale.formattedDataSize(v.size));
        row->setText(2, firstLineOf(v.file));
    }
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));

    auto *buttons = new QDialogButtonBox(this);
    open_ = buttons->addButton(QStringLiteral("開く"), QDialogButtonBox::AcceptRole);
    QPushButton *close = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
    open_->setDefault(true);
    connect(open_, &QPushButton::clicked, this, [this] {
        const int row = list_->indexOfTopLevelItem(list_->currentItem());
        if (row < 0)
            return;
        Q_EMIT openRequested(versions_.at(row));
        accept();
    });
    // A double-click goes through the button, so both paths share the same row check.
    connect(list_, &QTreeWidget::itemDoubleClicked, open_, &QPushButton::click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(600, 320);
}
