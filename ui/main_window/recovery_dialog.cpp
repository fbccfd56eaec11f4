/*
 * Builds the start-up list of journal entries left behind, one row per entry in the given order,
 * and acts on the current row. 復元 emits restoreRequested, 破棄 asks confirmDiscard and then discards
 * the entry's journal from the folder, and 後で rejects the dialog. After a restore or discard, the
 * row and its entry are removed together, so row indexes keep matching entries_. When none remain,
 * the dialog accepts.
 */
#include "recovery_dialog.h"

#include "message_box.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

RecoveryDialog::RecoveryDialog(const QList<RecoveryJournal::Entry> &entries, const QString &folder,
                               QWidget *parent)
    : QDialog(parent), entries_(entries), folder_(folder)
{
    setObjectName(QStringLiteral("recoveryDialog"));
    setWindowTitle(QStringLiteral("保存されていない文書"));
    auto *text = new QLabel(QStringLiteral("前回ペタリオが正しく終了しなかったため、保存されていない文書が残っています。\n"
                                           "復元する文書を選んで「復元」を押してください。"),
                            this);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("recoveryList"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("ファイル"), QStringLiteral("時刻"), QStringLiteral("最初の行"),
                            QStringLiteral("大きさ")});
    const QLocale locale(QLocale::Japanese);
    for (const RecoveryJournal::Entry &e : entries_) {
        auto *row = new QTreeWidgetItem(list_);
        // An entry with no path was never saved; its tooltip says so instead of showing a path.
        row->setText(0, e.path.isEmpty() ? QStringLiteral("無題") : QFileInfo(e.path).fileName());
        row->setToolTip(0, e.path.isEmpty() ? QStringLiteral("名前を付けて保存されたことのない文書") : e.path);
        row->setText(1, locale.toString(e.savedAt.toLocalTime(), QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        row->setText(2, e.firstLine);
        row->setText(3, locale.formattedDataSize(e.size));
    }
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The first row is made current so the default 復元 button acts at once, without a click.
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));

    auto *buttons = new QDialogButtonBox(this);
    restore_ = buttons->addButton(QStringLiteral("復元"), QDialogButtonBox::AcceptRole);
    discard_ = buttons->addButton(QStringLiteral("破棄"), QDialogButtonBox::DestructiveRole);
    later_ = buttons->addButton(QStringLiteral("後で"), QDialogButtonBox::RejectRole);
    restore_->setDefault(true);
    connect(restore_, &QPushButton::clicked, this, [this] { takeChosen(true); });
    connect(discard_, &QPushButton::clicked, this, [this] { takeChosen(false); });
    connect(later_, &QPushButton::clicked, this, &QDialog::reject);

    // Cancel is the default button of the question, so pressing Enter keeps the page.
    confirmDiscard = [this](const RecoveryJournal::Entry &) {
        return QMessageBox::warning(this, caution,
                                    QStringLiteral("この文書を破棄します。元には戻せません。よろしいですか？"),
                                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Ok;
    };

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(640, 300);
}

void RecoveryDialog::takeChosen(bool restore)
{
    // With no current item the index is -1, so nothing happens.
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row < 0 || row >= entries_.size())
        return;
    const RecoveryJournal::Entry entry = entries_.at(row);
    if (restore) {
        Q_EMIT restoreRequested(entry);
    } else {
        // An empty confirmDiscard skips the question and discards at once.
        if (confirmDiscard && !confirmDiscard(entry))
            return;
        RecoveryJournal::discard(entry, folder_);
    }
    entries_.removeAt(row);
    delete list_->takeTopLevelItem(row);
    if (entries_.isEmpty())
        accept();
    else
        list_->setCurrentItem(list_->topLevelItem(qMin(row, int(entries_.size()) - 1)));
}
