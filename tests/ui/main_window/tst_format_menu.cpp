/*
 * Checks the 書式 actions on a faked main window's editor: links, the rule for which link targets
 * may be opened, and character and paragraph formats applied to a selection. Each formatting case
 * applies the action by key or by triggering it, tests the document with the row's predicate,
 * repeats the predicate after an RTF write and read, and expects one undo to restore the HTML. For
 * the whole run the test object is the desktop's handler for https and file URLs, so a Ctrl+click
 * lands in a recorded list rather than in another application.
 */
#include "format_menu.h"
#include "main_window_fakes.h"
#include "rich_text_box.h"
#include "rtf/rtf.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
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
        // charFormat gives the format of the character before the cursor, so position + 1 reads
        // the character at index position.
        QTextCursor cursor(const_cast<QTextDocument *>(&doc));
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }

    // URLs handed to the desktop, in order; links() expects it empty after a plain click and
    // holding one URL after Ctrl+click, then clears it.
    QList<QUrl> opened_;
    QTemporaryDir files_;  // the files Ctrl+click may or may not open

public Q_SLOTS:
    // Stands in for the desktop's browser.
    void open(const QUrl &url) { opened_ << url; }

private Q_SLOTS:
    // Registered once for the class, so a Ctrl+click on an https or file URL in any test calls
    // open() on this object.
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(u"https"_s, this, "open");
        QDesktopServices::setUrlHandler(u"file"_s, this, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"file"_s);
    }

    // Ctrl+K on a selection makes a link (saved and read back); on a link,
    // the address shown is its own and an empty one takes the link off;
    // each one undo step. The mouse over it says where it goes; Ctrl+click
    // opens it, a plain click doesn't.
    void links()
    {
        FakedMainWindow form;
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.form));
        RichTextBox *editor = form->editor();
        editor->setPlainText(u"記事はこちら: ペタリオ の紹介"_s);
        QMenu menu;
        QStringList asked;
        QString answer = u"https://example.com/a"_s;
        // The link dialog is a stub: it records the address it is offered and returns answer,
        // which the test changes between uses.
        fillFormatMenu(&menu, editor, [&](const QString &current) {
            asked << current;
            return answer;
        });
        QTextCursor cursor(editor->document());
        // In 記事はこちら: ペタリオ の紹介, 8 to 12 selects ペタリオ; indices 7 and 12 are the spaces around it.
        cursor.setPosition(8);
        cursor.setPosition(12, QTextCursor::KeepAnchor);  // ペタリオ
        editor->setTextCursor(cursor);
        const QString before = editor->toHtml();
        menu.findChild<QAction *>(u"mnu_link"_s)->trigger();
        // With no link at the selection, the dialog is offered an empty string.
        QCOMPARE(asked, QStringList{QString()});
        QCOMPARE(editor->linkAtCursor(), u"https://example.com/a"_s);
        QTextDocument back;
        QVERIFY(rtf::read(rtf::write(*editor->document()), &back).readWhole());
        // After the round trip, タ (9) must carry the href and の (13), past the trailing space,
        // must not.
        QCOMPARE(charAt(back, 9).anchorHref(), u"https://example.com/a"_s);
        QVERIFY(!charAt(back, 13).isAnchor());

        // The mouse over the link; a plain click; a Ctrl+click.
        QTextCursor on(editor->document());
        // Position 10 lies inside the link, between タ and リ; the centre of the caret rectangle
        // there is the point hovered and clicked.
        on.setPosition(10);
        const QPoint at = editor->cursorRect(on).center();
        QSignalSpy hovered(editor, &RichTextBox::linkHovered);
        QTest::mouseMove(editor->viewport(), at);
        QTRY_COMPARE(hovered.count(), 1);
        QCOMPARE(hovered.at(0).at(0).toString(), u"https://example.com/a"_s);
        QVERIFY(form->hintPanel()->text().contains(u"https://example.com/a"_s));
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, at);
        // A click without Ctrl hands nothing to open().
        QVERIFY(opened_.isEmpty());
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        QCOMPARE(opened_, QList<QUrl>{QUrl(u"https://example.com/a"_s)});
        opened_.clear();

        // The caret in the link: its address is offered; empty takes it off.
        answer = QLatin1String("");
        menu.findChild<QAction *>(u"mnu_link"_s)->trigger();
        QCOMPARE(asked.last(), u"https://example.com/a"_s);
        QVERIFY(!charAt(*editor->document(), 9).isAnchor());
        // The first undo brings the link back and the second removes the link made first, so each
        // link change was one undo step.
        editor->undo();
        QVERIFY(charAt(*editor->document(), 9).isAnchor());
        editor->undo();
        QCOMPARE(editor->toHtml(), before);
    }

    // What Ctrl+click hands to the desktop, and what it never does.
    void openable_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opens");
        // Creates a one-byte file in the temporary directory, optionally with the owner-execute
        // bit, and returns its file URL, so the rows test real files and not names alone.
        auto file = [this](const QString &name, bool executable) {
            const QString path = files_.filePath(name);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
            f.close();
            if (executable)
                f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
            return QUrl::fromLocalFile(path).toString();
        };
        QTest::newRow("web page") << u"https://example.com/"_s << true;
        QTest::newRow("mail") << u"mailto:someone@example.com"_s << true;
        // A plain existing file opens; an executable, a .desktop entry and a file that does not
        // exist do not, and of the other schemes here javascript and smb are refused while https
        // and mailto open.
        QTest::newRow("a dropped picture") << file(u"photo.jpg"_s, false) << true;
        QTest::newRow("a program") << file(u"run.sh"_s, true) << false;
        QTest::newRow("a desktop entry") << file(u"app.desktop"_s, false) << false;
        QTest::newRow("a file that is gone") << u"file:///nowhere/x.txt"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
        QTest::newRow("other scheme") << u"smb://server/share"_s << false;
    }

    void openable()
    {
        QFETCH(QString, href);
        QFETCH(bool, opens);
        // openable is static, so it is checked with no window and without the URL handlers.
        QCOMPARE(RichTextBox::openable(href), opens);
    }

    void formatsTheSelection_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("keys");  // empty: from the menu
        QTest::addColumn<Check>("done");
        // "一行目" is selected (positions 0..2); "二行目" is another paragraph.
        QTest::newRow("bold") << u"mnu_bold"_s << QKeySequence(Qt::CTRL | Qt::Key_B)
                              << Check([](const QTextDocument &d) {
                                     // Bold must reach 行 at index 1 and stop before 行 at index 5
                                     // in the second paragraph; index 3 is the paragraph break.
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
                   // The selection holds a 10 pt run and a 20 pt run; the row expects 10 to become
                   // 11.5 and 20 to become 22.5, each by its own step, while 二行目 stays at 10.
                   return qFuzzyCompare(charAt(d, 0).fontPointSize(), 11.5) && qFuzzyCompare(charAt(d, 2).fontPointSize(), 22.5)
                          && qFuzzyCompare(charAt(d, 5).fontPointSize(), 10.0);
               });
        // Smaller takes the 10 pt run to 9.
        QTest::newRow("smaller") << u"mnu_smaller"_s << QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)
            << Check([](const QTextDocument &d) { return qFuzzyCompare(charAt(d, 0).fontPointSize(), 9.0); });
        QTest::newRow("centre") << u"mnu_center"_s << QKeySequence()
            << Check([](const QTextDocument &d) {
                   // Block rows read the first paragraph's format; centre and bullets also require
                   // the second paragraph untouched.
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
        // 二行目 starts after the paragraph break at index 3, so the selection 0 to 3 covers only
        // 一行目.
        cursor.insertText(u"一行"_s, ten);
        QTextCharFormat twenty;
        twenty.setFontPointSize(20);
        cursor.insertText(u"目"_s, twenty);
        cursor.insertBlock();
        cursor.insertText(u"二行目"_s, ten);
        // The HTML is taken before selecting, so the final comparison covers exactly what the
        // action changed.
        const QString before = editor->toHtml();
        cursor.setPosition(0);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        editor->setFocus();

        // Rows without a key sequence trigger the action found by name in the window; the others
        // type the keys into the focused editor, which is why the window is made active above.
        if (keys.isEmpty())
            form->findChild<QAction *>(action)->trigger();
        else
            QTest::keySequence(editor, keys);
        QVERIFY2(done(*editor->document()), "the selection did not get the format");

        // Saved and read back the same.
        QTextDocument back;
        // A fresh document read from the written RTF must pass the same predicate.
        QVERIFY(rtf::read(rtf::write(*editor->document()), &back).readWhole());
        QVERIFY2(done(back), "the format did not survive a save");

        // One undo must restore the HTML, even for bigger, which changes two runs at once.
        editor->undo();
        QCOMPARE(editor->toHtml(), before);
    }
};

QTEST_MAIN(TestFormatMenu)
#include "tst_format_menu.moc"
