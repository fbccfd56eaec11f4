#pragma once

#include <QString>
#include <QStringList>

// The title of the program's warnings and questions, wherever they come from.
inline const QString caution = QStringLiteral("Caution");

// Modal message boxes, styled by the program's numbers: a button set plus an
// icon, added up (49 = warning with OK and Cancel).
class MessageBox
{
public:
    enum Style {
        OkOnly = 0,
        OkCancel = 1,
        Warning = 48,
        Information = 64,
    };
    enum Answer { Ok = 1, Cancel = 2 };

    virtual ~MessageBox() = default;
    virtual int show(const QString &text, const QString &title, int style) = 0;

    // A question with buttons of its own, the first the default and the
    // last the one Esc answers: the index of the answer.
    virtual int choose(const QString &text, const QString &title, const QStringList &buttons) = 0;
};
