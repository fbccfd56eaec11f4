// petario-rtf, the command-line converter: each command on real files,
// damaged files, and the one-line failures.
#include "rtf_test_support.h"

#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Outcome of one run of the tool. status stays -1 when the process times out or does not exit
// normally, otherwise it holds the exit code.
struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program named by PETARIO_RTF and waits up to 60 seconds. On a timeout the Run keeps
// status -1 and empty output, so every status comparison fails.
Run tool(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("PETARIO_RTF"), args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

// Drives the converter as a separate process, over input files written into one temporary folder
// shared by all test functions of the run.
class TestPetarioRtf : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // Writes bytes to name in the shared folder and returns the path. A later call with the same
    // name replaces the file, as html() and the UTF-16 rows both write h.rtf.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every test runs the tool, so a missing path stops the whole run here instead of failing
        // each row.
        QVERIFY2(QFile::exists(qEnvironmentVariable("PETARIO_RTF")), "PETARIO_RTF names the tool");
        QVERIFY(dir_.isValid());
    }

    void text_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        // With code page 932 the escaped byte pairs become double-byte characters. Each paragraph,
        // the last one too, ends with a newline in the text output, and \tab becomes a tab.
        QTest::newRow("rtf") << u"a.ssf"_s
                             << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b\\par {\\b bold}\\tab x}")
                             << QByteArray("日本\nbold\tx\n");
        // RTF is recognised by its opening bytes, whatever the extension says.
        QTest::newRow("rtf by content, any name") << u"b.txt"_s << QByteArray("{\\rtf1 hi}") << QByteArray("hi\n");
        // The CRLF ends one line and the tool ends the last, empty paragraph with another, hence
        // the two newlines.
        QTest::newRow("shift-jis text") << u"c.txt"_s << QByteArray("\x93\xfa\x96\x7b\x8c\xea\r\n")
                                        << QByteArray("日本語\n\n");
        QTest::newRow("utf-8 text") << u"d.txt"_s << QByteArray("café ☕") << QByteArray("café ☕\n");
        // The declared charset decides how the single byte after caf is read.
        QTest::newRow("html in its declared charset")
            << u"f.htm"_s << QByteArray("<html><head><meta charset=\"windows-1252\"></head><body>caf\xe9</body></html>")
            << QByteArray("café\n");
        QTest::newRow("html in shift-jis")
            << u"g.html"_s
            << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
                          "</head><body>\x95\x5c\x8e\xa6</body></html>")
            << QByteArray("表示\n");
        QTest::newRow("html") << u"e.html"_s << QByteArray("<html><body><p>one</p><p><b>two</b></p></body></html>")
                              << QByteArray("one\ntwo\n");
        // RTF saved as UTF-16 by a text editor is still RTF.
        const QString japanese = u"{\\rtf1\\ansi\\ansicpg932 日本語\\par {\\b 太字}\\'82\\'a0}"_s;
        // Each byte order is written with its byte order mark. The tool must detect the encoding
        // and still parse the RTF, including the escaped pair under code page 932.
        for (auto order : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
            QStringEncoder encoder(order, QStringConverter::Flag::WriteBom);
            QTest::newRow(order == QStringConverter::Utf16LE ? "utf-16le rtf" : "utf-16be rtf")
                << u"h.rtf"_s << QByteArray(encoder.encode(japanese)) << QByteArray("日本語\n太字あ\n");
        }
    }

    // Success means status 0, exactly the expected text on stdout and nothing on stderr.
    void text()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        const Run r = tool({u"text"_s, file(name, bytes)});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, expected);
        QCOMPARE(r.err, QByteArray());
    }

    // Only spot checks: bold appears as weight 700, and the HYPERLINK field becomes an anchor
    // carrying its URL.
    void html()
    {
        const Run r = tool({u"html"_s,
                            file(u"h.rtf"_s, "{\\rtf1 {\\b bold} {\\field{\\*\\fldinst HYPERLINK \"https://x.example/\"}{\\fldrslt link}}}")});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains("<html"));
        QVERIFY(r.out.contains("font-weight:700"));
        QVERIFY(r.out.contains("href=\"https://x.example/\""));
    }

    // rtf and import write what the editor's Save writes: it reads back as
    // the same text.
    void convert_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rtf") << u"rtf"_s << u"in.rtf"_s
                             << QByteArray("{\\rtf1\\ansi\\uc0 \\u12371\\u12435 {\\i x}\\par y}") << u"こんx\ny"_s;
        // Braces and backslashes in plain text must be escaped on the way into RTF and come back
        // literally.
        QTest::newRow("import text") << u"import"_s << u"in.txt"_s << QByteArray("\x82\xa0 a{b}\\c\n2nd")
                                     << u"あ a{b}\\c\n2nd"_s;
        // The cells and the paragraph after the table are separate blocks, so the expected text
        // ends in a newline.
        QTest::newRow("import html") << u"import"_s << u"in.htm"_s
                                     << QByteArray("<p>見出し</p><table><tr><td>a</td><td>b</td></tr></table>")
                                     << u"見出し\na\nb\n"_s;
    }

    void convert()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        // The output name includes the input name, so rows don't overwrite each other's output.
        const QString out = dir_.filePath(u"out-"_s + name + u".ssf"_s);
        const Run r = tool({command, file(name, bytes), out});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QByteArray());
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray rtf = f.readAll();
        // Whatever the input, the output must be RTF that the library's own reader takes as whole.
        QVERIFY(rtf.startsWith("{\\rtf1"));
        QTextDocument doc;
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        QCOMPARE(doc.toPlainText(), expected);
    }

    // A file whose braces close the document before its end is read to
    // its end: each command does its work with all of the text, says on
    // stderr that the input is damaged and exits with status 3.
    void damaged_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *command : {"text", "html", "rtf", "import"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }

    void damaged()
    {
        QFETCH(QString, command);
        // The closing brace after the second escaped character ends the document early. The text
        // and bold group after it must still be read.
        const QString in = file(u"stray-brace.rtf"_s,
                                "{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b}\\par after the {\\b brace}}\r\n");
        const QString out = dir_.filePath(u"damaged-"_s + command + u".rtf"_s);
        // text and html print to stdout, while rtf and import take an output path and must leave
        // stdout empty.
        const bool writes = command == u"rtf"_s || command == u"import"_s;
        const Run r = tool(writes ? QStringList{command, in, out} : QStringList{command, in});
        QCOMPARE(r.status, 3);
        // Exactly one diagnostic line, starting with the program name and the input path.
        QVERIFY2(r.err.startsWith("petario-rtf: " + in.toLocal8Bit() + ": ") && r.err.endsWith('\n')
                     && r.err.count('\n') == 1,
                 r.err.constData());
        QTextDocument doc;
        if (command == u"text"_s) {
            // The text command ends its last line with a newline, unlike toPlainText in the
            // comparison below.
            QCOMPARE(r.out, QByteArray("日本\nafter the brace\n"));
            return;
        }
        if (command == u"html"_s) {
            doc.setHtml(QString::fromUtf8(r.out));
        } else {
            // For rtf and import the result is the written file, read back with the library's
            // reader.
            QVERIFY(r.out.isEmpty());
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(rtf::read(f.readAll(), &doc).status, rtf::ReadResult::Ok);
        }
        QCOMPARE(doc.toPlainText(), u"日本\nafter the brace"_s);
        // The bold group after the stray brace keeps its weight.
        QVERIFY(rtftest::formatOf(doc, u"brace"_s).fontWeight() == QFont::Bold);
    }

    // Every row must end in status 1. Some name a file that can't be read, parsed or written; the
    // others have no valid command.
    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("missing file") << QStringList{u"text"_s, dir_.filePath(u"nowhere.rtf"_s)};
        QTest::newRow("damaged rtf") << QStringList{u"text"_s, file(u"cut.rtf"_s, "{\\rtf1\\ansi half a docu")};
        QTest::newRow("binary file") << QStringList{u"rtf"_s, file(u"pic.ssf"_s, "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"),
                                                    dir_.filePath(u"x.rtf"_s)};
        QTest::newRow("unwritable output") << QStringList{u"rtf"_s, file(u"ok.rtf"_s, "{\\rtf1 x}"),
                                                          dir_.filePath(u"no/such/dir/out.rtf"_s)};
        QTest::newRow("unknown command") << QStringList{u"pdf"_s, u"x"_s};
        QTest::newRow("no arguments") << QStringList{};
    }

    void failures()
    {
        QFETCH(QStringList, args);
        const Run r = tool(args);
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.isEmpty());
        // Rows with a known command and a file get the one-line report, while the unknown command
        // and the empty argument list get the usage text.
        if (args.size() >= 2 && args.first() != u"pdf"_s) {
            // One line: the file and the reason.
            QVERIFY2(r.err.startsWith("petario-rtf: ") && r.err.endsWith('\n') && r.err.count('\n') == 1,
                     r.err.constData());
        } else {
            QVERIFY(r.err.contains("usage"));
        }
    }

    void help()
    {
        // --help is not a failure: it exits 0 and lists each command's synopsis on stdout.
        const Run r = tool({u"--help"_s});
        QCOMPARE(r.status, 0);
        for (const char *command : {"text FILE", "html FILE", "rtf IN OUT", "import IN OUT"})
            QVERIFY2(r.out.contains(command), command);
    }
};

QTEST_MAIN(TestPetarioRtf)
#include "tst_petario_rtf.moc"
