/*
 * Declares the Qt MessageBox, whose boxes open modal over the parent widget given at construction.
 */
#pragma once

#include "message_box.h"

class QWidget;

class QtMessageBox : public MessageBox
{
public:
    explicit QtMessageBox(QWidget *parent) : parent_(parent) {}
    int show(const QString &text, const QString &title, int style) override;
    int choose(const QString &text, const QString &title, const QStringList &buttons) override;

private:
    QWidget *parent_;
};
