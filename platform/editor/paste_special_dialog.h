#pragma once

#include "clippings.h"

#include <QDialog>

class QListWidget;

// 形式を選択して貼り付け: asks what of the clipboard's content a paste keeps.
class PasteSpecialDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PasteSpecialDialog(QWidget *parent = nullptr);

    PasteMode mode() const;
    void setMode(PasteMode mode);

private:
    QListWidget *modes_;
};
