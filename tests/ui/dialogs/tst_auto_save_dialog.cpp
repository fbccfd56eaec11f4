/*
 * Opens the auto-save dialog through showForm() and drives its spinner, check box and close button
 * as a user would. The spinner holds minutes from 3 to 10, shown again in a value label. Only when
 * the dialog closes is the value applied to the program-wide AutoSaveSettings, as a limit in
 * seconds (7 minutes gives 420), and applied is emitted once. init() sets the program limit to
 * 123, which no minutes times 60 can give, so an applied value always differs from an untouched
 * one. It also clears QSettings so no stored choice passes between tests. The remember tests load
 * a fresh AutoSaveSettings from QSettings, as the next run of the program would.
 */
#include "auto_save_settings.h"
#include "auto_save_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWindow>

namespace {

// Clicks one of the spinner's arrows where the style draws it.
void clickArrow(QSpinBox *spin, QStyle::SubControl arrow)
{
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = spin->buttonSymbols();
    // Both steps are marked as enabled, so the style gives both arrows a place even at 3 or 10,
    // and the test can click past either end.
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    option.frame = spin->hasFrame();
    const QRect r = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, spin);
    // A spinner only 16 wide may leave a style no room for an arrow; the test then fails here
    // instead of clicking nothing.
    QVERIFY2(!r.isEmpty(), "the spinner has no room for its arrows");
    // The click lands at the centre of the arrow's rectangle, in the spinner's own coordinates.
    QTest::mouseClick(spin, Qt::LeftButton, {}, r.center());
}

void waitGone(QPointer<AutoSaveDialog> &form)
{
    // The dialog is deleted some time after it closes, so the QPointer is polled until it becomes
    // null.
    QTRY_VERIFY(form.isNull());
}

} // namespace

using namespace Qt::StringLiterals;

class TestAutoSaveDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        AutoSaveSettings::program() = {123, false};
        QSettings().clear();
    }

    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            delete w;
    }

    void opensAsDesigned()
    {
        AutoSaveDialog *form = AutoSaveDialog::showForm();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QCOMPARE(form->windowTitle(), QStringLiteral("オート・セーバー設定"));
        QCOMPARE(form->size(), QSize(197, 121 + 24));  // the design, and the check box's row
        // Equal minimum and maximum sizes make the window fixed, so the user cannot resize it.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!form->parentWidget());
        // The program's icon, drawn at the sizes a desktop asks for.
        for (int side : {16, 32, 48})
            QCOMPARE(form->windowIcon().pixmap(side).size(), QSize(side, side));

        QSpinBox *spin = form->upDown();
        QCOMPARE(spin->minimum(), 3);
        QCOMPARE(spin->maximum(), 10);
        QCOMPARE(spin->value(), 5);
        QCOMPARE(form->valueLabel()->text(), QStringLiteral("5"));
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("オート・セーバー稼動頻度"));
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("Label2"))->text(),
                 QStringLiteral("分おき"));
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("Label3"))->text(),
                 QStringLiteral("３～１０分の間で設定できます"));
        QCOMPARE(form->closeButton()->text(), QStringLiteral("閉じる"));
        QCheckBox *remember = form->rememberBox();
        QCOMPARE(remember->text(), QStringLiteral("次回の起動時も使う"));
        QVERIFY(!remember->isChecked());
        QVERIFY2(remember->sizeHint().width() <= remember->width()
                     && remember->geometry().right() < form->width(), "the check box's text is cut off");
        QVERIFY(!form->closeButton()->isDefault());
        QVERIFY(!form->closeButton()->autoDefault());
        QCOMPARE(spin->geometry(), QRect(59, 42, 16, 25));
        QCOMPARE(form->valueLabel()->geometry(), QRect(40, 44, 18, 21));
        QCOMPARE(form->closeButton()->geometry(), QRect(126, 42, 46, 25));
        // The spinner is the buddy: it sits against the label's right edge.
        QVERIFY(qAbs(spin->geometry().left() - form->valueLabel()->geometry().right()) <= 2);
        // Every label shows its whole text in the design's face.
        for (QLabel *l : form->findChildren<QLabel *>()) {
            if (l->text().isEmpty())
                continue;
            const int needed = l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
            // The same rule as in the About box test: a wrapping label is measured at its own
            // width, and one pixel of slack is allowed.
            QVERIFY2(needed <= l->height() + 1, qPrintable(l->objectName() + u" is cut off"_s));
            if (!l->wordWrap())
                QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->objectName() + u" is cut off"_s));
        }

        // Tab order: the spinner, then the button.
        QVERIFY(QTest::qWaitForWindowActive(form));
        // When the window becomes active, focus starts in the spinner.
        QCOMPARE(QApplication::focusWidget(), spin);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->closeButton());
    }

    void arrowsSetTheLimit_data()
    {
        QTest::addColumn<int>("ups");
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("minutes");
        // Every row starts at 5. Clicks beyond the limits are clamped: 5 plus 8 stops at 10, and 5
        // minus 6 stops at 3. Up 3 then down 1 gives 7.
        QTest::newRow("untouched") << 0 << 0 << 5;
        QTest::newRow("five up") << 5 << 0 << 10;
        QTest::newRow("two down") << 0 << 2 << 3;
        QTest::newRow("past the top") << 8 << 0 << 10;
        QTest::newRow("past the bottom") << 0 << 6 << 3;
        QTest::newRow("up then down") << 3 << 1 << 7;
    }

    void arrowsSetTheLimit()
    {
        QFETCH(int, ups);
        QFETCH(int, downs);
        QFETCH(int, minutes);
        QPointer<AutoSaveDialog> form = AutoSaveDialog::showForm();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QSignalSpy applied(form, &AutoSaveDialog::applied);
        for (int i = 0; i < ups; ++i)
            clickArrow(form->upDown(), QStyle::SC_SpinBoxUp);
        for (int i = 0; i < downs; ++i)
            clickArrow(form->upDown(), QStyle::SC_SpinBoxDown);
        QCOMPARE(form->upDown()->value(), minutes);
        QCOMPARE(form->valueLabel()->text(), QString::number(minutes));
        QVERIFY2(form->valueLabel()->sizeHint().width() <= form->valueLabel()->width(),
                 "the minutes are cut off");
        QVERIFY(qAbs(form->upDown()->geometry().left() - form->valueLabel()->geometry().right()) <= 2);
        QCOMPARE(AutoSaveSettings::program().save_limit, 123); // nothing is applied while the dialog is open
        QTest::mouseClick(form->closeButton(), Qt::LeftButton);
        // 7 minutes, for example, applies 420 seconds.
        QCOMPARE(AutoSaveSettings::program().save_limit, minutes * 60);
        QCOMPARE(applied.count(), 1);
        waitGone(form);
        // Deleting the dialog after it closed does not apply the value a second time.
        QCOMPARE(applied.count(), 1);
    }

    void closeBoxAppliesLikeTheButton()
    {
        QPointer<AutoSaveDialog> form = AutoSaveDialog::showForm();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QSignalSpy applied(form, &AutoSaveDialog::applied);
        // One Down step takes the spinner from 5 to 4, hence the 240 seconds below.
        QTest::keyClick(form->upDown(), Qt::Key_Down);
        // The window system's close request, as the close box sends it.
        QVERIFY(form->windowHandle()->close());
        QCOMPARE(AutoSaveSettings::program().save_limit, 240);
        QCOMPARE(applied.count(), 1);
        waitGone(form);
    }

    void showingAgainKeepsTheOpenDialog()
    {
        QPointer<AutoSaveDialog> first = AutoSaveDialog::showForm();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        first->upDown()->setValue(8);
        AutoSaveDialog *second = AutoSaveDialog::showForm();
        // The second call returns the open dialog, keeping the 8 set on it rather than resetting
        // it to 5.
        QCOMPARE(second, first.data());
        QCOMPARE(second->upDown()->value(), 8);
        int forms = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            forms += qobject_cast<AutoSaveDialog *>(w) != nullptr;
        QCOMPARE(forms, 1);
    }

    void reopensAtFiveWhateverTheLimit()
    {
        QPointer<AutoSaveDialog> form = AutoSaveDialog::showForm();
        // The limit becomes 600 on close, yet the reopened dialog starts again at 5.
        form->upDown()->setValue(10);
        form->close();
        QCOMPARE(AutoSaveSettings::program().save_limit, 600);
        waitGone(form);
        form = AutoSaveDialog::showForm();
        QCOMPARE(form->upDown()->value(), 5);
        QCOMPARE(form->valueLabel()->text(), QStringLiteral("5"));
    }

    // The choice is the next start's only when the user asks for it; the
    // settings are read back as a new run of the program reads them.
    void nextStartUsesTheChoiceOnlyWhenRemembered_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<int>("nextLimit");
        QTest::addColumn<int>("nextOpensAt");
        QTest::newRow("remembered") << true << 480 << 8;
        QTest::newRow("not remembered") << false << 300 << 5;
    }

    void nextStartUsesTheChoiceOnlyWhenRemembered()
    {
        QFETCH(bool, remember);
        QFETCH(int, nextLimit);
        QFETCH(int, nextOpensAt);
        // An earlier run remembered another choice: unticking forgets it.
        QSettings().setValue(QStringLiteral("autoSave/remember"), true);
        QSettings().setValue(QStringLiteral("autoSave/minutes"), 9);

        QPointer<AutoSaveDialog> form = AutoSaveDialog::showForm();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY(!form->rememberBox()->isChecked());  // this run did not load them
        form->upDown()->setValue(8);
        form->rememberBox()->setChecked(remember);
        form->close();
        QCOMPARE(AutoSaveSettings::program().save_limit, 480);  // this run goes on at 8
        waitGone(form);

        // A ticked box stores 8 minutes, which loads as 480. An unticked box forgets even the 9
        // stored earlier, so the load falls back to 300.
        AutoSaveSettings next;
        next.load();
        QCOMPARE(next.save_limit, nextLimit);
        QCOMPARE(next.remember, remember);
        // The loaded settings are made the program's own, as at a new start. The dialog then opens
        // at the stored minutes, with the box ticked only if the choice was remembered.
        AutoSaveSettings::program() = next;
        form = AutoSaveDialog::showForm();
        QCOMPARE(form->upDown()->value(), nextOpensAt);
        QCOMPARE(form->rememberBox()->isChecked(), remember);
    }

    // A stored value outside the dialog's range is not taken.
    void storedLimitOutOfRangeIsIgnored()
    {
        QSettings().setValue(QStringLiteral("autoSave/remember"), true);
        // 0 and 11 lie just outside 3 to 10; -5 and a non-number cannot be used at all.
        for (const QVariant &minutes : {QVariant(0), QVariant(11), QVariant(-5), QVariant(QStringLiteral("x"))}) {
            QSettings().setValue(QStringLiteral("autoSave/minutes"), minutes);
            // The limit starts at 42, so the 300 after load() shows that the default replaces it
            // and the old value is not kept.
            AutoSaveSettings next{42, false};
            next.load();
            QCOMPARE(next.save_limit, 300);
        }
    }
};

QTEST_MAIN(TestAutoSaveDialog)
#include "tst_auto_save_dialog.moc"
