/*
 * Declares the Qt MessageBox, whose boxes open modal over the given parent widget.
 */
#pragma once

#include "message_box.h"

class QWidget;

class QtMessageBox : public MessageBox
{
public:
    explicit QtMessageBox(QWidget *parent) : parent_(parent) {}
    int show(const QString &text, const QString &title, int style) override;

private:
    QWidget *parent_;
};
