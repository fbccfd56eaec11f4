// The RTF writer: what it writes reads back as the same document, the
// same document always gives the same bytes, and a second round changes
// nothing.
#include "allocation_limit.h"
#include "rtf_test_support.h"
#include "rtf/list_table.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

using namespace rtftest;
using namespace Qt::StringLiterals;

namespace {

// A picture is described by its size, stored kind, SHA-1 of its original bytes and its link, so
// picture identity is compared without dumping the bytes. For other runs only set or non-normal
// properties are listed.
QString describeFormat(const QTextCharFormat &f, const QTextDocument &doc)
{
    if (f.isImageFormat()) {
        const QTextImageFormat i = f.toImageFormat();
        const picture::Original o = picture::original(doc, i);
        return u"picture %1x%2 kind %3 sha %4 link %5"_s.arg(i.width()).arg(i.height()).arg(int(o.kind))
            .arg(QString::fromLatin1(QCryptographicHash::hash(o.bytes, QCryptographicHash::Sha1).toHex()),
                 i.anchorHref());
    }
    QStringList p;
    QString family = f.fontFamilies().toStringList().value(0);
    // An unset family or size falls back to the document default, so a run that inherits the
    // default compares equal to one that names it.
    p << (family.isEmpty() ? doc.defaultFont().family() : family);
    p << QString::number(f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF());
    if (f.fontWeight() >= QFont::Bold) p << u"bold"_s;
    if (f.fontItalic()) p << u"italic"_s;
    if (f.underlineStyle() != QTextCharFormat::NoUnderline) p << u"ul%1"_s.arg(int(f.underlineStyle()));
    if (f.fontStrikeOut()) p << u"strike"_s;
    if (f.verticalAlignment() != QTextCharFormat::AlignNormal) p << u"va%1"_s.arg(int(f.verticalAlignment()));
    // Colours appear only when the property is set, so an absent colour and an explicit one
    // differ.
    if (f.hasProperty(QTextFormat::ForegroundBrush)) p << u"fg"_s + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush)) p << u"bg"_s + f.background().color().name();
    // A web address may come back in its ASCII (percent-encoded) form.
    if (f.isAnchor()) p << u"link "_s + QString::fromLatin1(QUrl(f.anchorHref()).toEncoded());
    return p.join(u' ');
}

QString describeBlock(const QTextBlock &b, const QTextDocument &doc)
{
    const QTextBlockFormat f = b.blockFormat();
    // Alignment is masked to its horizontal bits. For example, the centred heading prints align4,
    // the value of Qt::AlignHCenter.
    QString s = u"P align%1 li%2 ri%3 fi%4 sb%5 sa%6 lh%7/%8 pb%9 |"_s
                    .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                    .arg(f.leftMargin()).arg(f.rightMargin()).arg(f.textIndent())
                    .arg(f.topMargin()).arg(f.bottomMargin())
                    .arg(f.lineHeight()).arg(f.lineHeightType()).arg(int(f.pageBreakPolicy()));
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        s += u" [%1]{%2}"_s.arg(frag.text(), describeFormat(frag.charFormat(), doc));
    }
    return s;
}

// This is declared ahead because describeRange and describeFrame call each other to walk nested
// tables.
void describeFrame(QTextFrame *frame, const QTextDocument &doc, QStringList *out, const QString &indent);

template <typename It>
void describeRange(It it, const QTextDocument &doc, QStringList *out, const QString &indent)
{
    // The iterator needs only atEnd, currentFrame and currentBlock. A child frame is walked in
    // place, and positions with neither a frame nor a valid block are skipped.
    for (; !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame())
            describeFrame(child, doc, out, indent);
        else if (it.currentBlock().isValid())
            *out << indent + describeBlock(it.currentBlock(), doc);
    }
}

void describeFrame(QTextFrame *frame, const QTextDocument &doc, QStringList *out, const QString &indent)
{
    auto *table = qobject_cast<QTextTable *>(frame);
    // A frame that is not a table is flattened at the same indent, so frame boundaries themselves
    // are not compared.
    if (!table) {
        describeRange(frame->begin(), doc, out, indent);
        return;
    }
    *out << indent + u"table %1x%2"_s.arg(table->rows()).arg(table->columns());
    for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
            *out << indent + u" cell %1,%2"_s.arg(r).arg(c);
            describeRange(table->cellAt(r, c).begin(), doc, out, indent + u"  "_s);
        }
}

// Everything a round trip must keep: paragraphs and their formats, runs and
// theirs, tables and the text in each cell, links, pictures' bytes.
QStringList describe(const QTextDocument &doc)
{
    // The title leads the list so that losing it shows as a difference.
    QStringList out{u"title "_s + doc.metaInformation(QTextDocument::DocumentTitle)};
    describeFrame(doc.rootFrame(), doc, &out, QString());
    return out;
}

// Every list paragraph: its text, its list's style, indent, prefix,
// suffix and start, and its place in the list.
QStringList describeLists(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextList *list = b.textList();
        if (!list)
            continue;
        const QTextListFormat f = list->format();
        // An unset suffix counts as "." and a missing Start as 1, so a list that states these
        // defaults matches one that leaves them out. The item index comes from itemNumber.
        out << u"%1: style %2 indent %3 [%4|%5] from %6, item %7"_s.arg(b.text())
                   .arg(int(f.style())).arg(f.indent())
                   .arg(f.numberPrefix(), f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix() : u"."_s)
                   .arg(f.hasProperty(rtf::listproperty::Start) ? f.intProperty(rtf::listproperty::Start) : 1)
                   .arg(list->itemNumber(b));
    }
    return out;
}

// Every run built here names a family and a size explicitly, Arial 11 unless told otherwise.
QTextCharFormat run(const QString &family = u"Arial"_s, double size = 11)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{family});
    f.setFontPointSize(size);
    return f;
}

// A document with every feature the reader and writer handle.
void buildFeatureDocument(QTextDocument *doc)
{
    // The title holds CJK text and braces so that metadata escaping is exercised.
    doc->setMetaInformation(QTextDocument::DocumentTitle, u"切り抜き帳 {1}"_s);
    QTextCursor c(doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    c.insertText(u"見出し：切り抜き帳"_s, run(u"ＭＳ ゴシック"_s, 16));
    QTextBlockFormat indented;
    indented.setLeftMargin(48);
    indented.setRightMargin(24);
    indented.setTextIndent(-16);
    indented.setTopMargin(8);
    indented.setBottomMargin(4);
    // A proportional 150 here and a fixed 20 in the next paragraph cover two line-height types.
    indented.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    c.insertBlock(indented);
    QTextCharFormat f = run();
    c.insertText(u"plain "_s, f);
    f.setFontWeight(QFont::Bold);
    c.insertText(u"bold "_s, f);
    f = run(u"Times New Roman"_s, 13);
    f.setFontItalic(true);
    f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    c.insertText(u"italic wave "_s, f);
    f = run();
    f.setFontStrikeOut(true);
    f.setForeground(QColor(200, 10, 30));
    f.setBackground(QColor(255, 255, 0));
    c.insertText(u"struck colours "_s, f);
    f = run();
    f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    c.insertText(u"sup"_s, f);
    f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    c.insertText(u"sub"_s, f);
    c.insertText(u" escapes \\ { } tab\there\u2028line nbsp\u00A0x 𠮷 ｱｲ é ü 日本語の文章"_s, run());
    // Control characters must survive too, because describe compares fragment text exactly.
    c.insertText(u" controls \x01\x0b\x0c\x1f\x7f"_s, run());

    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    right.setLineHeight(20, QTextBlockFormat::FixedHeight);
    right.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.insertBlock(right);
    c.insertText(u"see "_s, run());
    QTextCharFormat link = run();
    link.setAnchor(true);
    // The href holds non-ASCII, & and a double quote. describeFormat compares its percent-encoded
    // form.
    link.setAnchorHref(u"https://example.com/記事?a=1&b=\"q\""_s);
    link.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    c.insertText(u"the article"_s, link);
    // This picture is also a link, so both features must survive on one character.
    QTextImageFormat linkedPicture =
        picture::add(doc, encoded(sampleImage(8, 8), "PNG"), picture::Kind::Png, QSizeF(16, 16));
    linkedPicture.setAnchor(true);
    linkedPicture.setAnchorHref(u"https://example.com/photo"_s);
    c.insertImage(linkedPicture);
    c.insertText(u" now"_s, run());

    c.insertBlock(QTextBlockFormat());
    c.insertText(u"pictures: "_s, run());
    // There is one picture of each kind. The JPEG has no size given, and the EMF's bytes differ
    // from the WMF's by an appended suffix, so their hashes differ.
    c.insertImage(picture::add(doc, encoded(sampleImage(40, 20), "PNG"), picture::Kind::Png, QSizeF(80, 40)));
    c.insertImage(picture::add(doc, encoded(sampleImage(32, 32), "JPEG"), picture::Kind::Jpeg));
    c.insertImage(picture::add(doc, sampleWmf(), picture::Kind::Wmf, QSizeF(96, 48)));
    c.insertImage(picture::add(doc, sampleWmf() + "emf", picture::Kind::Emf, QSizeF(30, 60)));

    c.insertBlock(QTextBlockFormat());
    c.insertText(u"a table follows"_s, run());
    // The 2x3 table has a two-paragraph cell at 1,2, and cell 1,0 holds text followed by a nested
    // 1x2 table.
    QTextTable *table = c.insertTable(2, 3);
    table->cellAt(0, 0).firstCursorPosition().insertText(u"セル一"_s, run());
    table->cellAt(0, 1).firstCursorPosition().insertText(u"two"_s, run());
    QTextCursor cell = table->cellAt(1, 2).firstCursorPosition();
    cell.insertText(u"first line"_s, run());
    cell.insertBlock();
    cell.insertText(u"second line"_s, run());
    QTextCursor nestedAt = table->cellAt(1, 0).firstCursorPosition();
    nestedAt.insertText(u"before nested"_s, run());
    QTextTable *nested = nestedAt.insertTable(1, 2);
    nested->cellAt(0, 0).firstCursorPosition().insertText(u"inner a"_s, run());
    nested->cellAt(0, 1).firstCursorPosition().insertText(u"inner b"_s, run());

    // The cursor moves to End to leave the table, so the following text lands after it. The two
    // insertBlock calls then leave one empty paragraph.
    c.movePosition(QTextCursor::End);
    c.insertText(u"after the table"_s, run());
    c.insertBlock(QTextBlockFormat());
    c.insertBlock(QTextBlockFormat());
    c.insertText(u"after an empty paragraph"_s, run());
}

// A read failure only warns, so the caller still compares the written bytes and the failure shows
// up there.
QByteArray roundTrip(const QByteArray &rtf, QTextDocument *doc)
{
    const rtf::ReadResult r = rtf::read(rtf, doc);
    if (!r.ok())
        qWarning() << r.error << r.offset;
    return rtf::write(*doc);
}

} // namespace

class TestRtfWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripKeepsEverything()
    {
        QTextDocument doc;
        buildFeatureDocument(&doc);
        const QByteArray written = rtf::write(doc);
        QTextDocument back;
        QCOMPARE(rtf::read(written, &back).status, rtf::ReadResult::Ok);
        const QStringList before = describe(doc);
        const QStringList after = describe(back);
        // Lines are compared one by one before the sizes are, so a mismatch reports the first
        // differing line and not just a count.
        for (qsizetype i = 0; i < qMin(before.size(), after.size()); ++i)
            QCOMPARE(after.at(i), before.at(i));
        QCOMPARE(after.size(), before.size());
    }

    void sameDocumentSameBytes()
    {
        QTextDocument doc;
        buildFeatureDocument(&doc);
        // Two writes of one document, and a write of a second document built the same way, must
        // give equal bytes, so the output may depend only on content.
        QCOMPARE(rtf::write(doc), rtf::write(doc));
        QTextDocument other;
        buildFeatureDocument(&other);
        QCOMPARE(rtf::write(other), rtf::write(doc));
    }

    // A file read and written, then read and written again, gives the same
    // bytes the second time.
    void stable_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTextDocument doc;
        buildFeatureDocument(&doc);
        // The writer's own output serves as one input.
        QTest::newRow("feature document") << rtf::write(doc);
        // This input uses code page 932, fonts named in hex bytes, and text after the closing
        // brace.
        QTest::newRow("word-like")
            << QByteArray(R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\froman\fcharset0 Century;}{\f1\fnil\fcharset128 \'82\'6c\'82\'72 \'96\'be\'92\'a9;}})"
                          R"(\pard\plain\f1\fs21 \'93\'fa\'96\'7b{\b\f0 bold}\par\pard\qc\par}\'82)");
        // Here a table is both the first and the last thing, with no paragraph outside it.
        QTest::newRow("table first and last")
            << QByteArray(R"({\rtf1\trowd\cellx1\pard\intbl a\cell\row\trowd\cellx1\pard\intbl b\cell\row})");
        QTest::newRow("empty") << QByteArray(R"({\rtf1})");
        QTest::newRow("empty paragraphs") << QByteArray(R"({\rtf1\par\par\par})");
        // A picture sits inside a hyperlink field's result, between text.
        QTest::newRow("pictures in a link")
            << "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt a{\\pict\\pngblip "
                   + encoded(sampleImage(3, 3), "PNG").toHex() + "}b}}}";
    }

    void stable()
    {
        QFETCH(QByteArray, rtf);
        QTextDocument first;
        const QByteArray once = roundTrip(rtf, &first);
        QTextDocument second;
        const QByteArray twice = roundTrip(once, &second);
        // The first write may differ from the input. Only the second pass must reproduce the
        // first.
        QCOMPARE(twice, once);
    }

    void writesPortableRtf()
    {
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText(u"a\\b{c}d ｱ あ é 𠮷"_s, run(u"ＭＳ 明朝"_s));
        const QByteArray out = rtf::write(doc);
        QVERIFY(out.startsWith("{\\rtf1\\ansi"));
        QVERIFY(out.endsWith("}\n"));
        // Backslashes and braces in text are escaped with a backslash.
        QVERIFY(out.contains(R"(a\\b\{c\}d )"));
        // Signed 16-bit \uN, with the Shift-JIS bytes as the fallback where
        // there are any and "?" elsewhere; \ucN counts them.
        QVERIFY(out.contains(R"(\u-143\'b1)"));
        QVERIFY(out.contains(R"(\uc2\u12354\'82\'a0)"));
        // é is U+00E9 = 233, with "?" as its fallback, so the count returns to 1.
        QVERIFY(out.contains(R"(\uc1\u233?)"));
        // 𠮷 is written as its two UTF-16 halves: 0xD842 = 55362 gives −10174, and 0xDFB7 = 57271
        // gives −8265.
        QVERIFY(out.contains(R"(\u-10174?\u-8265?)"));
        // A Japanese font is declared with the Shift-JIS charset, its name
        // in that code page.
        QVERIFY(out.contains(R"(\fcharset128 \'82\'6c\'82\'72 \'96\'be\'92\'a9;)"));
        // Every byte of the output must be below 0x80.
        for (char c : out)
            QVERIFY2(uchar(c) < 0x80, "the writer emits 7-bit RTF only");
    }

    // A long paragraph is escaped a slice at a time: no allocation much
    // bigger than the RTF written, however the text escapes.
    void longParagraphWrittenInSlices()
    {
        if (!allocationlimit::available())
            QSKIP("this build has an allocator of its own (a sanitizer)");
        QTextDocument doc;
        QString text;
        for (int i = 0; i < 1 << 18; ++i)
            text += u"word 語 "_s;  // 2 Mi characters, 3 MB of RTF
        QTextCursor(&doc).insertText(text, run(u"ＭＳ 明朝"_s));
        QByteArray out;
        {
            // The cap is 32 << 20 = 33,554,432 bytes, and it applies only inside this scope. The
            // read below is not limited.
            const allocationlimit::Scope limit(32 << 20);
            out = rtf::write(doc);
            QCOMPARE(allocationlimit::refused(), 0);
        }
        QTextDocument back;
        QCOMPARE(rtf::read(out, &back).status, rtf::ReadResult::Ok);
        // The text must compare equal after the read, so slicing must not split an escape.
        QCOMPARE(back.toPlainText(), text);
    }

    void picturesKeepTheirBytes()
    {
        const QByteArray jpeg = encoded(sampleImage(16, 16), "JPEG");
        const QByteArray wmf = sampleWmf();
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertImage(picture::add(&doc, jpeg, picture::Kind::Jpeg));
        c.insertImage(picture::add(&doc, wmf, picture::Kind::Wmf, QSizeF(20, 10)));
        // A picture with no original, as an import leaves it: written as PNG.
        doc.addResource(QTextDocument::ImageResource, QUrl(u"pasted.png"_s), sampleImage(5, 7));
        QTextImageFormat plain;
        plain.setName(u"pasted.png"_s);
        // This image is referred to only by resource name.
        c.insertImage(plain);

        const QByteArray out = rtf::write(doc);
        QVERIFY(out.contains("\\jpegblip"));
        // The JPEG and WMF originals appear in the output as hex of their exact bytes. The pasted
        // image is checked only by decoding it.
        QVERIFY(out.contains(jpeg.toHex()));
        QVERIFY(out.contains("\\wmetafile8"));
        QVERIFY(out.contains(wmf.toHex()));
        QVERIFY(out.contains("\\pngblip"));

        QTextDocument back;
        QCOMPARE(rtf::read(out, &back).status, rtf::ReadResult::Ok);
        const QList<QTextImageFormat> pics = rtftest::pictures(back);
        // Pictures come back in document order, so index 0 is the JPEG, 1 the WMF and 2 the pasted
        // image.
        QCOMPARE(pics.size(), 3);
        QCOMPARE(picture::original(back, pics[0]).bytes, jpeg);
        QCOMPARE(picture::original(back, pics[1]).bytes, wmf);
        QCOMPARE(picture::original(back, pics[1]).kind, picture::Kind::Wmf);
        // The WMF keeps the 20x10 size it was given.
        QCOMPARE(QSizeF(pics[1].width(), pics[1].height()), QSizeF(20, 10));
        QImage png;
        QVERIFY(png.loadFromData(picture::original(back, pics[2]).bytes, "PNG"));
        QCOMPARE(png.size(), QSize(5, 7));
    }

    // An embedded object (here a spreadsheet) is shown by its result's
    // picture and written back whole: its data is not ours to drop.
    void embeddedObjectsKeptWhole_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("in the body") << QByteArray("{\\rtf1\\ansi before ") << QByteArray(" after}");
        QTest::newRow("in a table") << QByteArray("{\\rtf1\\ansi\\trowd\\cellx900\\cellx1800\\pard\\intbl before\\cell ")
                                    << QByteArray("\\cell\\row\\pard after\\par}");
    }

    void embeddedObjectsKeptWhole()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QByteArray object = "{\\object\\objemb\\objw2000\\objh1000{\\*\\objclass Excel.Sheet.8}"
                                  "{\\*\\objdata 01050000020000000b000000457863656c2e53686565742e3800}"
                                  "{\\result{\\pict\\wmetafile8\\picwgoal2000\\pichgoal1000 "
                                  + sampleWmf().toHex() + "}}}";
        QTextDocument doc;
        QCOMPARE(rtf::read(before + object + after, &doc).status, rtf::ReadResult::Ok);
        const QList<QTextImageFormat> pics = rtftest::pictures(doc);
        QCOMPARE(pics.size(), 1);
        // The object group is kept byte for byte as it was read.
        QCOMPARE(picture::object(doc, pics[0]), object);

        const QByteArray written = rtf::write(doc);
        QVERIFY2(written.contains(object), written.constData());
        // Its result picture is written only inside the kept object, not a second time on its own.
        QCOMPARE(written.count("\\wmetafile8"), 1);
        QTextDocument back;
        QCOMPARE(rtf::read(written, &back).status, rtf::ReadResult::Ok);
        QCOMPARE(back.toPlainText(), doc.toPlainText());
        QCOMPARE(rtf::write(back), written);
    }

    // \object met after text in its group: the group is not the object's
    // own, and kept whole it would bring that text back a second time.
    void objectAfterTextInItsGroupNotKept()
    {
        // Here \object comes after "before" in the same group.
        const QByteArray rtf = "{\\rtf1\\ansi {before \\object\\objemb{\\*\\objdata 0105}"
                               "{\\result{\\pict\\wmetafile8\\picwgoal2000\\pichgoal1000 "
                               + sampleWmf().toHex() + "}}} after}";
        QTextDocument doc;
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        const QList<QTextImageFormat> pics = rtftest::pictures(doc);
        QCOMPARE(pics.size(), 1);
        // An empty object means the picture is kept as an ordinary picture.
        QVERIFY(picture::object(doc, pics[0]).isEmpty());

        const QByteArray written = rtf::write(doc);
        // "before" appears only once in the output.
        QCOMPARE(written.count("before"), 1);
        QTextDocument back;
        QCOMPARE(rtf::read(written, &back).status, rtf::ReadResult::Ok);
        QCOMPARE(back.toPlainText(), doc.toPlainText());
        QCOMPARE(rtf::write(back), written);
    }

    // What the writer fuzzer holds for any input, over every input it ever
    // found a fault with: what is written reads back whole, as the same
    // text, and writing that again gives the same bytes.
    void fuzzFindingsRoundTrip_data()
    {
        QTest::addColumn<QString>("path");
        // The folder comes from a macro set at build time.
        const QDir folder(QStringLiteral(PETARIO_FUZZ_REGRESSIONS));
        const QStringList names = folder.entryList(QDir::Files, QDir::Name);
        // An empty or missing folder fails here, so the test cannot pass with no rows.
        QVERIFY(!names.isEmpty());
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << folder.filePath(name);
    }

    void fuzzFindingsRoundTrip()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTextDocument doc;
        const rtf::ReadResult read = rtf::read(file.readAll(), &doc);
        // Inputs read as NotRtf or Failed are skipped. Any other status must round-trip.
        if (read.status == rtf::ReadResult::NotRtf || read.status == rtf::ReadResult::Failed)
            QSKIP("nothing read: nothing to write");
        const QByteArray once = rtf::write(doc);
        QTextDocument again;
        // The second read must be fully Ok even when the first was not.
        QCOMPARE(rtf::read(once, &again).status, rtf::ReadResult::Ok);
        QCOMPARE(again.toPlainText(), doc.toPlainText());
        QCOMPARE(rtf::write(again), once);
    }

    // Lists are written as RTF lists and read back as the same QTextLists;
    // each paragraph carries its label in \listtext for other readers.
    void listsRoundTrip_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QByteArrayList>("labels");  // \listtext written, in order
        QTest::newRow("numbers and bullets")
            << u"<ol><li>one</li><li>two<ul><li>dot</li><li>dot</li></ul></li><li>three</li></ol>"
               "<p>between</p><ol type=\"a\"><li>x</li></ol><ul type=\"square\"><li>y</li></ul>"_s
            << QByteArrayList{"1.", "2.", "\\u8226?", "\\u8226?", "3.", "a.", "\\u9642?"};
        QTest::newRow("roman") << u"<ol type=\"I\"><li>i</li><li>ii</li><li>iii</li><li>iv</li></ol>"_s
                               << QByteArrayList{"I.", "II.", "III.", "IV."};
    }

    void listsRoundTrip()
    {
        QFETCH(QString, html);
        QFETCH(QByteArrayList, labels);
        QTextDocument doc;
        doc.setHtml(html);
        const QByteArray written = rtf::write(doc);
        qsizetype at = 0;
        for (const QByteArray &label : labels) {
            // Each search starts from the previous match, so the labels must appear in this order.
            at = written.indexOf("{\\listtext " + label, at);
            QVERIFY2(at >= 0, label.constData());
        }
        QTextDocument back;
        QCOMPARE(rtf::read(written, &back).status, rtf::ReadResult::Ok);
        QCOMPARE(describeLists(back), describeLists(doc));
        QCOMPARE(rtf::write(back), written);
    }

    // A list read from a file keeps its own level text, number format and
    // start value through any number of saves, though Qt draws neither.
    void listFromFileKeptAsItCame()
    {
        // A list level in a file sets its own level text, number format and start of 7. The output
        // shows its items labelled (07) and (08).
        const QByteArray rtf =
            R"({\rtf1\ansi{\*\listtable{\list\listid42{\listlevel\levelnfc22\levelstartat7\levelfollow1)"
            R"({\leveltext\'04(\'00)\u9733?;}}}}{\*\listoverridetable{\listoverride\listid42\ls3}})"
            R"(\pard\ls3 a\par\pard\ls3 b\par})";
        QTextDocument first;
        QCOMPARE(rtf::read(rtf, &first).status, rtf::ReadResult::Ok);
        const QByteArray once = rtf::write(first);
        QVERIFY(once.contains(R"({\listtext (07)\uc2\u9733\'81\'9a })"));
        QVERIFY(once.contains(R"({\listtext (08)\uc2\u9733\'81\'9a })"));
        QVERIFY(once.contains("\\levelnfc22"));
        QVERIFY(once.contains("\\levelstartat7"));
        QTextDocument second;
        QCOMPARE(rtf::read(once, &second).status, rtf::ReadResult::Ok);
        const QTextListFormat a = first.begin().textList()->format();
        const QTextListFormat b = second.begin().textList()->format();
        // The four list properties are compared raw between the first and second reads.
        for (int p : {int(rtf::listproperty::Start), int(rtf::listproperty::NumberFormat), int(rtf::listproperty::Text),
                      int(rtf::listproperty::Follow)})
            QCOMPARE(b.property(p), a.property(p));
        QCOMPARE(rtf::write(second), once);
    }

    // A long list goes on in a QTextList of its own every thousand items,
    // numbered on; it is written as one list, its labels counted on.
    void longList()
    {
        QByteArray rtf = R"({\rtf1\ansi{\*\listtable{\list\listid1{\listlevel\levelnfc0{\leveltext\'02\'00.;}}}})"
                         R"({\*\listoverridetable{\listoverride\listid1\ls1}})";
        // 2500 items in one RTF list go into QTextLists of 1–1000, 1001–2000 and 2001–2500, so the
        // last one starts at 2001.
        for (int i = 1; i <= 2500; ++i)
            rtf += "\\pard\\ls1 item " + QByteArray::number(i) + "\\par\n";
        rtf += "}";
        QTextDocument doc;
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        const QTextBlock last = blockWith(doc, u"item 2500"_s);
        QVERIFY(last.textList());
        QCOMPARE(last.textList()->format().intProperty(rtf::listproperty::Start), 2001);
        // Items 1000 and 2500 lie in different QTextLists.
        QVERIFY(last.textList() != blockWith(doc, u"item 1000"_s).textList());
        const QByteArray written = rtf::write(doc);
        // The label is counted on to 2500, though the QTextList for that item starts at 2001.
        QVERIFY(written.contains("{\\listtext 2500.\\tab}"));
        // Only one list override is written for all the QTextLists.
        QCOMPARE(written.count("\\listoverride\\"), 1);
        QTextDocument back;
        QCOMPARE(rtf::read(written, &back).status, rtf::ReadResult::Ok);
        QCOMPARE(describeLists(back), describeLists(doc));
    }
};

QTEST_MAIN(TestRtfWriter)
#include "tst_rtf_writer.moc"
