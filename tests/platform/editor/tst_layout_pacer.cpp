#include "qt_file_system.h"
#include "rich_text_box.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <QTextCursor>

using namespace Qt::StringLiterals;

// A big page is laid out a slice at a time after it opens: whatever the
// page holds and whatever happens meanwhile, the layout still gets to the
// end by itself, and the window's scroll range comes to cover all of it.
class TestLayoutPacer : public QObject
{
    Q_OBJECT

    QtFileSystem fs;

    // Many short Japanese paragraphs, with a table halfway down.
    static QByteArray bigPage(int paragraphs)
    {
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 Noto Sans CJK JP;}}\\f0\\fs24 ";
        for (int i = 0; i < paragraphs; ++i) {
            if (i == paragraphs / 2)
                rtf += "\\trowd\\cellx2000\\cellx4000 \\intbl a\\cell \\intbl b\\cell \\row\\pard ";
            rtf += "\\u20999?\\u12426?\\u25244?\\u12365? " + QByteArray::number(i) + " clipping line\\par ";
        }
        return rtf + "}";
    }

    static void showEditor(RichTextBox &editor, bool wrapAtEdge)
    {
        editor.resize(700, 500);
        if (wrapAtEdge)
            editor.setLineWrapMode(QTextEdit::WidgetWidth);
        else
            editor.setRightMargin(20000);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void laysOutToTheEnd_data()
    {
        QTest::addColumn<bool>("wrapAtEdge");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("left alone") << false << QString();
        // A new width lays the page out again from its start, behind where
        // the slices had got to.
        QTest::newRow("window made narrower") << true << u"resize"_s;
        QTest::newRow("zoomed") << false << u"zoom"_s;
        // Qt's own layout places what follows a change made before it got
        // to the end too high, and the page ends short.
        QTest::newRow("typed into at the start") << false << u"type"_s;
        QTest::newRow("typed into, wrapped at the edge") << true << u"type"_s;
    }

    void laysOutToTheEnd()
    {
        QFETCH(bool, wrapAtEdge);
        QFETCH(QString, meanwhile);
        const QByteArray page = bigPage(20000);

        // What the page measures once laid out in one go.
        RichTextBox whole(fs);
        showEditor(whole, wrapAtEdge);
        QString error;
        QVERIFY(whole.loadData(page, u"a.ssf"_s, &error) != Editor::Loaded::Failed);

        RichTextBox paced(fs);
        showEditor(paced, wrapAtEdge);
        QVERIFY(paced.loadData(page, u"a.ssf"_s, &error) != Editor::Loaded::Failed);
        QTest::qWait(50);
        if (meanwhile == u"type") {
            QTest::keyClicks(paced.viewport(), u"abc"_s);
            QCOMPARE(paced.document()->firstBlock().text().left(3), u"abc"_s);
            whole.document()->documentLayout()->documentSize();
            QTextCursor(whole.document()).insertText(u"abc"_s);
        } else if (meanwhile == u"resize") {
            paced.resize(500, 500);
            whole.resize(500, 500);
        } else if (meanwhile == u"zoom") {
            paced.setZoom(150);
            whole.setZoom(150);
        }
        whole.document()->documentLayout()->documentSize();  // lays it all out now
        QTest::qWait(100);  // the scroll bar learns the size from an event
        const int full = whole.verticalScrollBar()->maximum();
        QVERIFY(full > 100000);

        // The paced one is not asked; it must get there by itself.
        QTRY_COMPARE_WITH_TIMEOUT(paced.verticalScrollBar()->maximum(), full, 30000);
        QCOMPARE(paced.document()->lastBlock().text(), whole.document()->lastBlock().text());
    }

    // Ctrl+End on a page not yet laid out to its end: Qt would lay out all
    // the rest before it moved. The window goes on meanwhile, and the caret
    // and the view end up at the page's real end.
    void toTheEndBeforeItIsLaidOut()
    {
        RichTextBox editor(fs);
        showEditor(editor, false);
        QString error;
        QVERIFY(editor.loadData(bigPage(60000), u"a.ssf"_s, &error) != Editor::Loaded::Failed);
        bool ranMeanwhile = false;
        QTimer::singleShot(0, &editor, [&] { ranMeanwhile = true; });
        QSignalSpy waiting(&editor, &RichTextBox::waitingForLayout);
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        QVERIFY2(ranMeanwhile, "the window's thread stood still while the page was laid out");
        QCOMPARE(waiting.size(), 2);  // said, and unsaid
        QCOMPARE(waiting.at(0).at(0).toBool(), true);
        QCOMPARE(waiting.at(1).at(0).toBool(), false);
        QCOMPARE(editor.textCursor().position(), editor.document()->characterCount() - 1);
        QTRY_VERIFY(editor.verticalScrollBar()->maximum() > 1000000);
        QTRY_VERIFY(editor.verticalScrollBar()->value() > editor.verticalScrollBar()->maximum() - 100);
        QVERIFY(editor.cursorRect().top() >= 0);
        QVERIFY(editor.cursorRect().bottom() <= editor.viewport()->height());
    }
};

QTEST_MAIN(TestLayoutPacer)
#include "tst_layout_pacer.moc"
