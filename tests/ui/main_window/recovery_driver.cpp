// The program's main window in a process of its own, for the recovery
// test to kill and start again:
//   recovery_driver type TEXT [FILE]  opens FILE (if given), types TEXT,
//                                     waits until the window has kept a
//                                     copy of the page, then runs on
//   recovery_driver recover           answers the recovery offer with 復元
//                                     for its first page, saves it if it
//                                     has a file, and prints the outcome
#include "main_window_fakes.h"
#include "recovery_dialog.h"
#include "recovery_journal.h"
#include "rich_text_box.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    FakedMainWindow form;
    form->show();

    if (args.value(0) == QLatin1String("type")) {
        if (args.size() > 2) {
            form.dialogs.openAnswers << args.at(2);
            form->commands().open();
        }
        form->editor()->setFocus();
        QTest::keyClicks(form->editor(), args.value(1));
        say(QStringLiteral("typed"));
        // The copy is kept a pause after the typing; its note, written
        // last, says it is whole on disk, where a kill -9 leaves it.
        const QString note = RecoveryJournal::defaultFolder() + u'/' + form->journal().id() + QStringLiteral(".json");
        if (!QTest::qWaitFor([&] { return QFile::exists(note); }, 15000)) {
            say(QStringLiteral("no copy kept"));
            return 1;
        }
        say(QStringLiteral("waited"));
        return app.exec();
    }

    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<RecoveryDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            say(QStringLiteral("no offer"));
            return;
        }
        QTreeWidget *list = dialog->list();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            say(QStringLiteral("offered: %1\t%2").arg(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(2)));
        list->setCurrentItem(list->topLevelItem(0));
        dialog->restoreButton()->click();
        if (dialog->isVisible())
            dialog->laterButton()->click();
    });
    form->offerRecovery();
    say(QStringLiteral("text: ") + form->editor()->toPlainText());
    say(QStringLiteral("ofile: ") + form->document().ofile);
    say(QStringLiteral("text_change: %1").arg(form->document().text_change));
    say(QStringLiteral("modified: %1").arg(form->editor()->isModified()));
    if (!form->document().ofile.isEmpty()) {
        form->commands().save();
        say(QStringLiteral("asked: %1").arg(form.messages.shown.size()));
    }
    return 0;
}
