#include "main_window_fakes.h"
#include "rich_text_box.h"
#include "rtf/rtf.h"

#include <QAction>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

using namespace Qt::StringLiterals;

// 書式 on a selection, by its keys or its menu items: the format the
// selection gets, one undo step, and the same after a save and a reload.
class TestFormatMenu : public QObject
{
    Q_OBJECT

    using Check = std::function<bool(const QTextDocument &)>;

    // The format of the character at position in doc.
    static QTextCharFormat charAt(const QTextDocument &doc, int position)
    {
        QTextCursor cursor(const_cast<QTextDocument *>(&doc));
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }

private Q_SLOTS:
    void formatsTheSelection_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("keys");  // empty: from the menu
        QTest::addColumn<Check>("done");
        // "一行目" is selected (positions 0..2); "二行目" is another paragraph.
        QTest::newRow("bold") << u"mnu_bold"_s << QKeySequence(Qt::CTRL | Qt::Key_B)
                              << Check([](const QTextDocument &d) {
                                     return charAt(d, 1).fontWeight() >= QFont::Bold
                                            && charAt(d, 5).fontWeight() < QFont::Bold;
                                 });
        QTest::newRow("italic") << u"mnu_italic"_s << QKeySequence(Qt::CTRL | Qt::Key_I)
                                << Check([](const QTextDocument &d) { return charAt(d, 0).fontItalic(); });
        QTest::newRow("underline") << u"mnu_underline"_s << QKeySequence(Qt::CTRL | Qt::Key_U)
                                   << Check([](const QTextDocument &d) { return charAt(d, 2).fontUnderline(); });
        QTest::newRow("strike") << u"mnu_strike"_s << QKeySequence()
                                << Check([](const QTextDocument &d) { return charAt(d, 2).fontStrikeOut(); });
        QTest::newRow("bigger, each run its own step") << u"mnu_bigger"_s << QKeySequence(Qt::CTRL | Qt::Key_BracketRight)
            << Check([](const QTextDocument &d) {
                   return qFuzzyCompare(charAt(d, 0).fontPointSize(), 11.5) && qFuzzyCompare(charAt(d, 2).fontPointSize(), 22.5)
                          && qFuzzyCompare(charAt(d, 5).fontPointSize(), 10.0);
               });
        QTest::newRow("smaller") << u"mnu_smaller"_s << QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)
            << Check([](const QTextDocument &d) { return qFuzzyCompare(charAt(d, 0).fontPointSize(), 9.0); });
        QTest::newRow("centre") << u"mnu_center"_s << QKeySequence()
            << Check([](const QTextDocument &d) {
                   return d.firstBlock().blockFormat().alignment() & Qt::AlignHCenter
                          && !(d.lastBlock().blockFormat().alignment() & Qt::AlignHCenter);
               });
        QTest::newRow("right") << u"mnu_right"_s << QKeySequence()
            << Check([](const QTextDocument &d) { return d.firstBlock().blockFormat().alignment() & Qt::AlignRight; });
        QTest::newRow("bullets") << u"mnu_bullets"_s << QKeySequence()
            << Check([](const QTextDocument &d) {
                   return d.firstBlock().textList() && d.firstBlock().textList()->format().style() == QTextListFormat::ListDisc
                          && !d.lastBlock().textList();
               });
        QTest::newRow("numbers") << u"mnu_numbers"_s << QKeySequence()
            << Check([](const QTextDocument &d) {
                   return d.firstBlock().textList()
                          && d.firstBlock().textList()->format().style() == QTextListFormat::ListDecimal;
               });
    }

    void formatsTheSelection()
    {
        QFETCH(QString, action);
        QFETCH(QKeySequence, keys);
        QFETCH(Check, done);
        FakedMainWindow form;
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.form));
        RichTextBox *editor = form->editor();
        QTextCursor cursor(editor->document());
        QTextCharFormat ten;
        ten.setFontPointSize(10);
        cursor.insertText(u"一行"_s, ten);
        QTextCharFormat twenty;
        twenty.setFontPointSize(20);
        cursor.insertText(u"目"_s, twenty);
        cursor.insertBlock();
        cursor.insertText(u"二行目"_s, ten);
        const QString before = editor->toHtml();
        cursor.setPosition(0);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        editor->setFocus();

        if (keys.isEmpty())
            form->findChild<QAction *>(action)->trigger();
        else
            QTest::keySequence(editor, keys);
        QVERIFY2(done(*editor->document()), "the selection did not get the format");

        // Saved and read back the same.
        QTextDocument back;
        QVERIFY(rtf::read(rtf::write(*editor->document()), &back).readWhole());
        QVERIFY2(done(back), "the format did not survive a save");

        editor->undo();
        QCOMPARE(editor->toHtml(), before);
    }
};

QTEST_MAIN(TestFormatMenu)
#include "tst_format_menu.moc"
