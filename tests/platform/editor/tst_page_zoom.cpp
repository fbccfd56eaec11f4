#include "qt_file_system.h"
#include "rich_text_box.h"
#include "rtf/picture.h"
#include "rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QInputMethodQueryEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextTable>

using namespace Qt::StringLiterals;

// The page's zoom: text, tables and pictures drawn larger or smaller, the
// document (and so every byte saved) as it was, and the caret, the mouse
// and the input method still on the characters they mean.
class TestPageZoom : public QObject
{
    Q_OBJECT

    QtFileSystem fs;

    static QByteArray png(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Text at explicit sizes, a table of a fixed width and a picture: what
    // the layout must scale through the device, not through the fonts.
    static void fill(RichTextBox &editor)
    {
        editor.setLineWrapMode(QTextEdit::NoWrap);
        QTextCursor cursor(editor.document());
        QTextCharFormat twelve;
        twelve.setFontPointSize(12);
        cursor.insertText(u"表示倍率のテスト zoom"_s, twelve);
        cursor.insertBlock();
        cursor.insertImage(picture::add(editor.document(), png(QSize(60, 30)), picture::Kind::Png, QSizeF(60, 30)));
        cursor.insertBlock();
        QTextTableFormat table;
        table.setWidth(QTextLength(QTextLength::FixedLength, 200));
        cursor.insertTable(1, 2, table);
        cursor.insertText(u"セル"_s, twelve);
        editor.document()->setModified(false);
    }

    static QTextTable *tableOf(const QTextDocument *doc)
    {
        for (QTextFrame *frame : doc->rootFrame()->childFrames())
            if (auto *table = qobject_cast<QTextTable *>(frame))
                return table;
        return nullptr;
    }

    struct Measures
    {
        double textHeight;   // the first paragraph's
        double pictureWidth; // the picture's line, from its start to its end
        double tableWidth;
    };

    static Measures measure(const RichTextBox &editor)
    {
        const QTextDocument *doc = editor.document();
        QAbstractTextDocumentLayout *layout = doc->documentLayout();
        const QTextBlock picture = doc->firstBlock().next();
        const QTextLine line = picture.layout()->lineAt(0);
        return {layout->blockBoundingRect(doc->firstBlock()).height(), line.cursorToX(1) - line.cursorToX(0),
                layout->frameBoundingRect(tableOf(doc)).width()};
    }

private Q_SLOTS:
    void scalesTheLayoutNotTheDocument_data()
    {
        QTest::addColumn<int>("percent");
        QTest::newRow("twice") << 200;
        QTest::newRow("half") << 50;
        QTest::newRow("the most") << 400;
        QTest::newRow("a small step") << 110;
    }
    void scalesTheLayoutNotTheDocument()
    {
        QFETCH(int, percent);
        RichTextBox editor(fs);
        editor.resize(700, 500);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        fill(editor);
        const QString html = editor.toHtml();
        const QByteArray rtf = rtf::write(*editor.document());
        const Measures before = measure(editor);
        const int undoSteps = editor.document()->availableUndoSteps();

        editor.setZoom(percent);
        QCOMPARE(editor.zoom(), percent);
        const Measures after = measure(editor);
        const double factor = percent / 100.0;
        // Within a pixel or two of rounding in the fonts' sizes.
        QVERIFY2(qAbs(after.textHeight - before.textHeight * factor) <= 2 + 0.05 * before.textHeight * factor,
                 qPrintable(u"%1 → %2"_s.arg(before.textHeight).arg(after.textHeight)));
        QVERIFY2(qAbs(after.pictureWidth - before.pictureWidth * factor) <= 1.5,
                 qPrintable(u"%1 → %2"_s.arg(before.pictureWidth).arg(after.pictureWidth)));
        QVERIFY2(qAbs(after.tableWidth - before.tableWidth * factor) <= 1.5,
                 qPrintable(u"%1 → %2"_s.arg(before.tableWidth).arg(after.tableWidth)));
        QCOMPARE(editor.toHtml(), html);
        QCOMPARE(rtf::write(*editor.document()), rtf);
        QVERIFY(!editor.document()->isModified());
        QCOMPARE(editor.document()->availableUndoSteps(), undoSteps);

        editor.setZoom(100);
        const Measures back = measure(editor);
        QCOMPARE(back.textHeight, before.textHeight);
        QCOMPARE(back.tableWidth, before.tableWidth);
        QCOMPARE(rtf::write(*editor.document()), rtf);
    }

    // At a zoom, a click lands on the character under it, the caret is
    // drawn where the character is, and the input method is told that
    // place for its window.
    void caretMouseAndInputMethodLineUp()
    {
        RichTextBox editor(fs);
        editor.resize(700, 500);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        fill(editor);
        editor.setZoom(250);
        const QTextBlock first = editor.document()->firstBlock();
        const QTextLine line = first.layout()->lineAt(0);
        const QPointF origin = editor.document()->documentLayout()->blockBoundingRect(first).topLeft();
        for (const int position : {0, 3, 9, 12}) {
            // Between two characters, on the line, as laid out.
            const QPoint between = (origin + QPointF(line.cursorToX(position), line.y() + line.height() / 2)).toPoint()
                                   - QPoint(editor.horizontalScrollBar()->value(), editor.verticalScrollBar()->value());
            QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, between);
            QCOMPARE(editor.textCursor().position(), position);
            const QRect caret = editor.cursorRect();
            QVERIFY2(qAbs(caret.left() - between.x()) <= 1, qPrintable(u"%1 at %2"_s.arg(caret.left()).arg(between.x())));
            QVERIFY(caret.height() >= line.height() - 1);
            QInputMethodQueryEvent query(Qt::ImCursorRectangle);
            QCoreApplication::sendEvent(&editor, &query);
            const QRect ime = query.value(Qt::ImCursorRectangle).toRect();
            QVERIFY2(qAbs(ime.left() - (caret.left() + editor.viewport()->x())) <= 1, qPrintable(QString::number(ime.left())));
            QVERIFY(qAbs(ime.height() - caret.height()) <= 1);
        }
        // A selection made at the zoom covers the characters dragged over.
        const auto at = [&](int position) {
            return (origin + QPointF(line.cursorToX(position), line.y() + line.height() / 2)).toPoint()
                   - QPoint(editor.horizontalScrollBar()->value(), editor.verticalScrollBar()->value());
        };
        QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, at(2));
        QTest::mouseMove(editor.viewport(), at(6));
        QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, at(6));
        QCOMPARE(editor.textCursor().selectedText(), u"倍率のテ"_s);
    }

    // A file opened while zoomed comes in at the zoom (the loader builds a
    // new document), and 100 % takes it back exactly.
    void openedDocumentTakesTheZoom()
    {
        RichTextBox editor(fs);
        editor.resize(700, 500);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        fill(editor);
        const QByteArray rtf = rtf::write(*editor.document());
        QString error;
        QCOMPARE(editor.loadData(rtf, u"a.ssf"_s, &error), Editor::Loaded::Rtf);
        const Measures plain = measure(editor);

        editor.setZoom(200);
        QCOMPARE(editor.loadData(rtf, u"a.ssf"_s, &error), Editor::Loaded::Rtf);
        QCOMPARE(editor.zoom(), 200);
        const Measures zoomed = measure(editor);
        QVERIFY2(qAbs(zoomed.tableWidth - 2 * plain.tableWidth) <= 1.5, qPrintable(QString::number(zoomed.tableWidth)));
        QVERIFY(zoomed.textHeight > 1.8 * plain.textHeight);
        QCOMPARE(rtf::write(*editor.document()), rtf);
        editor.setZoom(100);
        QCOMPARE(measure(editor).tableWidth, plain.tableWidth);
    }

    // Ctrl+wheel steps the zoom, a step a notch, half-notches adding up;
    // without Ctrl the wheel scrolls and leaves the zoom alone. The widget's
    // own Ctrl+wheel (which changes the document's default font) never runs.
    void ctrlWheelSteps_data()
    {
        QTest::addColumn<QList<int>>("notches");  // eighths of a degree each
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("zoom");
        QTest::newRow("one up") << QList<int>{120} << Qt::KeyboardModifiers(Qt::ControlModifier) << 110;
        QTest::newRow("three up") << QList<int>{120, 120, 120} << Qt::KeyboardModifiers(Qt::ControlModifier) << 150;
        QTest::newRow("one down") << QList<int>{-120} << Qt::KeyboardModifiers(Qt::ControlModifier) << 90;
        QTest::newRow("two halves") << QList<int>{60, 60} << Qt::KeyboardModifiers(Qt::ControlModifier) << 110;
        QTest::newRow("a half") << QList<int>{60} << Qt::KeyboardModifiers(Qt::ControlModifier) << 100;
        QTest::newRow("down to the least") << QList<int>(12, -120) << Qt::KeyboardModifiers(Qt::ControlModifier) << 50;
        QTest::newRow("up to the most") << QList<int>(20, 120) << Qt::KeyboardModifiers(Qt::ControlModifier) << 400;
        QTest::newRow("no Ctrl") << QList<int>{120, 120} << Qt::KeyboardModifiers() << 100;
    }
    void ctrlWheelSteps()
    {
        QFETCH(QList<int>, notches);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, zoom);
        RichTextBox editor(fs);
        editor.resize(400, 300);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        fill(editor);
        const QFont font = editor.document()->defaultFont();
        const QString html = editor.toHtml();
        for (const int delta : notches) {
            const QPoint at(50, 50);
            QWheelEvent wheel(at, editor.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(editor.viewport(), &wheel);
        }
        QCOMPARE(editor.zoom(), zoom);
        QCOMPARE(editor.document()->defaultFont(), font);
        QCOMPARE(editor.toHtml(), html);
    }

    // Lines of an unwrapped page break where they do at 100 %.
    void wrapWidthFollowsTheZoom()
    {
        RichTextBox editor(fs);
        editor.setRightMargin(15000);
        const int plain = editor.lineWrapColumnOrWidth();
        editor.setZoom(300);
        QCOMPARE(editor.lineWrapColumnOrWidth(), 3 * plain);
        editor.setZoom(100);
        QCOMPARE(editor.lineWrapColumnOrWidth(), plain);
    }
};

QTEST_MAIN(TestPageZoom)
#include "tst_page_zoom.moc"
