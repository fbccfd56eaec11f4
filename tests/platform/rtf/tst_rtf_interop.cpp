// Other programs and our files: what we write opens in LibreOffice and
// AbiWord with the same text, and what LibreOffice, AbiWord and pandoc
// write of a sample document reads back right here.
#include "rtf_test_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

using namespace rtftest;
using namespace Qt::StringLiterals;

namespace {

// ASCII: AbiWord garbles other characters in a link's address, ours or its own.
const QString kLink = u"https://example.com/kiji/page?id=1"_s;

// Japanese text, formatting, a table, a link and a picture.
void buildSample(QTextDocument *doc)
{
    // Every run starts from the plain format's font and size, so each derived format differs from
    // it only in the property it sets. checkSample later finds these runs by their text and checks
    // that property.
    QTextCursor c(doc);
    QTextCharFormat plain;
    plain.setFontFamilies({u"IPAGothic"_s});
    plain.setFontPointSize(11);
    c.insertText(u"日本語の切り抜き：今日の東京は晴れ。"_s, plain);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    c.insertText(u"太字の見出し"_s, bold);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);
    italic.setForeground(QColor(0, 0, 200));
    c.insertText(u" italic blue"_s, italic);
    // insertBlock starts a new paragraph. The first paragraph holds the plain, bold and italic
    // runs that checkSample looks up by text.
    c.insertBlock();
    c.insertText(u"記事は "_s, plain);
    // A link is an anchor with an href. The underline is only its look and is not checked.
    QTextCharFormat link = plain;
    link.setAnchor(true);
    link.setAnchorHref(kLink);
    link.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    c.insertText(u"こちらのリンク"_s, link);
    c.insertText(u" から。"_s, plain);
    c.insertBlock();
    // The 24 by 16 PNG is stored through picture::add with its original bytes, so checkSample can
    // decode it again and compare its size after another program's round trip.
    c.insertImage(picture::add(doc, encoded(sampleImage(24, 16), "PNG"), picture::Kind::Png));
    c.insertBlock();
    // The cells are filled through cellAt: index i maps to row i / 2 and column i % 2, so i = 3
    // gives row 1, column 1, which is "cell D".
    QTextTable *t = c.insertTable(2, 2);
    const QStringList cells{u"セルA"_s, u"セルB"_s, u"cell C"_s, u"cell D"_s};
    for (int i = 0; i < 4; ++i)
        t->cellAt(i / 2, i % 2).firstCursorPosition().insertText(cells[i], plain);
    // Moving to End takes the cursor out of the table, so the last paragraph follows the table
    // instead of going into a cell.
    c.movePosition(QTextCursor::End);
    c.insertText(u"おわり"_s, plain);
}

// What reading another program's copy of the sample must give.
void checkSample(const QTextDocument &doc, bool withPicture)
{
    // The check is containment, not equality, so line breaks, spaces or labels another program
    // adds around these runs do not fail it.
    const QString text = doc.toPlainText();
    for (const QString &s : {u"日本語の切り抜き：今日の東京は晴れ。"_s, u"太字の見出し"_s, u"こちらのリンク"_s,
                             u"セルA"_s, u"cell D"_s, u"おわり"_s})
        QVERIFY2(text.contains(s), qPrintable(s + u" missing from: "_s + text));
    QCOMPARE(formatOf(doc, u"太字の見出し"_s).fontWeight(), int(QFont::Bold));
    QVERIFY(formatOf(doc, u"italic blue"_s).fontItalic());
    // Both sides go through QUrl::toEncoded, so an href that another writer percent-encodes
    // compares equal to kLink.
    QCOMPARE(QUrl(formatOf(doc, u"こちらのリンク"_s).anchorHref()).toEncoded(), QUrl(kLink).toEncoded());

    // Only the root frame's direct children are searched, and the first table found is used.
    QTextTable *table = nullptr;
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable *>(f)))
            break;
    QVERIFY2(table, "no table");
    QCOMPARE(table->rows(), 2);
    // Rows must be exactly two, but columns are bounded only from below, so a copy with an extra
    // column still passes if the named cells are in place.
    QVERIFY(table->columns() >= 2);
    // Selects from the cell's first to its last cursor position and trims the result, so spaces or
    // line ends a writer leaves in a cell are ignored.
    auto cellText = [table](int r, int c) {
        QTextCursor cur = table->cellAt(r, c).firstCursorPosition();
        cur.setPosition(table->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cur.selectedText().trimmed();
    };
    QCOMPARE(cellText(0, 0), u"セルA"_s);
    QCOMPARE(cellText(0, 1), u"セルB"_s);
    QCOMPARE(cellText(1, 1), u"cell D"_s);

    // The stored original bytes must decode to an image of the sample's 24 by 16 pixels, so a
    // writer that rescales the picture fails here.
    if (withPicture) {
        const QList<QTextImageFormat> pics = pictures(doc);
        QVERIFY2(!pics.isEmpty(), "no picture");
        const picture::Original o = picture::original(doc, pics.first());
        QImage image;
        QVERIFY(image.loadFromData(o.bytes));
        QCOMPARE(image.size(), QSize(24, 16));
    }
}

// Drops white space, U+FFFC (which stands for a picture) and the byte-order mark U+FEFF. Text
// exports that lay out paragraphs or picture places differently then still compare equal.
QString normalised(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace() && c != QChar(0xFFFC) && c != QChar(0xFEFF))
            out += c;
    return out;
}

} // namespace

// All tests share one temporary folder. initTestCase writes ours.rtf there, and each peer test
// converts from that file, so it must run first. A missing program skips only the tests that use
// it.
class TestRtfInterop : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Full paths of the other programs, or empty when they are not on PATH. Each test checks its
    // own and skips.
    QString soffice_, abiword_, pandoc_;

    QString path(const QString &name) const { return dir_.filePath(name); }

    // Output is merged and printed only on a non-zero exit. After a timeout the process is killed
    // and waited for, so it does not outlive the test. Success needs a normal exit and code 0.
    bool run(const QString &program, const QStringList &args, int seconds = 180)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(seconds * 1000)) {
            p.kill();
            p.waitForFinished();
            qWarning() << program << "timed out";
            return false;
        }
        if (p.exitCode() != 0)
            qWarning() << program << p.readAll();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // LibreOffice with a profile of its own: it runs as root in CI, and
    // must not meet another instance's profile.
    bool convertWithLibreOffice(const QString &in, const QString &filter, const QString &outDir)
    {
        // The profile folder is inside dir_, so it goes away with the other files unless
        // PETARIO_KEEP_PEER_FILES keeps them.
        return run(soffice_, {u"-env:UserInstallation=file://"_s + path(u"lo-profile"_s), u"--headless"_s,
                              u"--convert-to"_s, filter, u"--outdir"_s, outDir, in});
    }

    // A missing or unreadable file gives empty bytes, so a conversion that wrote nothing fails at
    // the comparison that follows.
    QByteArray readFile(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // QVERIFY returns from this helper only: a failed open is recorded, but the caller goes on.
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // PETARIO_KEEP_PEER_FILES=1 keeps the other programs' files to look at.
        if (!qEnvironmentVariableIsEmpty("PETARIO_KEEP_PEER_FILES")) {
            dir_.setAutoRemove(false);
            qInfo() << "peer files in" << dir_.path();
        }
        // findExecutable searches PATH and gives an empty string when the program is absent.
        soffice_ = QStandardPaths::findExecutable(u"soffice"_s);
        abiword_ = QStandardPaths::findExecutable(u"abiword"_s);
        pandoc_ = QStandardPaths::findExecutable(u"pandoc"_s);
        // The sample is written once here. The tests that compare text build it again to get the
        // expected text, because this document is gone when initTestCase returns.
        QTextDocument doc;
        buildSample(&doc);
        writeFile(path(u"ours.rtf"_s), rtf::write(doc));
    }

    void ourFileInLibreOffice()
    {
        if (soffice_.isEmpty())
            QSKIP("soffice (LibreOffice) is not installed");
        // LibreOffice names the output after the input, so the text lands in lo-txt/ours.txt.
        QVERIFY(convertWithLibreOffice(path(u"ours.rtf"_s), u"txt:Text (encoded):UTF8"_s, path(u"lo-txt"_s)));
        QTextDocument doc;
        buildSample(&doc);
        const QString theirs = QString::fromUtf8(readFile(path(u"lo-txt/ours.txt"_s)));
        QCOMPARE(normalised(theirs), normalised(doc.toPlainText()));

        // And its HTML keeps the formatting, the link, the table and the picture.
        QVERIFY(convertWithLibreOffice(path(u"ours.rtf"_s), u"html"_s, path(u"lo-html"_s)));
        const QString html = QString::fromUtf8(readFile(path(u"lo-html/ours.html"_s)));
        // The second form also matches when other markup comes between the heading and its closing
        // tag.
        QVERIFY(html.contains(u"<b>太字の見出し</b>"_s) || html.contains(u"<b>太字の見出し"_s));
        // The address is accepted either percent-encoded or as written.
        QVERIFY2(html.contains(QString::fromLatin1(QUrl(kLink).toEncoded())) || html.contains(kLink),
                 "the link is lost");
        QVERIFY(html.contains(u"<table"_s));
        QVERIFY(html.contains(u"<img"_s));
    }

    void ourFileInAbiWord()
    {
        if (abiword_.isEmpty())
            QSKIP("abiword is not installed");
        // --to picks the output format and --to-name the output file.
        QVERIFY(run(abiword_, {u"--to=txt"_s, u"--to-name="_s + path(u"abi.txt"_s), path(u"ours.rtf"_s)}));
        QTextDocument doc;
        buildSample(&doc);
        QCOMPARE(normalised(QString::fromUtf8(readFile(path(u"abi.txt"_s)))), normalised(doc.toPlainText()));
    }

    void libreOfficesRtf()
    {
        if (soffice_.isEmpty())
            QSKIP("soffice (LibreOffice) is not installed");
        // LibreOffice reads our sample and writes it with its own writer.
        QVERIFY(convertWithLibreOffice(path(u"ours.rtf"_s), u"odt"_s, path(u"lo-odt"_s)));
        QVERIFY(convertWithLibreOffice(path(u"lo-odt/ours.odt"_s), u"rtf"_s, path(u"lo-rtf"_s)));
        QTextDocument doc;
        // Only Ok passes: a copy that reads as Recovered or Damaged fails here, before any text is
        // compared.
        QCOMPARE(rtf::read(readFile(path(u"lo-rtf/ours.rtf"_s)), &doc).status, rtf::ReadResult::Ok);
        checkSample(doc, true);
    }

    void abiWordsRtf()
    {
        if (abiword_.isEmpty())
            QSKIP("abiword is not installed");
        QVERIFY(run(abiword_, {u"--to=rtf"_s, u"--to-name="_s + path(u"abi.rtf"_s), path(u"ours.rtf"_s)}));
        QTextDocument doc;
        // As with LibreOffice, AbiWord's RTF is a copy of ours written by AbiWord's own writer.
        QCOMPARE(rtf::read(readFile(path(u"abi.rtf"_s)), &doc).status, rtf::ReadResult::Ok);
        checkSample(doc, true);
    }

    void pandocsRtf()
    {
        if (pandoc_.isEmpty())
            QSKIP("pandoc is not installed");
        // pandoc writes RTF from HTML; its pictures are links, so none here.
        const QByteArray html = "<p>日本語の切り抜き：今日の東京は晴れ。<b>太字の見出し</b><i> italic blue</i></p>"
                                "<p>記事は <a href=\"" + kLink.toUtf8() + "\">こちらのリンク</a> から。</p>"
                                "<table><tr><td>セルA</td><td>セルB</td></tr><tr><td>cell C</td><td>cell D</td></tr></table>"
                                "<p>おわり</p>";
        // The HTML carries the same runs, link and table that checkSample expects, so the same
        // check applies to pandoc's RTF.
        writeFile(path(u"sample.html"_s), html);
        // -s makes pandoc write a standalone document, with the RTF header, instead of a fragment.
        QVERIFY(run(pandoc_, {u"-s"_s, u"-f"_s, u"html"_s, u"-t"_s, u"rtf"_s, u"-o"_s, path(u"pandoc.rtf"_s),
                              path(u"sample.html"_s)}));
        QTextDocument doc;
        QCOMPARE(rtf::read(readFile(path(u"pandoc.rtf"_s)), &doc).status, rtf::ReadResult::Ok);
        checkSample(doc, false);
    }
};

QTEST_MAIN(TestRtfInterop)
#include "tst_rtf_interop.moc"
