/*
 * Shows a modal list of paste modes built from a fixed table. Each row keeps its PasteMode as an
 * int under Qt::UserRole, so mode and setMode map rows to modes by that value, not by row
 * position. The first row is current at the start. setMode can preselect another row, and mode
 * reads the current row back after exec.
 */
#include "paste_special_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

struct Choice
{
    PasteMode mode;
    QString name;
    QString tip;
};

const QList<Choice> &choices()
{
    // Built on the first call and shared afterwards; its order is the row order of the list.
    static const QList<Choice> list = {
        {PasteMode::AsIs, u"そのまま"_s, u"書式も絵もリンクも、コピーしたとおりに貼り付けます (Ctrl+V)"_s},
        {PasteMode::StructureOnly, u"構造のみ"_s,
         u"見出し・段落・箇条書き・表・リンク・太字・斜体・画像を残し、"
         u"フォント・大きさ・色・背景・幅・配置は外します"_s},
        {PasteMode::TextOnly, u"テキストのみ"_s, u"文字だけを、カーソル位置の書式で貼り付けます (Ctrl+Shift+V)"_s},
    };
    return list;
}

} // namespace

PasteSpecialDialog::PasteSpecialDialog(QWidget *parent)
    : QDialog(parent), modes_(new QListWidget(this))
{
    setObjectName(u"paste_special"_s);
    setWindowTitle(u"形式を選択して貼り付け"_s);
    auto *label = new QLabel(u"貼り付ける形式(&F):"_s, this);
    label->setBuddy(modes_);
    modes_->setObjectName(u"paste_modes"_s);
    for (const Choice &choice : choices()) {
        auto *item = new QListWidgetItem(choice.name, modes_);
        item->setToolTip(choice.tip);
        // Stored as an int; mode casts it back to PasteMode.
        item->setData(Qt::UserRole, int(choice.mode));
    }
    modes_->setCurrentRow(0);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Activating a row, by double-click or Enter, accepts the dialog with that row current.
    connect(modes_, &QListWidget::itemActivated, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(modes_);
    layout->addWidget(buttons);
    modes_->setFocus();
}

PasteMode PasteSpecialDialog::mode() const
{
    const QListWidgetItem *item = modes_->currentItem();
    // With no current row, the answer is AsIs.
    return item ? PasteMode(item->data(Qt::UserRole).toInt()) : PasteMode::AsIs;
}

void PasteSpecialDialog::setMode(PasteMode mode)
{
    for (int row = 0; row < modes_->count(); ++row) {
        // A mode that no row carries leaves the current row as it was.
        if (modes_->item(row)->data(Qt::UserRole).toInt() == int(mode))
            modes_->setCurrentRow(row);
    }
}
