/*
 * Drags a file from a separate program into a RichTextBox through the X server. The test writes a
 * JPEG with a non-ASCII name and shows the editor. It then starts the DRAG_SOURCE program on that
 * path and has xdotool press, move and release the pointer. Once the drop appears, it saves the
 * editor into a FakeFileSystem and loads a second editor from it. It then checks that the image's
 * original bytes equal the file's.
 */
#include "fakes.h"
#include "rich_text_box.h"
#include "rtf/picture.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// A file dragged from another program, through the X server's drag and
// drop, lands as a picture with the file's own bytes and survives a save.
class TestCrossDrag : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileFromAnotherProgram()
    {
        // Any platform other than xcb fails at once, since the drag below goes through the X
        // server.
        QVERIFY2(QGuiApplication::platformName() == u"xcb"_s,
                 "this test needs an X server (it runs itself under xvfb-run)");
        const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
        QVERIFY2(!xdotool.isEmpty(), "xdotool is needed to move the pointer");

        QTemporaryDir dir;
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir.filePath(u"写真.jpg"_s);
        // The name is not ASCII, so the path handed to the source and carried by the drag holds
        // multibyte characters.
        QVERIFY(image.save(path, "JPEG", 80));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes read back from disk, not the QImage, are the reference, because the final
        // check demands an exact copy of the file.
        const QByteArray jpeg = file.readAll();

        FakeFileSystem files;
        RichTextBox editor(files);
        editor.setWindowFlag(Qt::FramelessWindowHint);
        // With no frame, this geometry is where the pointer has to land: the script's last
        // position (510, 90) lies inside x 400..700, y 0..200.
        editor.setGeometry(400, 0, 300, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));

        QProcess source;
        // Only stdout is gathered into said; the source's stderr goes straight to the test's own.
        source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QByteArray said;
        connect(&source, &QProcess::readyReadStandardOutput, this,
                [&] { said += source.readAllStandardOutput(); });
        source.start(QStringLiteral(DRAG_SOURCE), {path});
        QVERIFY(source.waitForStarted());
        // QTRY spins the event loop, which lets the readyRead slot above append output while the
        // test waits.
        QTRY_VERIFY_WITH_TIMEOUT(said.contains("ready"), 10000);  // drawn, so on the screen

        // Press in the source window, move over to the editor, release.
        QProcess pointer;
        pointer.start(xdotool, {u"mousemove"_s, u"100"_s, u"100"_s, u"sleep"_s, u"0.3"_s,
                                u"mousedown"_s, u"1"_s, u"sleep"_s, u"0.3"_s,
                                u"mousemove"_s, u"130"_s, u"120"_s, u"sleep"_s, u"0.3"_s,
                                u"mousemove"_s, u"300"_s, u"100"_s, u"sleep"_s, u"0.3"_s,
                                u"mousemove"_s, u"500"_s, u"80"_s, u"sleep"_s, u"0.3"_s,
                                u"mousemove"_s, u"510"_s, u"90"_s, u"sleep"_s, u"0.5"_s,
                                u"mouseup"_s, u"1"_s});
        QVERIFY(pointer.waitForStarted());
        // The script sleeps 2.0 s in all (five 0.3 s pauses and one 0.5 s), well inside the 15 s
        // allowed.
        QTRY_VERIFY_WITH_TIMEOUT(pointer.state() == QProcess::NotRunning, 15000);
        // A picture in the document reads as U+FFFC in its plain text.
        QTRY_VERIFY_WITH_TIMEOUT(editor.document()->toPlainText().contains(QChar::ObjectReplacementCharacter),
                                 10000);
        // On failure the message shows everything the source printed.
        QVERIFY2(said.contains("dropped 1"), said.constData());
        source.kill();
        source.waitForFinished();

        QString error;
        // Both editors share files, so the reload reads exactly what this save wrote.
        QVERIFY(editor.saveFile(u"/drag.ssf"_s, &error));
        RichTextBox reloaded(files);
        QVERIFY(reloaded.loadFile(u"/drag.ssf"_s, &error) != Editor::Loaded::Failed);
        QByteArray stored;
        // If there were several image fragments, the last one found would be the one compared.
        for (QTextBlock block = reloaded.document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    stored = picture::original(*reloaded.document(),
                                               it.fragment().charFormat().toImageFormat()).bytes;
        QVERIFY2(stored == jpeg, "the dropped photo did not come back byte for byte");
    }
};

QTEST_MAIN(TestCrossDrag)
#include "tst_cross_drag.moc"
