/*
 * Drives RichTextBox against real files in one temporary folder, and against one subclassed file
 * system whose reads can be held back. It checks four things. Saved RTF reads back as the same
 * text with its bold run. loadFile chooses its Loaded result from the bytes and not the file name.
 * Opening a file or dropping a picture lets the event loop keep running. The selChange signal
 * fires on each key. Fixtures are written by put() into the folder that the whole test object
 * shares. Every box is given fs, or a file system derived from it, for its reads and writes.
 */
#include "qt_file_system.h"
#include "rich_text_box.h"
#include "rtf/picture.h"

#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <atomic>

// The editor control: loading what users have on disk, writing RTF that
// reads back the same, and telling the window when it was touched.
class TestRichTextBox : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // One real file system that every box shares; the slow-load test passes its own subclass
    // instead.
    QtFileSystem fs;

    // Writes the fixture under name in the shared folder and returns its path. A short or failed
    // write stops the whole run, so no row ever loads a half-written file. Rows that reuse a name
    // overwrite the previous row's file.
    QString put(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }

    static QByteArray cp932(const QString &text)
    {
        QStringEncoder enc("cp932");
        return enc.encode(text);
    }

private Q_SLOTS:
    // The empty row checks that a document with no text saves and loads back as empty, with no
    // stray newline.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("japanese paragraphs")
            << QStringLiteral("今日の切り抜き\n全角スペース「　」と半角カナ ｶﾅ\n\n空行の次の段落");
        QTest::newRow("rtf specials") << QStringLiteral("back\\slash {braces} and\ttab");
        QTest::newRow("beyond the basic plane") << QStringLiteral("𠮷野家 🙂 smile");
        QTest::newRow("empty") << QString();
    }

    void roundTrip()
    {
        QFETCH(QString, text);
        RichTextBox writer(fs);
        writer.setPlainText(text);
        QTextCursor c(writer.document());
        // From position 0, NextWord with KeepAnchor selects up to the next word boundary. This
        // makes the first character bold, which is the only place the reader's check looks.
        c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.mergeCharFormat(bold);

        // Every row writes to the same path, so each row replaces the previous row's file.
        const QString path = dir.filePath(QStringLiteral("round.ssf"));
        QString error;
        QVERIFY2(writer.saveFile(path, &error), qPrintable(error));

        RichTextBox reader(fs);
        // A fresh box reads the file, so the text and bold weight can only come from the saved
        // RTF.
        QCOMPARE(reader.loadFile(path, &error), Editor::Loaded::Rtf);
        QCOMPARE(reader.toPlainText(), text);
        // Empty text has no fragment in its first block, so the bold check is skipped for it.
        if (!text.isEmpty())
            QCOMPARE(reader.document()->begin().begin().fragment().charFormat().fontWeight(),
                     int(QFont::Bold));
    }

    // What a file is decides how it is read, not what it is called.
    void loadByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<QString>("text");
        // Results are stored in an int column, so each Loaded value is cast to int here and cast
        // back when compared.
        const int rtf = int(Editor::Loaded::Rtf), imported = int(Editor::Loaded::Imported);
        const int failed = int(Editor::Loaded::Failed), damaged = int(Editor::Loaded::Damaged);
        const QString jp = QStringLiteral("日本語のメモ");
        // RTF bytes under .txt or .doc names must still load as Rtf, because the first bytes
        // decide.
        QTest::newRow("rtf named .txt") << "a.txt" << QByteArray("{\\rtf1\\ansi hello}") << rtf << "hello";
        QTest::newRow("rtf named .doc") << "a.doc" << QByteArray("{\\rtf1\\ansi hi}") << rtf << "hi";
        // Saving these back would drop the parts the editor doesn't show.
        QTest::newRow("rtf with a footnote") << "a.ssf"
            << QByteArray("{\\rtf1\\ansi body{\\footnote note}\\par}") << imported << "body";
        QTest::newRow("rtf with a header") << "a.ssf"
            << QByteArray("{\\rtf1\\ansi{\\header top}body\\par}") << imported << "body";
        QTest::newRow("rtf with a picture it can't keep") << "a.ssf"
            << QByteArray("{\\rtf1\\ansi body{\\pict\\macpict 0a0b0c0d}\\par}") << imported << "body";
        // The plain-text rows give no charset, so each one depends on detection, or on a
        // byte-order mark where the row has one.
        QTest::newRow("utf-8 text") << "a.txt" << jp.toUtf8() << imported << jp;
        QTest::newRow("utf-8 with bom") << "a.txt" << QByteArray("\xEF\xBB\xBF") + jp.toUtf8() << imported << jp;
        QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        QTest::newRow("utf-16 with bom") << "a.txt" << QByteArray(le.encode(jp)) << imported << jp;
        QTest::newRow("shift-jis text") << "a.txt" << cp932(jp) << imported << jp;
        // A two-line memo is used for EUC-JP and ISO-2022-JP because the decoding tests show that
        // a few EUC-JP characters are too short to detect.
        const QString memo = QStringLiteral("日本語のテキストです。\n明日の会議は午後三時から、第二会議室で行います。");
        QTest::newRow("euc-jp text") << "a.txt" << QByteArray(QStringEncoder("EUC-JP").encode(memo)) << imported
                                     << memo;
        QTest::newRow("iso-2022-jp text") << "a.txt" << QByteArray(QStringEncoder("ISO-2022-JP").encode(memo))
                                          << imported << memo;
        QTest::newRow("html") << "a.htm"
            << QByteArray("<html><body><p>web <b>page</b></p></body></html>") << imported << "web page";
        QTest::newRow("html named .ssf") << "a.ssf"
            << QByteArray("<!DOCTYPE html><html><body>x</body></html>") << imported << "x";
        // Bytes that are neither text nor RTF must return Failed; the empty text column is not
        // compared for these rows.
        QTest::newRow("word binary") << "a.doc"
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0", 11) << failed << "";
        QTest::newRow("picture") << "a.ssf" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << failed << "";
        // Missing closing braces make the load fail. An extra closing brace, in the next row,
        // still shows every line but returns Damaged.
        QTest::newRow("truncated rtf") << "a.ssf" << QByteArray("{\\rtf1\\ansi {\\b half") << failed << "";
        // Shown whole, and said to be damaged, so that it is not written back.
        QTest::newRow("stray closing brace") << "a.ssf"
            << QByteArray("{\\rtf1\\ansi first\\par}} last line\\par}") << damaged << "first\n last line";
    }

    // A load that fails leaves the editor's content as it was.
    void loadByContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, loaded);
        QFETCH(QString, text);
        RichTextBox box(fs);
        // Seeds "before" so that a failed load can be shown to leave the content untouched.
        box.setPlainText(QStringLiteral("before"));
        QString error;
        QCOMPARE(int(box.loadFile(put(name, bytes), &error)), loaded);
        if (loaded == int(Editor::Loaded::Failed)) {
            QCOMPARE(box.toPlainText(), QStringLiteral("before"));
            QVERIFY(!error.isEmpty());
        } else {
            // Trimmed, because a loader may end the text with a paragraph break.
            QCOMPARE(box.toPlainText().trimmed(), text);
            // Among loads that succeed, only Damaged reports an error message.
            QCOMPARE(error.isEmpty(), loaded != int(Editor::Loaded::Damaged));
            QVERIFY(!box.isModified());
        }
    }

    // The error for a missing file carries the system's own reason. A folder path fails as well,
    // but its message is not checked.
    void missingFileFailsWithTheSystemsReason()
    {
        RichTextBox box(fs);
        QString error;
        QCOMPARE(box.loadFile(dir.filePath(QStringLiteral("nope.ssf")), &error), Editor::Loaded::Failed);
        QVERIFY2(error.contains(QStringLiteral("No such file"), Qt::CaseInsensitive), qPrintable(error));
        QCOMPARE(box.loadFile(dir.path(), &error), Editor::Loaded::Failed);
    }

    // A file is read and made into a page on a worker: the window's timers
    // go on meanwhile (here one lets the slow read finish), and a key typed
    // during the load lands in the page that was opened, after it is in.
    void openingLeavesTheWindowRunning()
    {
        // Makes each read wait on the semaphore for up to 5000 ms. released records whether the
        // wait ended because of a release or because of the timeout.
        struct SlowFiles : QtFileSystem
        {
            QSemaphore go;
            std::atomic<bool> released{false};
            bool readFile(const QString &path, QByteArray *bytes, QString *error, FileStamp *stamp) override
            {
                released = go.tryAcquire(1, 5000);
                return QtFileSystem::readFile(path, bytes, error, stamp);
            }
        } slow;
        const QString path = put(QStringLiteral("slow.ssf"), "{\\rtf1\\ansi opened\\par}");
        RichTextBox box(slow);
        box.setPlainText(QStringLiteral("before"));
        // A zero-delay single shot runs only once the event loop turns, which here means while
        // loadFile is still waiting for the read.
        QTimer::singleShot(0, &box, [&] {
            // The key is posted rather than sent, so it waits in the queue behind the load.
            QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier,
                                                            QStringLiteral("x")));
            slow.go.release();
        });
        QString error;
        QCOMPARE(box.loadFile(path, &error), Editor::Loaded::Rtf);
        QVERIFY2(slow.released, "the window's thread stood still while the file was read");
        // Just after loadFile returns, the queued key has not been handled yet. QTRY_COMPARE then
        // spins the loop until the x is inserted at the caret at 0, which gives "xopened".
        QCOMPARE(box.toPlainText(), QStringLiteral("opened"));
        QTRY_COMPARE(box.toPlainText(), QStringLiteral("xopened"));
    }

    // A picture file dropped on the page is read and decoded on a worker:
    // the window goes on meanwhile, and a key typed then lands after it.
    void droppedPictureFileLeavesTheWindowRunning()
    {
        // Noise, in a format that is decoded and stored again as PNG: a
        // good part of a second's work.
        QImage image(1500, 1500, QImage::Format_RGB32);
        // Each pixel comes from a multiply-add recurrence on this seed, so the image is the same
        // on every run and has no flat areas to speed up the work.
        quint32 noise = 12345;
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = noise = noise * 1664525u + 1013904223u;
        }
        // Saved as BMP, so the dropped file has to be decoded and stored again as PNG rather than
        // copied.
        const QString path = dir.filePath(QStringLiteral("dropped.bmp"));
        QVERIFY(image.save(path, "BMP"));

        RichTextBox box(fs);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The mime data carries only a file URL, as a drag from a file manager does.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        bool ranMeanwhile = false;
        QTimer::singleShot(0, &box, [&] {
            ranMeanwhile = true;
            QCoreApplication::postEvent(box.viewport(), new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier,
                                                                     QStringLiteral("x")));
        });
        // As a drag from a file manager ends on the page.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Enter is delivered before drop, in the order a real drag ends.
        QCoreApplication::sendEvent(box.viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box.viewport(), &drop);
        QVERIFY2(ranMeanwhile, "the window's thread stood still while the picture was read");
        // The picture's replacement character comes first and the typed x after it, which shows
        // that the key was handled only after the picture was in.
        QTRY_COMPARE(box.toPlainText(), QString(QChar::ObjectReplacementCharacter) + u'x');
        const QTextCharFormat dropped = box.document()->begin().begin().fragment().charFormat();
        QVERIFY(dropped.isImageFormat());
        // Recovers the bytes and kind stored for the image. Pixels are compared after conversion
        // to RGB32, so the stored PNG must be lossless.
        const picture::Original kept = picture::original(*box.document(), dropped.toImageFormat());
        QCOMPARE(kept.kind, picture::Kind::Png);
        QCOMPARE(QImage::fromData(kept.bytes).convertToFormat(QImage::Format_RGB32), image);
    }

    void clearTextEmptiesTheDocument()
    {
        RichTextBox box(fs);
        // Bold HTML first, so that clearText also has to reset the current character format and
        // not only remove text.
        box.setHtml(QStringLiteral("<b>bold</b> text<p>more</p>"));
        box.clearText();
        QCOMPARE(box.toPlainText(), QString());
        // A cleared document still holds one empty block.
        QCOMPARE(box.document()->blockCount(), 1);
        QVERIFY(box.currentCharFormat().fontWeight() != QFont::Bold);
    }

    // The window marks the document changed on every touch: typing, a
    // moved caret, a new selection.
    void selChangeOnEveryTouch()
    {
        RichTextBox box(fs);
        box.setPlainText(QStringLiteral("abc def"));
        // The spy is cleared between actions, so each count belongs to a single key press.
        QSignalSpy spy(&box, &RichTextBox::selChange);
        QTest::keyClick(&box, Qt::Key_Right);
        QVERIFY(spy.count() >= 1);
        spy.clear();
        QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(spy.count() >= 1);
        spy.clear();
        QTest::keyClicks(&box, QStringLiteral("x"));
        QVERIFY(spy.count() >= 1);
    }
};

QTEST_MAIN(TestRichTextBox)
#include "tst_rich_text_box.moc"
