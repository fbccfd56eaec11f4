/*
 * Tests what a picture on the page can do: each test builds "前", a picture and "後" through fill,
 * so the picture is the one character between positions 1 and 2. pictureIn reads that character's
 * image format back, and centreOfPicture turns the caret rectangles on either side of it into a
 * point to click. The resize tests swap the dialog for a callback given to setPictureSizeAsk, so
 * they run without a window. The size is checked on the page, after an RTF write and read, and
 * after undo. The last test drives PictureSizeDialog alone.
 */
#include "picture_actions.h"
#include "picture_size_dialog.h"
#include "qt_file_system.h"
#include "rich_text_box.h"
#include "rtf/picture.h"
#include "rtf/rtf.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextCursor>

using namespace Qt::StringLiterals;

// A picture on the page: a click selects it, 画像のサイズ... shows it at
// another size (one undo step, saved, its bytes untouched), 画像をコピー
// puts it on the clipboard whole.
class TestPictureActions : public QObject
{
    Q_OBJECT

    QtFileSystem fs;

    // A solid image in a known format, so the bytes kept for the picture can be compared byte for
    // byte with these.
    static QByteArray encoded(QSize size, const char *format)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(0x20, 0x90, 0x60));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

    // "前" picture "後": the picture at position 1.
    static void fill(RichTextBox &editor, const QByteArray &bytes, picture::Kind kind, QSizeF shown)
    {
        QTextCursor cursor(editor.document());
        cursor.insertText(u"前"_s);
        // shown is the size the picture is drawn at, which can differ from the encoded image's own
        // size; the copy test relies on that gap.
        cursor.insertImage(picture::add(editor.document(), bytes, kind, shown));
        cursor.insertText(u"後"_s);
    }

    static QTextImageFormat pictureIn(const QTextDocument &doc)
    {
        // The cursor only reads the format, but QTextCursor takes a non-const document.
        QTextCursor cursor(const_cast<QTextDocument *>(&doc));
        cursor.setPosition(1);
        // With the position at 2, charFormat gives the format of the character just before it,
        // which is the picture; any other character gives an invalid image format, as checked at
        // 518.
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        return cursor.charFormat().toImageFormat();
    }

    static QPoint centreOfPicture(const RichTextBox &editor)
    {
        QTextCursor before(editor.document());
        before.setPosition(1);
        QTextCursor after(editor.document());
        after.setPosition(2);
        const QRect left = editor.cursorRect(before);
        const QRect right = editor.cursorRect(after);
        // Halfway between the carets before and after the picture, at the line's middle. For
        // example, carets at x 10 and 90 give x 50. cursorRect already follows the zoom, so this
        // holds at 300 % too.
        return QPoint((left.left() + right.left()) / 2, left.center().y());
    }

private Q_SLOTS:
    // A click on the picture selects it, at any zoom; a click on the text
    // beside it places the caret as ever.
    void clickSelects_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::newRow("100 %") << 100;
        QTest::newRow("300 %") << 300;
    }
    void clickSelects()
    {
        QFETCH(int, zoom);
        RichTextBox editor(fs);
        editor.resize(600, 400);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        fill(editor, encoded(QSize(80, 40), "PNG"), picture::Kind::Png, QSizeF(80, 40));
        editor.setZoom(zoom);
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, centreOfPicture(editor));
        QCOMPARE(editor.textCursor().selectionStart(), 1);
        QCOMPARE(editor.textCursor().selectionEnd(), 2);
        QVERIFY(picture_actions::selected(&editor));

        QTextCursor text(editor.document());
        text.setPosition(0);
        const QRect first = editor.cursorRect(text);
        // Two pixels right of the caret before 前 lands on 前 itself, so the click places a caret
        // and selects nothing.
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, first.center() + QPoint(2, 0));
        QVERIFY(!editor.textCursor().hasSelection());
        QVERIFY(!picture_actions::selected(&editor));
    }

    // 画像のサイズ...: the new size is shown and saved, the picture's bytes
    // are the same after a save and a read, and one undo takes it back. The
    // caret just after the picture counts as it selected.
    void resizeIsSavedAndUndone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("selectIt");
        QTest::newRow("PNG, selected") << encoded(QSize(80, 40), "PNG") << int(picture::Kind::Png) << true;
        QTest::newRow("JPEG, caret after it") << encoded(QSize(80, 40), "JPEG") << int(picture::Kind::Jpeg) << false;
    }
    void resizeIsSavedAndUndone()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(bool, selectIt);
        RichTextBox editor(fs);
        fill(editor, bytes, picture::Kind(kind), QSizeF(80, 40));
        const QString before = editor.toHtml();
        QTextCursor cursor(editor.document());
        // Either the picture is selected (1 to 2), or the caret sits at 2, just after it.
        cursor.setPosition(selectIt ? 1 : 2);
        if (selectIt)
            cursor.setPosition(2, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        QList<QPair<QSize, QSize>> asked;
        // Stands in for the dialog: it is given the shown size and the picture's own size, and it
        // answers 200 × 100. asked records each call.
        editor.setPictureSizeAsk([&](const QSize &shown, const QSize &original) -> std::optional<QSize> {
            asked.append({shown, original});
            return QSize(200, 100);
        });
        const int steps = editor.document()->availableUndoSteps();
        QVERIFY(editor.resizePicture());
        // Exactly one call. The shown size and the own size are both 80 × 40 here, because fill
        // drew the picture at its encoded size.
        QCOMPARE(asked, (QList<QPair<QSize, QSize>>{{QSize(80, 40), QSize(80, 40)}}));
        QCOMPARE(pictureIn(*editor.document()).width(), 200.0);
        QCOMPARE(pictureIn(*editor.document()).height(), 100.0);
        QCOMPARE(editor.document()->availableUndoSteps(), steps + 1);

        QTextDocument back;
        // The size may come back from RTF as a non-whole number, hence qRound. The bytes must
        // survive both the write and the resize.
        QVERIFY(rtf::read(rtf::write(*editor.document()), &back).readWhole());
        const QTextImageFormat read = pictureIn(back);
        QVERIFY(read.isValid());
        QCOMPARE(qRound(read.width()), 200);
        QCOMPARE(qRound(read.height()), 100);
        QCOMPARE(picture::original(back, read).bytes, bytes);
        QCOMPARE(picture::original(*editor.document(), pictureIn(*editor.document())).bytes, bytes);

        editor.undo();
        QCOMPARE(editor.toHtml(), before);
    }

    // Nothing to size: no picture there, or the dialog cancelled.
    void resizeLeavesThePageAlone_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("done");
        // The caret at 1 is before the picture and not after it, and 3 is past 後, so neither
        // counts. Cancelling still returns true, since the dialog was asked.
        QTest::newRow("caret before the picture") << 1 << false << false;
        QTest::newRow("caret after the text") << 3 << false << false;
        QTest::newRow("cancelled") << 2 << true << true;
    }
    void resizeLeavesThePageAlone()
    {
        QFETCH(int, caret);
        QFETCH(bool, cancel);
        QFETCH(bool, done);
        RichTextBox editor(fs);
        fill(editor, encoded(QSize(80, 40), "PNG"), picture::Kind::Png, QSizeF(80, 40));
        QTextCursor cursor(editor.document());
        cursor.setPosition(caret);
        editor.setTextCursor(cursor);
        int asked = 0;
        editor.setPictureSizeAsk([&](const QSize &, const QSize &) -> std::optional<QSize> {
            ++asked;
            return cancel ? std::nullopt : std::optional<QSize>(QSize(10, 10));
        });
        const QString before = editor.toHtml();
        const int steps = editor.document()->availableUndoSteps();
        QCOMPARE(editor.resizePicture(), done);
        // The callback runs only when a picture was found; when it was not, resizePicture returns
        // false without asking.
        QCOMPARE(asked, done ? 1 : 0);
        QCOMPARE(editor.toHtml(), before);
        QCOMPARE(editor.document()->availableUndoSteps(), steps);
    }

    // 画像をコピー: the image data is the whole picture (not the smaller one
    // a large photo is drawn from), and the kept bytes go as they are.
    void copyPutsTheWholePictureOnTheClipboard_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QSize>("size");
        QTest::newRow("PNG") << encoded(QSize(30, 20), "PNG") << int(picture::Kind::Png) << u"image/png"_s << QSize(30, 20);
        QTest::newRow("a large JPEG") << encoded(QSize(3000, 1000), "JPEG") << int(picture::Kind::Jpeg)
                                      << u"image/jpeg"_s << QSize(3000, 1000);
    }
    void copyPutsTheWholePictureOnTheClipboard()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(QString, mime);
        QFETCH(QSize, size);
        RichTextBox editor(fs);
        // Drawn at 300 × 100, unlike both sources, so the clipboard's image size can only match
        // the picture's own size.
        fill(editor, bytes, picture::Kind(kind), QSizeF(300, 100));
        // Cleared first, so the retry below cannot pass on an image left over from an earlier row.
        QGuiApplication::clipboard()->clear();
        QTextCursor cursor(editor.document());
        cursor.setPosition(2);
        editor.setTextCursor(cursor);
        QVERIFY(editor.copyPicture());
        // Retried until the clipboard reports an image, rather than read at once.
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData() && QGuiApplication::clipboard()->mimeData()->hasImage());
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->data(mime), bytes);
        // The 3000 × 1000 JPEG must arrive at full size, not at the smaller size it is drawn from.
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), size);
        // The page is as it was.
        QCOMPARE(pictureIn(*editor.document()).width(), 300.0);
    }

    // The page's context menu on a picture selects it and offers both.
    void contextMenuOffersBoth()
    {
        RichTextBox editor(fs);
        editor.resize(600, 400);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        fill(editor, encoded(QSize(80, 40), "PNG"), picture::Kind::Png, QSizeF(80, 40));
        const QPoint at = centreOfPicture(editor);
        // Sent straight to the viewport at the picture's centre, as a right click would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(editor.viewport(), &event);
        QMenu *menu = nullptr;
        // Retried until the menu has become the active popup.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts << action->text();
        // Closed before the checks, so a failed check does not leave the popup open.
        menu->close();
        // The texts are compared with their & shortcut markers.
        QVERIFY2(texts.contains(u"画像のサイズ(&Z)..."_s) && texts.contains(u"画像をコピー(&I)"_s),
                 qPrintable(texts.join(u", "_s)));
        QCOMPARE(editor.textCursor().selectionStart(), 1);
        QCOMPARE(editor.textCursor().selectionEnd(), 2);
    }

    // The dialog: with 縦横比を保つ one side follows the other in the
    // picture's own proportions (even from a squeezed size); without it
    // each stays as typed; 元のサイズ goes back to the picture's own.
    void sizeDialog_data()
    {
        QTest::addColumn<bool>("keepRatio");
        QTest::addColumn<int>("width");   // typed; 0: the height is typed
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("result");
        // The picture is 400 × 300, shown squeezed at 100 × 100.
        QTest::newRow("width, ratio kept") << true << 200 << 0 << QSize(200, 150);
        QTest::newRow("height, ratio kept") << true << 0 << 60 << QSize(80, 60);
        QTest::newRow("width alone") << false << 200 << 0 << QSize(200, 100);
        QTest::newRow("both alone") << false << 50 << 70 << QSize(50, 70);
    }
    void sizeDialog()
    {
        QFETCH(bool, keepRatio);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, result);
        // Shown at 100 × 100, with its own size 400 × 300. The ratio box starts checked.
        PictureSizeDialog dialog(QSize(100, 100), QSize(400, 300));
        QVERIFY(dialog.keepRatioBox()->isChecked());
        QCOMPARE(dialog.pictureSize(), QSize(100, 100));
        // Set before any value is typed, so the change below either drags the other side or leaves
        // it.
        dialog.keepRatioBox()->setChecked(keepRatio);
        if (width)
            dialog.widthBox()->setValue(width);
        if (height)
            dialog.heightBox()->setValue(height);
        QCOMPARE(dialog.pictureSize(), result);
        // Goes back to 400 × 300 whatever the ratio box says and whatever was typed.
        dialog.originalButton()->click();
        QCOMPARE(dialog.pictureSize(), QSize(400, 300));
    }
};

QTEST_MAIN(TestPictureActions)
#include "tst_picture_actions.moc"
