// The RTF reader: text in every encoding real files use, formatting,
// tables, links, pictures, and input that is cut short or hostile.
#include "allocation_limit.h"
#include "document_loader.h"
#include "rtf/document_builder.h"
#include "rtf/list_table.h"
#include "rtf_test_support.h"

#include <QDir>
#include <QStringEncoder>
#include <QTest>
#include <QTextList>
#include <QTextTable>

using namespace rtftest;
using namespace Qt::StringLiterals;

namespace {

// Reads into a fresh document and returns its plain text whatever the status. A status other than
// expected is recorded as a failure.
QString readText(const QByteArray &rtf, rtf::ReadResult::Status expected = rtf::ReadResult::Ok)
{
    QTextDocument doc;
    const rtf::ReadResult r = rtf::read(rtf, &doc);
    if (r.status != expected) {
        // Fails the test that asked, and lets it go on to say more.
        const QByteArray why = QStringLiteral("read status %1, expected %2: %3 at byte %4")
                                   .arg(int(r.status)).arg(int(expected)).arg(r.error).arg(r.offset)
                                   .toUtf8();
        // The failure is reported at this helper's file and line, not at the caller's.
        QTest::qFail(why.constData(), __FILE__, __LINE__);
    }
    return doc.toPlainText();
}

// text stored as UTF-16 in the given byte order, with its byte-order mark.
QByteArray utf16(const QString &text, QStringConverter::Encoding order)
{
    // WriteBom puts the two-byte mark first. The offsets in byteOrderMarks_data count it (2 + 2
    // per character).
    QStringEncoder encoder(order, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Shared font table: f0 has charset 0, f1 charset 128, f2 is Symbol with charset 2, and f3 has
// charset 204. Rows append it right after \ansi or \ansicpg.
const QByteArray fonts = R"({\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset128 MS Gothic;})"
                         R"({\f2\fnil\fcharset2 Symbol;}{\f3\fnil\fcharset204 Arial Cyr;}})";

} // namespace

class TestRtfReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, const QByteArray &rtf, const QString &text) {
            QTest::newRow(name) << rtf << text;
        };
        // Code pages: the document's, each font's charset, \cpg over both.
        row("ansicpg932 pairs", R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil Gothic;}}\'82\'a0\'82\'a2})", u"あい"_s);
        // The second byte of the pair is 0x5C, the code of a backslash. It must be taken as the
        // pair's trail byte and must not start a control word.
        row("trail byte 5c", R"({\rtf1\ansi\ansicpg932 \'95\'5c\'8e\'a6})", u"表示"_s);
        // Bytes above 0x7F written without \' escapes are decoded with the document's code page
        // too.
        row("raw shift-jis bytes", "{\\rtf1\\ansi\\ansicpg932 \x93\xfa\x8c\xea}", u"日語"_s);
        // In this code page a single byte can be a whole character; here it gives half-width
        // katakana.
        row("half-width katakana", R"({\rtf1\ansi\ansicpg932 \'b1})", u"ｱ"_s);
        // A font's \fcharset wins over the document's code page while that font is selected. f1's
        // pair is read by charset 128 and f0's byte by cp1252 in the same document.
        row("fcharset128 in cp1252 document", "{\\rtf1\\ansi\\ansicpg1252" + fonts + R"(\f1 \'93\'fa\f0 \'e9})", u"日é"_s);
        // The reverse case: in a cp932 document, f0's charset 0 makes each byte a character of its
        // own, so the quotes and é come out single instead of pairing up.
        row("western font in cp932 document", "{\\rtf1\\ansi\\ansicpg932" + fonts + R"(\f0 \'93caf\'e9\'94})", u"“café”"_s);
        row("fcharset204", "{\\rtf1\\ansi" + fonts + R"(\f3 \'c4})", u"Д"_s);
        // \cpg1251 in the font entry wins over its \fcharset0, giving the same Cyrillic letter
        // that fcharset204 gives in the row above.
        row("cpg over fcharset", R"({\rtf1\ansi{\fonttbl{\f0\fcharset0\cpg1251 X;}}\f0 \'c4})", u"Д"_s);
        // Builds a document with one font of charset cs, selects it and appends the escaped bytes.
        // Each row below checks one charset's decoding.
        auto charset = [](int cs, const char *hex) {
            return "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset" + QByteArray::number(cs) + " F;}}\\f0 "
                + QByteArray(hex) + "}";
        };
        row("fcharset129", charset(129, R"(\'c7\'d1\'b1\'b9)"), u"한국"_s);
        row("fcharset134", charset(134, R"(\'d6\'d0\'ce\'c4)"), u"中文"_s);
        row("fcharset136", charset(136, R"(\'a4\'a4\'a4\'e5)"), u"中文"_s);
        row("fcharset161", charset(161, R"(\'e1)"), u"α"_s);
        row("fcharset162", charset(162, R"(\'fe)"), u"ş"_s);
        row("fcharset177", charset(177, R"(\'e0)"), u"א"_s);
        row("fcharset178", charset(178, R"(\'c7)"), u"ا"_s);
        row("fcharset186", charset(186, R"(\'e0)"), u"ą"_s);
        row("fcharset222", charset(222, R"(\'a1)"), u"ก"_s);
        row("fcharset238", charset(238, R"(\'b3)"), u"ł"_s);
        row("fcharset77 mac roman", charset(77, R"(\'8e)"), u"é"_s);
        // The Symbol font's bytes give the characters the font draws, not the cp1252 characters
        // with the same codes.
        row("symbol font", "{\\rtf1\\ansi" + fonts + R"(\f2 \'b7\'61})", u"•α"_s);
        // \mac with \ansicpg10000 reads the bytes as Mac Roman. The next row reads them with
        // 10001.
        row("mac document", R"({\rtf1\mac\ansicpg10000 caf\'8e})", u"café"_s);
        row("mac japanese", R"({\rtf1\mac\ansicpg10001 \'82\'a0})", u"あ"_s);
        // Unicode escapes and their fallbacks.
        row("u with uc2 fallback", R"({\rtf1\ansi\ansicpg932\uc2\u26085\'93\'fa\u26412\'96\'7b})", u"日本"_s);
        row("negative u", R"({\rtf1\ansi\u-143?})", u"ｱ"_s);
        // -10174 + 65536 = 55362 (0xD842) and -8265 + 65536 = 57271 (0xDFB7). This high and low
        // surrogate pair must join into one character.
        row("surrogate pair", R"({\rtf1\ansi\u-10174?\u-8265?})", u"𠮷"_s);
        row("uc0", R"({\rtf1\ansi\uc0\u12354\u12356})", u"あい"_s);
        row("uc restored after group", R"({\rtf1\ansi\uc1{\uc2\u12354\'82\'a0}\u12356?})", u"あい"_s);
        row("fallback cut by group", R"({\rtf1\ansi\uc2\u12354?{x}})", u"あx"_s);
        row("fallback skips a tab", "{\\rtf1\\ansi\\u8804\t\t8804}", u"≤\t8804"_s);
        row("upr keeps unicode half", R"({\rtf1\ansi\ansicpg932{\upr{\'82\'a0}{\*\ud{\u12354?}}}})", u"あ"_s);
        // Characters by name, escapes, structure.
        row("special characters",
            R"({\rtf1\ansi\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote\~\-\_})",
            u"—–•‘’“” \u00AD‑"_s);
        row("escapes", R"({\rtf1\ansi a\\b\{c\}})", u"a\\b{c}"_s);
        // Control characters are text; those that would be read as the
        // document's structure, and NUL, are not.
        row("control characters kept", "{\\rtf1\\ansi a\x11" "b\\'01c\\'7fd\\u31?e\tf\\u12?g}",
            u"a\x11" "b\x01" "c\x7f" "d\x1f" "e\tf\x0c" "g"_s);
        // Dropped: U+0000, line feed, carriage return and U+2029, and -560 (65536 - 560 = 64976,
        // U+FDD0), -559 (U+FDD1) and -4 (U+FFFC). QTextDocument uses each of these for paragraphs,
        // frames or objects of its own.
        row("structure characters left out",
            R"({\rtf1\ansi a\u0?b\u10?c\u13?d\u8233?e\u-560?f\u-559?g\u-4?h})", u"abcdefgh"_s);
        row("u without a number", R"({\rtf1\ansi a\u b\u-x})", u"ab-x"_s);
        // toPlainText shows both \par and \line as a line feed.
        row("paragraphs", R"({\rtf1\ansi a\par b\line c\tab d})", u"a\nb\nc\td"_s);
        row("backslash newline is a paragraph", "{\\rtf1\\ansi a\\\nb}", u"a\nb"_s);
        // A final \par adds no empty last paragraph, yet two \par in a row (next row) keep the
        // empty paragraph between them.
        row("last par opens no paragraph", R"({\rtf1\ansi a\par})", u"a"_s);
        row("empty paragraph kept", R"({\rtf1\ansi a\par\par b})", u"a\n\nb"_s);
        row("page break", R"({\rtf1\ansi a\page b})", u"a\nb"_s);
        // What is not shown.
        row("unknown destination", R"({\rtf1\ansi a{\*\unknown b{c}}d})", u"ad"_s);
        // \bin3 takes the next three bytes as data, so the braces among them neither open nor
        // close groups.
        row("unknown destination with binary", "{\\rtf1\\ansi a{\\*\\x \\bin3 }}}}b}", u"ab"_s);
        // Unknown control words without \* are dropped, and the text around them stays.
        row("unknown word ignored", R"({\rtf1\ansi \foo12 a\bar b})", u"ab"_s);
        row("header footer footnote annotation",
            R"({\rtf1\ansi a{\header h}{\footer f}{\footnote n}{\*\annotation x}{\info{\title t}}b})", u"ab"_s);
        row("stylesheet", R"({\rtf1\ansi{\stylesheet{\s0 Normal;}}a})", u"a"_s);
        // A field shows its stored \fldrslt, not a value worked out from \fldinst.
        row("field result", R"({\rtf1\ansi {\field{\*\fldinst PAGE}{\fldrslt 3}}})", u"3"_s);
        // With no list table, the \listtext and \pntext labels stay as text. In lists(), where a
        // defined list is in force, such a label is dropped.
        row("list labels", R"({\rtf1\ansi{\listtext 1.\tab}one\par{\pntext\'b7\tab}two})", u"1.\tone\n·\ttwo"_s);
        row("legacy list definition hidden", R"({\rtf1\ansi{\*\pn\pnlvlblt{\pntxtb\'b7}}a})", u"a"_s);
        row("nonshppict skipped", R"({\rtf1\ansi a{\nonshppict b}})", u"a"_s);
        // Of an object only its \result is shown: \objclass and the data bytes are not text.
        row("an object shows its result alone",
            R"({\rtf1\ansi a{\object\objemb x\'9b{\objclass y}{\result b}}c})", u"abc"_s);
        // A 40-letter control word is dropped with the space that ends it.
        row("word too long", "{\\rtf1\\ansi \\" + QByteArray(40, 'a') + " b}", u"b"_s);
        row("huge parameter", R"({\rtf1\ansi \fs99999999999999999 x\uc99999999999 \u1234567890123 y})", u"x"_s);
    }

    void text()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        QCOMPARE(readText(rtf), expected);
    }

    // Paragraphs of a list in the list table become a QTextList of its
    // style; what Qt can't show (a start value in Qt 6.4, the level's own
    // text) is kept with it. Start values are bounded, and so are labels
    // written for other readers: no number in a file makes a long one.
    void lists_data()
    {
        // \levelnfc of the single level. 255 is the row without a number.
        QTest::addColumn<int>("nfc");
        // \levelstartat as written in the file, which may lie outside 32 bits.
        QTest::addColumn<qint64>("startAt");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("third");  // the label of the third paragraph
        using L = QTextListFormat;
        // The style and the stored start property must match; the third paragraph's label is built
        // from start + 2.
        QTest::newRow("decimal") << 0 << qint64(1) << int(L::ListDecimal) << 1 << u"3."_s;
        QTest::newRow("upper roman") << 1 << qint64(3) << int(L::ListUpperRoman) << 3 << u"V."_s;
        // The start of 26 is z. The third paragraph is 26 + 2 = 28, and past z the letters double:
        // 27 is aa, 28 is bb.
        QTest::newRow("lower letters past z") << 4 << qint64(26) << int(L::ListLowerAlpha) << 26 << u"bb."_s;
        // A start above the bound is stored as 999999999. The third label, 999999999 + 2 =
        // 1000000001, is written in decimal even for letters.
        QTest::newRow("letters from a billion")
            << 4 << qint64(1000000000) << int(L::ListLowerAlpha) << 999999999 << u"1000000001."_s;
        QTest::newRow("upper letters from 2^31-1")
            << 3 << qint64(2147483647) << int(L::ListUpperAlpha) << 999999999 << u"1000000001."_s;
        QTest::newRow("roman from 2^31-1")
            << 2 << qint64(2147483647) << int(L::ListLowerRoman) << 999999999 << u"1000000001."_s;
        // A start of -2^31 is raised to 0, so the third paragraph is 0 + 2 = 2.
        QTest::newRow("decimal from -2^31") << 0 << qint64(-2147483648LL) << int(L::ListDecimal) << 0 << u"2."_s;
        QTest::newRow("roman from -2^31") << 1 << qint64(-2147483648LL) << int(L::ListUpperRoman) << 0 << u"II."_s;
        QTest::newRow("parameter past 32 bits")
            << 0 << qint64(99999999999LL) << int(L::ListDecimal) << 999999999 << u"1000000001."_s;
        // Starting at 8, the third item is 10, which already has two digits, so the label is 10.
        QTest::newRow("leading zero") << 22 << qint64(8) << int(L::ListDecimal) << 8 << u"10."_s;
        // Without a number the list takes no Qt style, and its label is empty.
        QTest::newRow("no number") << 255 << qint64(1) << int(L::ListStyleUndefined) << 1 << QString();
    }

    void lists()
    {
        QFETCH(int, nfc);
        QFETCH(qint64, startAt);
        QFETCH(int, style);
        QFETCH(int, start);
        QFETCH(QString, third);
        // \'02 gives the level text's length: the place of level 0's number (\'00) and a period.
        // \ls1 points through the override to list 7. The closing \pard with no \ls ends the list
        // before "after".
        const QByteArray rtf = R"({\rtf1\ansi{\*\listtable{\list\listid7{\listlevel\levelnfc)" + QByteArray::number(nfc)
            + R"(\levelstartat)" + QByteArray::number(startAt)
            + R"(\levelfollow1{\leveltext\'02\'00.;}}}}{\*\listoverridetable{\listoverride\listid7\ls1}})"
              R"({\listtext 9.\tab}\pard\ls1 a\par b\par c\par\pard after\par})";
        QTextDocument doc;
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        // The first block carries the list. The "after" paragraph must not, and lastBlock checks
        // this.
        QTextList *list = doc.begin().textList();
        QVERIFY(list);
        QCOMPARE(list->count(), 3);
        QCOMPARE(int(list->format().style()), style);
        // The start is stored in a property of its own, apart from what Qt's list format shows.
        QCOMPARE(list->format().intProperty(rtf::listproperty::Start), start);
        // listLabel rebuilds the third paragraph's label from the stored level and the number
        // start + 2.
        QCOMPARE(rtf::listLabel(rtf::listLevel(list->format()), start + 2), third);
        QVERIFY(!doc.lastBlock().textList());
        // The label the file gives for other readers is no text of ours.
        QCOMPARE(doc.toPlainText(), u"a\nb\nc\nafter"_s);
    }

    // Levels: a paragraph of a level starts the levels below it afresh;
    // a paragraph between items of a list does not end the list.
    void listLevels()
    {
        // Level 1 uses letters (nfc 4) in parentheses. The "between" paragraph neither ends the
        // list nor counts in it, so "three" is 3.
        const QByteArray rtf =
            R"({\rtf1\ansi{\*\listtable{\list\listid1{\listlevel\levelnfc0{\leveltext\'02\'00.;}})"
            R"({\listlevel\levelnfc4{\leveltext\'03(\'01);}}}}{\*\listoverridetable{\listoverride\listid1\ls1}})"
            R"(\pard\ls1 one\par\pard\ls1\ilvl1 a\par\pard\ls1\ilvl1 b\par\pard\ls1 two\par)"
            R"(\pard\ls1\ilvl1 c\par\pard between\par\pard\ls1 three\par})";
        QTextDocument doc;
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        QCOMPARE(shownText(doc), u"1.\tone\n(a)\ta\n(b)\tb\n2.\ttwo\n(a)\tc\nbetween\n3.\tthree"_s);
        // \ilvl1 maps to a list indent of 2.
        QCOMPARE(blockWith(doc, u"a"_s).textList()->format().indent(), 2);
        // Each run of level-1 paragraphs is a QTextList of its own, so c starts again at (a) after
        // "two".
        QVERIFY(blockWith(doc, u"a"_s).textList() != blockWith(doc, u"c"_s).textList());
    }

    // Text outside the body is decoded as late as body text: the two bytes
    // of a Shift-JIS character may come in separate escapes or groups, and
    // a \uN between bytes keeps its place.
    void doubleByteTextOutsideTheBody_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("where");  // link, label, font or title
        QTest::addColumn<QString>("expected");
        const QByteArray head = R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\froman\fcharset0 Century;})"
                                R"({\f1\fnil\fcharset128 \'82\'6c\'82\'72 \u26126?\'92\'a9;}})";
        // The target's bytes are decoded with code page 932. The href is percent-decoded before
        // the comparison.
        QTest::newRow("link target")
            << head + R"({\field{\*\fldinst HYPERLINK "http://example.jp/\'93\'fa\'96\'7b/\'8c\'ea"}{\fldrslt x}}})"
            << u"link"_s << u"http://example.jp/日本/語"_s;
        QTest::newRow("link target split across groups")
            << head + "{\\field{\\*\\fldinst {HYPERLINK \"\\'93}{\\'fa\\u26412?}{\\'8c}\\'ea\"}{\\fldrslt x}}}"
            << u"link"_s << u"日本語"_s;
        // head.mid(22) drops "{\rtf1\ansi\ansicpg932", which is 22 bytes. The document is then
        // cp1252, and only the \f1 inside the instruction reads the bytes as Shift-JIS.
        QTest::newRow("link target in a Japanese font")
            << "{\\rtf1\\ansi\\ansicpg1252" + head.mid(22)
                   + "{\\field{\\*\\fldinst {\\f1 HYPERLINK \"\\'93\\'fa\"}}{\\fldrslt x}}}"
            << u"link"_s << u"日"_s;
        // \'01 gives a length of 1 for two escaped bytes that decode to the one expected
        // character, so the length counts decoded characters, not bytes.
        QTest::newRow("level text bullet")
            << head + R"({\*\listtable{\list\listid1{\listlevel\levelnfc23\levelfollow1{\leveltext\'01\'81\'9c;}}}})"
                      R"({\*\listoverridetable{\listoverride\listid1\ls1}}\pard\ls1 x\par})"
            << u"label"_s << u"● x"_s;
        // A length of 3: one character, the place of level 0's number (\'00), then another
        // character. Item 1 gives the expected label.
        QTest::newRow("level text with a number")
            << head + R"({\*\listtable{\list\listid1{\listlevel\levelnfc0\levelfollow1{\leveltext\'03\'91\'e6\'00\'98\'62;}}}})"
                      R"({\*\listoverridetable{\listoverride\listid1\ls1}}\pard\ls1 x\par})"
            << u"label"_s << u"第1話 x"_s;
        QTest::newRow("font name of bytes and \\u")
            << head + R"(\f1 x})" << u"font"_s << u"ＭＳ 明朝"_s;
        // The \panose and \falt groups in the entry are not part of the name, and the name's bytes
        // on either side of them still join.
        QTest::newRow("font name split by a group")
            << QByteArray(R"({\rtf1\ansi{\fonttbl{\f1\fcharset128{\*\panose 0}\'82\'6c\'82\'72 \'96\'be{\*\falt MS Mincho}\'92\'a9;}}\f1 x})")
            << u"font"_s << u"ＭＳ 明朝"_s;
        QTest::newRow("title") << head + R"({\info{\title \'93\'fa\'96\'7b\u-240?}{\author \'8e\'84}}x})"
                               << u"title"_s << u"日本０"_s;
    }

    void doubleByteTextOutsideTheBody()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, where);
        QFETCH(QString, expected);
        QTextDocument doc;
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        QString actual;
        // Each kind of row reads its text from a different place. The href is percent-decoded
        // first, since the reader may store it encoded.
        if (where == u"link")
            actual = QUrl::fromPercentEncoding(formatOf(doc, u"x"_s).anchorHref().toUtf8());
        else if (where == u"label")
            actual = rtf::listLabel(rtf::listLevel(doc.begin().textList()->format()), 1) + u' ' + doc.begin().text();
        else if (where == u"font")
            actual = formatOf(doc, u"x"_s).fontFamilies().toStringList().value(0);
        else
            actual = doc.metaInformation(QTextDocument::DocumentTitle);
        // A link only has to end with the expected text, so any prefix before the target is
        // allowed. The other kinds must match exactly.
        QVERIFY2(where != u"link" || actual.endsWith(expected), qPrintable(actual));
        if (where != u"link")
            QCOMPARE(actual, expected);
    }

    // An object is written back as the file has it: a font or colour table
    // inside it is the object's, and read as the document's it would give
    // the text after it another font on every reading.
    void tablesInsideAnObjectAreItsOwn()
    {
        // The object defines its own f1 and colour 1. After it, \f1\cf1 must still mean the
        // document's Arial and blue.
        const QByteArray rtf = R"({\rtf1\ansi{\fonttbl{\f0 Times;}{\f1\fswiss Arial;}}{\colortbl;\red0\green0\blue255;})"
                               R"(\f0 a{\object\objemb{\fonttbl{\f1\fnil Wingdings;}}{\colortbl;\red255\green0\blue0;})"
                               R"({\result b}}\f1\cf1 c})";
        QTextDocument doc;
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        QCOMPARE(formatOf(doc, u"c"_s).fontFamilies().toStringList(), QStringList{u"Arial"_s});
        QCOMPARE(formatOf(doc, u"c"_s).foreground().color(), QColor(0, 0, 255));
    }

    void characterFormats()
    {
        QTextDocument doc;
        const QByteArray rtf =
            R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\fnil\fcharset128 \'82\'6c\'82\'72 \'83\'53\'83\'56\'83\'62\'83\'4e;}})"
            R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;}\f0\fs20 plain {\b bold}{\i italic})"
            R"({\ul under}{\uldb double}{\uld dotted}{\ulwave wave}{\strike strike}{\f1 gothic}{\fs40 big})"
            R"({\cf1 red}{\highlight2 marked}{\chcbpat1 shaded}{\super sup}{\sub low}{\b\i\plain reset}})";
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        const QTextCharFormat plain = formatOf(doc, u"plain"_s);
        QCOMPARE(plain.fontFamilies().toStringList(), QStringList{u"Arial"_s});
        // \fs counts half-points: \fs20 is 10 pt, and \fs40 below is 20 pt.
        QCOMPARE(plain.fontPointSize(), 10.0);
        QVERIFY(plain.fontWeight() < QFont::Bold);
        QCOMPARE(formatOf(doc, u"bold"_s).fontWeight(), int(QFont::Bold));
        QVERIFY(formatOf(doc, u"italic"_s).fontItalic());
        QCOMPARE(formatOf(doc, u"under"_s).underlineStyle(), QTextCharFormat::SingleUnderline);
        QCOMPARE(formatOf(doc, u"double"_s).underlineStyle(), QTextCharFormat::SingleUnderline);
        QCOMPARE(formatOf(doc, u"dotted"_s).underlineStyle(), QTextCharFormat::DotLine);
        QCOMPARE(formatOf(doc, u"wave"_s).underlineStyle(), QTextCharFormat::WaveUnderline);
        QVERIFY(formatOf(doc, u"strike"_s).fontStrikeOut());
        QCOMPARE(formatOf(doc, u"gothic"_s).fontFamilies().toStringList(), QStringList{u"ＭＳ ゴシック"_s});
        QCOMPARE(formatOf(doc, u"big"_s).fontPointSize(), 20.0);
        QCOMPARE(formatOf(doc, u"red"_s).foreground().color(), QColor(255, 0, 0));
        // \highlight and \chcbpat both set the background, each from its own colour index: 2 is
        // blue and 1 is red.
        QCOMPARE(formatOf(doc, u"marked"_s).background().color(), QColor(0, 0, 255));
        QCOMPARE(formatOf(doc, u"shaded"_s).background().color(), QColor(255, 0, 0));
        QCOMPARE(formatOf(doc, u"sup"_s).verticalAlignment(), QTextCharFormat::AlignSuperScript);
        QCOMPARE(formatOf(doc, u"low"_s).verticalAlignment(), QTextCharFormat::AlignSubScript);
        const QTextCharFormat reset = formatOf(doc, u"reset"_s);
        QVERIFY(reset.fontWeight() < QFont::Bold);
        QVERIFY(!reset.fontItalic());
        // \plain resets bold, italic and the size, giving the RTF default of 12 pt, not the 10 pt
        // that \fs20 set at the start.
        QCOMPARE(reset.fontPointSize(), 12.0);
    }

    void paragraphFormats()
    {
        QTextDocument doc;
        const QByteArray rtf =
            R"({\rtf1\ansi \qc centre\par\pard\qr right\par\pard\qj justified\par)"
            R"(\pard\li720\ri360\fi-360\sb240\sa120 indented\par\pard\sl360\slmult1 half\par)"
            R"(\pard\sl-300\slmult0 exact\par\pard\sl300\slmult0 least\par\pard plain\par})";
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        QCOMPARE(blockWith(doc, u"centre"_s).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(blockWith(doc, u"right"_s).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(blockWith(doc, u"justified"_s).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
        const QTextBlockFormat indented = blockWith(doc, u"indented"_s).blockFormat();
        // Twips become pixels at 1/15: \li720 gives 48, \ri360 gives 24, \fi-360 gives -24, \sb240
        // gives 16 and \sa120 gives 8.
        QCOMPARE(indented.leftMargin(), 48.0);
        QCOMPARE(indented.rightMargin(), 24.0);
        QCOMPARE(indented.textIndent(), -24.0);
        QCOMPARE(indented.topMargin(), 16.0);
        QCOMPARE(indented.bottomMargin(), 8.0);
        const QTextBlockFormat half = blockWith(doc, u"half"_s).blockFormat();
        // \sl360 with \slmult1 is a multiple of the 240-twip single line: 360 / 240 = 1.5, stored
        // as 150 percent.
        QCOMPARE(half.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        QCOMPARE(half.lineHeight(), 150.0);
        // A negative \sl with \slmult0 is an exact height: 300 twips / 15 = 20. A positive one, as
        // in the next paragraph, is a minimum.
        QCOMPARE(blockWith(doc, u"exact"_s).blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
        QCOMPARE(blockWith(doc, u"exact"_s).blockFormat().lineHeight(), 20.0);
        QCOMPARE(blockWith(doc, u"least"_s).blockFormat().lineHeightType(), int(QTextBlockFormat::MinimumHeight));
        const QTextBlockFormat plain = blockWith(doc, u"plain"_s).blockFormat();
        // \pard brings the indent and the alignment back to their defaults.
        QCOMPARE(plain.leftMargin(), 0.0);
        QVERIFY(!(plain.alignment() & (Qt::AlignHCenter | Qt::AlignRight)));
    }

    void pageBreakStaysWithItsParagraph()
    {
        QTextDocument doc;
        QCOMPARE(rtf::read(R"({\rtf1\ansi a\page b\par c})", &doc).status, rtf::ReadResult::Ok);
        // \page puts the break before the next paragraph, b, and the paragraph after that has none
        // of its own.
        QVERIFY(blockWith(doc, u"b"_s).blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
        QCOMPARE(blockWith(doc, u"c"_s).blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
    }

    void tables_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("cells");  // table by table: rows split by '/', cells by '|'
        QTest::addColumn<QString>("text");
        // The row definition comes before the cells. The \par inside the last cell makes two
        // paragraphs in it, shown as d and e on separate lines.
        QTest::newRow("row definition first")
            << QByteArray(R"({\rtf1\ansi before\par\trowd\cellx1000\cellx2000\pard\intbl a\cell b\cell\row)"
                          R"(\trowd\cellx1000\cellx2000\pard\intbl c\cell d\par e\cell\row\pard after\par})")
            << u"a|b/c|d\ne"_s << u"before\na\nb\nc\nd\ne\nafter"_s;
        // A definition after the cells still makes a 2-cell row. The leading and trailing line
        // feeds are the empty paragraphs around the table.
        QTest::newRow("row definition last")
            << QByteArray(R"({\rtf1\ansi\pard\intbl a\cell b\cell\trowd\cellx1000\cellx2000\row})")
            << u"a|b"_s << u"\na\nb\n"_s;
        // Two tables, separated by ';' in the description, split by the empty paragraph between
        // them.
        QTest::newRow("two tables")
            << QByteArray(R"({\rtf1\ansi\trowd\cellx1\pard\intbl a\cell\row\pard\par\trowd\cellx1\pard\intbl b\cell\row})")
            << u"a;b"_s << u"\na\n\nb\n"_s;
        // There is no \cellx, so the widest row, with three cells, sets the columns, and the
        // shorter rows get empty cells.
        QTest::newRow("short rows padded")
            << QByteArray(R"({\rtf1\ansi\trowd\pard\intbl a\cell b\cell c\cell\row\pard\intbl d\cell\row\pard\intbl e\cell f\cell\row})")
            << u"a|b|c/d||/e|f|"_s << u"\na\nb\nc\nd\n\n\ne\nf\n\n"_s;
        // \itap2 cells with \nestrow build a table inside the outer first cell. The \nonesttables
        // text is dropped.
        QTest::newRow("nested")
            << QByteArray(R"({\rtf1\ansi\trowd\cellx4000\cellx8000\pard\intbl outer\par)"
                          R"(\pard\intbl\itap2 x\nestcell y\nestcell{\*\nesttableprops\trowd\cellx1\cellx2\nestrow}{\nonesttables\par})"
                          R"(\pard\intbl\itap1 tail\cell right\cell\row})")
            << u"outer\n[x|y]\ntail|right"_s << u"\nouter\nx\ny\ntail\nright\n"_s;
        // Merged cells: '<' is a place merged into the cell before it, '^'
        // one merged into the cell above.
        QTest::newRow("merged across and down")
            << QByteArray(R"({\rtf1\ansi\trowd\clvmgf\cellx1000\clmgf\cellx2000\clmrg\cellx3000\pard\intbl a\cell b\cell\cell\row)"
                          R"(\trowd\clvmrg\cellx1000\cellx2000\cellx3000\pard\intbl\cell c\cell d\cell\row})")
            << u"a|b|</^|c|d"_s << u"\na\nb\nc\nd\n"_s;
        // The x from the merged-away cell is appended to a's text after a space, so no text is
        // lost.
        QTest::newRow("text in a merged-away cell is kept")
            << QByteArray(R"({\rtf1\ansi\trowd\clmgf\cellx1000\clmrg\cellx2000\pard\intbl a\cell x\cell\row})")
            << u"a x|<"_s << u"\na x\n"_s;
        // Cell (0,1) starts a merge down, read before row 1's merge across that would also cover
        // (1,1). (1,1) therefore joins the cell above.
        QTest::newRow("merges that overlap: the first one read wins")
            << QByteArray(R"({\rtf1\ansi\trowd\cellx1000\clvmgf\cellx2000\pard\intbl a\cell b\cell\row)"
                          R"(\trowd\clmgf\cellx1000\clmrg\clvmrg\cellx2000\pard\intbl c\cell\cell\row})")
            << u"a|b/c|^"_s << u"\na\nb\nc\n"_s;
        // Continuation flags without a starting cell merge nothing.
        QTest::newRow("a merge word out of place changes nothing")
            << QByteArray(R"({\rtf1\ansi\trowd\clmrg\cellx1000\clvmrg\cellx2000\pard\intbl a\cell b\cell\row})")
            << u"a|b"_s << u"\na\nb\n"_s;
    }

    void tables()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, cells);
        QFETCH(QString, text);
        QTextDocument doc;
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        QCOMPARE(doc.toPlainText(), text);
        // Describe each top-level table as rows of cells; a nested table
        // shows as [rows] inside its cell.
        std::function<QString(QTextTable *)> describe = [&](QTextTable *t) {
            QStringList rows;
            for (int r = 0; r < t->rows(); ++r) {
                QStringList cs;
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    // At a spanned place cellAt returns the spanning cell, whose row or column
                    // differs. A different row means it is merged from above.
                    if (cell.row() != r || cell.column() != c) {
                        cs << (cell.row() != r ? u"^"_s : u"<"_s);
                        continue;
                    }
                    QStringList parts;
                    // Iterating a cell gives its blocks and child frames in order. Nested tables
                    // are described recursively in brackets, and empty blocks are skipped.
                    for (auto it = cell.begin(); !it.atEnd(); ++it) {
                        if (auto *inner = qobject_cast<QTextTable *>(it.currentFrame()))
                            parts << u'[' + describe(inner) + u']';
                        else if (it.currentBlock().isValid() && !it.currentBlock().text().isEmpty())
                            parts << it.currentBlock().text();
                    }
                    cs << parts.join(u'\n');
                }
                rows << cs.join(u'|');
            }
            return rows.join(u'/');
        };
        QStringList tables;
        // Only the root frame's direct children are tables of the top level; nested ones come
        // through describe.
        for (QTextFrame *f : doc.rootFrame()->childFrames())
            if (auto *t = qobject_cast<QTextTable *>(f))
                tables << describe(t);
        QCOMPARE(tables.join(u';'), cells);
    }

    // A row's definition gives its columns' widths and its cells' shading
    // and borders; a nested row's, in its \nesttableprops, are its own.
    void tableFormats()
    {
        const QByteArray rtf =
            R"({\rtf1\ansi{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
            R"(\trowd\clcbpat1\clbrdrt\brdrs\brdrw30\brdrcf2\clbrdrb\brdrnone\cellx1500)"
            R"(\clbrdrt\brdrw15\brdrdot\cellx4500\pard\intbl a\cell)"
            R"(\pard\intbl\itap2 x\nestcell{\*\nesttableprops\trowd\cellx600\nestrow}{\nonesttables\par})"
            R"(\pard\intbl\itap1 b\cell\row})";
        QTextDocument doc;
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        auto *table = qobject_cast<QTextTable *>(doc.rootFrame()->childFrames().value(0));
        QVERIFY(table);
        // The first row's \cellx1500 and \cellx4500 give widths of 1500 and 3000 twips, which are
        // 100 and 200 pixels at 1/15.
        const QList<QTextLength> widths = table->format().columnWidthConstraints();
        QCOMPARE(widths.size(), 2);
        QCOMPARE(widths[0], QTextLength(QTextLength::FixedLength, 100));
        QCOMPARE(widths[1], QTextLength(QTextLength::FixedLength, 200));
        const QTextTableCellFormat first = table->cellAt(0, 0).format().toTableCellFormat();
        QCOMPARE(first.background().color(), QColor(255, 0, 0));
        // \brdrw30 is 30 twips, 30 / 15 = 2 pixels. The second cell's \brdrw15 gives 1.
        QCOMPARE(first.topBorder(), 2.0);
        QCOMPARE(first.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
        QCOMPARE(first.topBorderBrush().color(), QColor(0, 0, 255));
        QCOMPARE(first.bottomBorderStyle(), QTextFrameFormat::BorderStyle_None);
        QCOMPARE(first.leftBorder(), 0.0);  // a cell naming any border has only those it names
        const QTextTableCellFormat second = table->cellAt(0, 1).format().toTableCellFormat();
        QCOMPARE(second.topBorderStyle(), QTextFrameFormat::BorderStyle_Dotted);
        QCOMPARE(second.topBorder(), 1.0);
        // \clcbpat applies only to the cell whose \cellx follows it, so the second cell has no
        // background property.
        QVERIFY(!second.hasProperty(QTextFormat::BackgroundBrush));
        auto *inner = qobject_cast<QTextTable *>(table->childFrames().value(0));
        QVERIFY(inner);
        // The nested row's own \cellx600 gives 600 / 15 = 40, apart from the outer row's widths.
        QCOMPARE(inner->format().columnWidthConstraints().value(0), QTextLength(QTextLength::FixedLength, 40));
    }

    // Rows are padded to the widest row of their table, so a few bytes can
    // ask for many cells: the cells of a document are bounded by its size,
    // and what would need more goes after the table, all of its text kept.
    void cellsBoundedBySize()
    {
        // The first row's 256 cells widen every one-cell row after it: 4001 rows x 256 is over a
        // million cells from about 100 KB of input.
        QByteArray rtf = "{\\rtf1\\ansi\\pard\\intbl " + QByteArray("x\\cell ").repeated(256) + "\\row\n";
        for (int i = 0; i < 4000; ++i)
            rtf += "\\pard\\intbl y" + QByteArray::number(i) + "\\cell\\row\n";
        rtf += "\\pard after\\par}";
        QTextDocument doc;
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        qint64 cells = 0;
        for (QTextFrame *f : doc.rootFrame()->childFrames())
            if (auto *t = qobject_cast<QTextTable *>(f))
                cells += qint64(t->rows()) * t->columns();
        // cellBudget gives the limit for input of this size. At least the first row's 256 cells
        // must still be in a table.
        QVERIFY2(cells <= rtf::DocumentBuilder::cellBudget(rtf.size()), qPrintable(QString::number(cells)));
        QVERIFY(cells >= 256);
        const QString text = doc.toPlainText();
        QCOMPARE(text.count(u'x'), 256);
        // Rows from the start, the middle and the end keep their text, whether they are in a table
        // or after it.
        for (int i : {0, 150, 3999})
            QVERIFY2(text.contains(u"y%1\n"_s.arg(i)), qPrintable(QString::number(i)));
        QVERIFY(text.endsWith(u"after"_s));
    }

    void hyperlinks()
    {
        QTextDocument doc;
        const QByteArray rtf =
            R"({\rtf1\ansi go {\field{\*\fldinst {HYPERLINK "https://example.com/a?b=1" }}{\fldrslt {\ul\cf1 there}}} and)"
            R"( {\field{\*\fldinst HYPERLINK "file.htm" \\l "part"}{\fldrslt {\plain this}}} end})";
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        QCOMPARE(doc.toPlainText(), u"go there and this end"_s);
        // The space before the closing brace of the instruction is not part of the href.
        QCOMPARE(formatOf(doc, u"there"_s).anchorHref(), u"https://example.com/a?b=1"_s);
        QVERIFY(formatOf(doc, u"there"_s).isAnchor());
        // The escaped \l switch adds its argument as a fragment: file.htm#part.
        QCOMPARE(formatOf(doc, u"this"_s).anchorHref(), u"file.htm#part"_s);
        // The anchor ends with the field: " end" carries no link.
        QVERIFY(!formatOf(doc, u" end"_s).isAnchor());
    }

    void pictures()
    {
        const QByteArray png = encoded(sampleImage(40, 20), "PNG");
        const QByteArray jpeg = encoded(sampleImage(30, 30), "JPEG");
        const QByteArray wmf = sampleWmf();
        // Picture data comes in three forms: hex digits, raw bytes after \bin, and a \shppict
        // whose \nonshppict twin must not give a fourth picture.
        const QByteArray rtf = "{\\rtf1\\ansi a{\\pict\\pngblip\\picw40\\pich20\\picwgoal1200\\pichgoal600 "
            + png.toHex() + "}b{\\*\\shppict{\\pict\\jpegblip\\picscalex50\\picscaley200\\bin"
            + QByteArray::number(jpeg.size()) + " " + jpeg + "}}{\\nonshppict{\\pict\\wmetafile8 "
            + wmf.toHex() + "}}c{\\pict\\wmetafile8\\picw2540\\pich1270 " + wmf.toHex() + "}}";
        QTextDocument doc;
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        QCOMPARE(doc.toPlainText(), u"a\uFFFCb\uFFFCc\uFFFC"_s);
        const QList<QTextImageFormat> pics = rtftest::pictures(doc);
        QCOMPARE(pics.size(), 3);

        QCOMPARE(picture::original(doc, pics[0]).bytes, png);
        QCOMPARE(picture::original(doc, pics[0]).kind, picture::Kind::Png);
        // \picwgoal1200 and \pichgoal600 give 80 x 40 pixels at 1/15, taking the place of the 40 x
        // 20 of \picw and \pich.
        QCOMPARE(QSizeF(pics[0].width(), pics[0].height()), QSizeF(80, 40));  // twips / 15

        QCOMPARE(picture::original(doc, pics[1]).bytes, jpeg);
        QCOMPARE(picture::original(doc, pics[1]).kind, picture::Kind::Jpeg);
        // With no goal size, the JPEG's 30 x 30 pixels are scaled by 50 and 200 percent to 15 x
        // 60.
        QCOMPARE(QSizeF(pics[1].width(), pics[1].height()), QSizeF(15, 60));  // scaled
        QVERIFY(!doc.resource(QTextDocument::ImageResource, QUrl(pics[1].name())).value<QImage>().isNull());

        // A metafile: drawn as a placeholder of its size (hundredths of a
        // millimetre), its bytes kept.
        QCOMPARE(picture::original(doc, pics[2]).bytes, wmf);
        QCOMPARE(picture::original(doc, pics[2]).kind, picture::Kind::Wmf);
        // \picw2540 in hundredths of a millimetre is 25.4 mm, one inch, which is 96 pixels at 96
        // dpi; \pich1270 gives 48.
        QCOMPARE(QSizeF(pics[2].width(), pics[2].height()), QSizeF(96, 48));
        QVERIFY(!doc.resource(QTextDocument::ImageResource, QUrl(pics[2].name())).value<QImage>().isNull());
    }

    // A floating picture lives in its shape's "pib" property; the shape's
    // result, a fallback for other readers, is not a second picture.
    void floatingPicture()
    {
        const QByteArray png = encoded(sampleImage(12, 6), "PNG");
        // fillBlip holds a picture too, but only pib's picture is shown, and the WMF in \shprslt
        // is not a second one.
        const QByteArray rtf = "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn shapeType}{\\sv 75}}"
                               "{\\sp{\\sn fillBlip}{\\sv {\\pict\\pngblip " + encoded(sampleImage(2, 2), "PNG").toHex() + "}}}"
                               "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal300\\pichgoal150 " + png.toHex() + "}}}}"
                               "{\\shprslt{\\pict\\wmetafile8 " + sampleWmf().toHex() + "}}}b}";
        QTextDocument doc;
        QCOMPARE(rtf::read(rtf, &doc).status, rtf::ReadResult::Ok);
        QCOMPARE(doc.toPlainText(), u"a\uFFFCb"_s);
        const QList<QTextImageFormat> pics = rtftest::pictures(doc);
        QCOMPARE(pics.size(), 1);
        QCOMPARE(picture::original(doc, pics[0]).bytes, png);
        // \picwgoal300 and \pichgoal150 give 300 / 15 = 20 by 150 / 15 = 10.
        QCOMPARE(QSizeF(pics[0].width(), pics[0].height()), QSizeF(20, 10));

        // A shape without a picture of its own shows its result.
        QCOMPARE(rtf::read("{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}"
                           "{\\shprslt{\\pict\\wmetafile8 " + sampleWmf().toHex() + "}}}}", &doc).status,
                 rtf::ReadResult::Ok);
        QCOMPARE(rtftest::pictures(doc).size(), 1);
        QCOMPARE(picture::original(doc, rtftest::pictures(doc)[0]).kind, picture::Kind::Wmf);
    }

    // A device-independent bitmap is kept as PNG: the pixels survive.
    void deviceIndependentBitmap()
    {
        const QImage image = sampleImage(7, 5).convertToFormat(QImage::Format_RGB32);
        // A BMP file starts with a 14-byte file header, and \dibitmap data begins after it.
        const QByteArray dib = encoded(image, "BMP").mid(14);  // without the file header
        QTextDocument doc;
        QCOMPARE(rtf::read("{\\rtf1{\\pict\\dibitmap0\\picw7\\pich5 " + dib.toHex() + "}}", &doc).status,
                 rtf::ReadResult::Ok);
        const QList<QTextImageFormat> pics = rtftest::pictures(doc);
        QCOMPARE(pics.size(), 1);
        const picture::Original o = picture::original(doc, pics[0]);
        QCOMPARE(o.kind, picture::Kind::Png);
        QImage back;
        QVERIFY(back.loadFromData(o.bytes, "PNG"));
        // Both sides are compared as RGB32, since the PNG may load back in another pixel format.
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), image);
    }

    void damagedAndNotRtf()
    {
        QTextDocument doc;
        const QByteArray cut = R"({\rtf1\ansi hello\par wor)";
        rtf::ReadResult r = rtf::read(cut, &doc);
        QCOMPARE(r.status, rtf::ReadResult::Damaged);
        // For a file cut short, the offset is its end, where the bytes ran out.
        QCOMPARE(r.offset, qint64(cut.size()));
        QVERIFY(!r.error.isEmpty());
        // What was read before the cut stays in the document.
        QCOMPARE(doc.toPlainText(), u"hello\nwor"_s);

        // \bin500 asks for more bytes than follow, so the read is Damaged.
        r = rtf::read("{\\rtf1 {\\pict\\pngblip\\bin500 abc", &doc);
        QCOMPARE(r.status, rtf::ReadResult::Damaged);

        doc.setPlainText(u"keep me"_s);
        // NotRtf leaves the document as it was, so "keep me" survives.
        r = rtf::read("just some text", &doc);
        QCOMPARE(r.status, rtf::ReadResult::NotRtf);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(doc.toPlainText(), u"keep me"_s);

        // A UTF-8 byte-order mark and white space before "{\rtf" still count as RTF.
        QVERIFY(rtf::looksLikeRtf("\xEF\xBB\xBF \r\n{\\rtf1}"));
    }

    // A closing brace that ends the document before the end of the file is
    // one too many: the rest is read on as the document's body, and the
    // file is said to be damaged. Padding after the end is no damage.
    // "offset" is where the reader puts the trouble: the first stray brace,
    // or the end of a file cut short.
    void afterTheDocument_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("expected");
        const int ok = rtf::ReadResult::Ok, recovered = rtf::ReadResult::Recovered,
                  damaged = rtf::ReadResult::Damaged;
        // Offset 20 is the second '}' after "{\b one", the brace that closes the document early.
        QTest::newRow("stray brace mid-body") << QByteArray("{\\rtf1\\ansi {\\b one}} two\\par three}") << recovered
                                              << qint64(20) << u"one two\nthree"_s;
        // Offset 8 is the first brace after "a", the one that closes the document; the later stray
        // braces are dropped.
        QTest::newRow("several stray braces")
            << QByteArray("{\\rtf1 a}} b}}\r\n}} c\\par}") << recovered << qint64(8) << u"a b c"_s;
        // The 3-byte mark and the line feed put the document's '{' at 4, and its closing brace at
        // 17.
        QTest::newRow("text after the last brace")
            << QByteArray("\xEF\xBB\xBF\n{\\rtf1\\ansi x}trailing") << recovered << qint64(17) << u"xtrailing"_s;
        // The brace after "a" is at 13. The group after it is read as body text, so b is kept.
        QTest::newRow("group after the last brace")
            << QByteArray("{\\rtf1\\ansi a}{\\i b}\r\n") << recovered << qint64(13) << u"ab"_s;
        QTest::newRow("control word after the last brace")
            << QByteArray("{\\rtf1 a}\\par b") << recovered << qint64(8) << u"a\nb"_s;
        // Cut short outranks the stray brace: the status is Damaged, and the offset is the end,
        // 15.
        QTest::newRow("cut short after a stray brace")
            << QByteArray("{\\rtf1 a} {\\b b") << damaged << qint64(15) << u"a b"_s;
        // An offset of -1 means nothing is wrong.
        QTest::newRow("white space and CRLF after the end")
            << QByteArray("{\\rtf1 a\\par b}\r\n \t\r\n") << ok << qint64(-1) << u"a\nb"_s;
        // The length 19 is given so that the NUL bytes are kept in the array.
        QTest::newRow("NUL padding after the end")
            << QByteArray("{\\rtf1 a}\r\n\0\0\0\0\0\0\0", 19) << ok << qint64(-1) << u"a"_s;
        QTest::newRow("end-of-file mark after the end") << QByteArray("{\\rtf1 a}\x1a") << ok << qint64(-1) << u"a"_s;
        // Braces after the end, with only white space and NUL around them, count as padding, not
        // damage.
        QTest::newRow("stray braces and white space after the end")
            << QByteArray("{\\rtf1 {\\b a}}\r\n}\r\n}}\0") << ok << qint64(-1) << u"a"_s;
    }

    void afterTheDocument()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(int, status);
        QFETCH(qint64, offset);
        QFETCH(QString, expected);
        QTextDocument doc;
        const rtf::ReadResult r = rtf::read(rtf, &doc);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.offset, offset);
        // An error message is present exactly when the status is not Ok.
        QCOMPARE(r.error.isEmpty(), status == rtf::ReadResult::Ok);
        QCOMPARE(doc.toPlainText(), expected);

        // Open takes a damaged file that was read whole as an import, so
        // that no save writes over the original, and says why.
        QTextDocument opened;
        const LoadOutcome outcome = loadDocument(rtf, u"a.rtf"_s, &opened);
        // Ok opens as RTF, Recovered opens as an import marked damaged, and Damaged fails.
        const LoadOutcome::Kind kind = status == rtf::ReadResult::Ok ? LoadOutcome::Rtf
            : status == rtf::ReadResult::Recovered    ? LoadOutcome::Imported
                                                      : LoadOutcome::Failed;
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.damaged, status == rtf::ReadResult::Recovered);
        QCOMPARE(outcome.error.isEmpty(), status == rtf::ReadResult::Ok);
        // A failed load makes no promise about the document's text, so the text is compared only
        // for the other kinds.
        if (kind != LoadOutcome::Failed)
            QCOMPARE(opened.toPlainText(), expected);
    }

    // An RTF file stored as UTF-16 with its byte-order mark is RTF, not
    // text full of markup. Characters outside ASCII in it are read as
    // they are, however many fallback characters \uc asks for after \u.
    // The offset of trouble counts the bytes of the UTF-16 file.
    void byteOrderMarks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("expected");
        const int ok = rtf::ReadResult::Ok;
        // \'82\'a0 in the UTF-16 file still goes through code page 932. The characters outside
        // ASCII, the emoji too, are read as themselves.
        const QString japanese = u"{\\rtf1\\ansi\\ansicpg932 日本語 {\\b 太字}\\par 漢字\\'82\\'a0😀}"_s;
        QTest::newRow("utf-16le") << utf16(japanese, QStringConverter::Utf16LE) << ok << qint64(-1)
                                  << u"日本語 太字\n漢字あ😀"_s;
        QTest::newRow("utf-16be") << utf16(japanese, QStringConverter::Utf16BE) << ok << qint64(-1)
                                  << u"日本語 太字\n漢字あ😀"_s;
        QTest::newRow("utf-16, \\uc in groups")
            << utf16(u"\r\n{\\rtf1 {\\uc0 日x}{\\uc2 本y}語z\\u8364?\\uc3{\\uc1 }の w}"_s, QStringConverter::Utf16LE)
            << ok << qint64(-1) << u"日x本y語z€の w"_s;
        // Two bytes of mark plus two per character: the 13 characters of "{\rtf1 日本 abc" put the
        // end at 28.
        QTest::newRow("utf-16, cut short")
            << utf16(u"{\\rtf1 日本 abc"_s, QStringConverter::Utf16BE) << int(rtf::ReadResult::Damaged)
            << qint64(2 + 2 * 13) << u"日本 abc"_s;
        // The stray brace is character 9 of the text, so its offset is 2 + 2 * 9 = 20.
        QTest::newRow("utf-16, stray brace")
            << utf16(u"{\\rtf1 日本} 語}"_s, QStringConverter::Utf16LE) << int(rtf::ReadResult::Recovered)
            << qint64(2 + 2 * 9) << u"日本 語"_s;
        // The UTF-8 mark is skipped, and the bytes are read as ordinary RTF.
        QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\u26412?}") << ok
                                    << qint64(-1) << u"日本"_s;
    }

    void byteOrderMarks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(qint64, offset);
        QFETCH(QString, expected);
        QVERIFY(rtf::looksLikeRtf(bytes));
        QTextDocument doc;
        const rtf::ReadResult r = rtf::read(bytes, &doc);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.offset, offset);
        QCOMPARE(doc.toPlainText(), expected);
    }

    // UTF-16 that is not RTF stays text.
    void utf16Text()
    {
        // "{\rtf1" comes only after other characters, so the bytes are not RTF. loadDocument then
        // imports them as text decoded from UTF-16.
        const QByteArray text = utf16(u"日本語 {\\rtf1} は RTF の始まり"_s, QStringConverter::Utf16LE);
        QVERIFY(!rtf::looksLikeRtf(text));
        QTextDocument doc;
        QCOMPARE(rtf::read(text, &doc).status, rtf::ReadResult::NotRtf);
        QCOMPARE(loadDocument(text, u"a.txt"_s, &doc).kind, LoadOutcome::Imported);
        QCOMPARE(doc.toPlainText(), u"日本語 {\\rtf1} は RTF の始まり"_s);
    }

    // Hostile and broken input: each must load without a crash, a hang or
    // runaway memory, and what was read must write out and read back.
    void hostile_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("header only") << QByteArray("{\\rtf");
        QTest::newRow("backslash at end") << QByteArray("{\\rtf1 \\");
        QTest::newRow("bad hex") << QByteArray("{\\rtf1 \\'zz\\'4}");
        // 200000 nested groups, each closed.
        QTest::newRow("deep groups") << "{\\rtf1 " + QByteArray(200000, '{') + "x" + QByteArray(200000, '}') + "}";
        QTest::newRow("deep groups unclosed") << "{\\rtf1 " + QByteArray(200000, '{') + "x";
        QTest::newRow("extra closing") << QByteArray("{\\rtf1 a}}}}}}");
        // \bin asks for 2^31 - 1 bytes from a file of a few dozen.
        QTest::newRow("binary larger than file") << QByteArray("{\\rtf1 {\\pict\\bin2147483647 ab}}");
        QTest::newRow("negative binary") << QByteArray("{\\rtf1 {\\pict\\bin-5 ab}}");
        QTest::newRow("huge uc") << QByteArray("{\\rtf1 \\uc2147483647\\u65 abc\\par def}");
        QByteArray manyFonts = "{\\rtf1{\\fonttbl";
        // 20000 fonts numbered in steps of 7919, up to 19999 * 7919 = 158372081.
        for (int i = 0; i < 20000; ++i)
            manyFonts += "{\\f" + QByteArray::number(i * 7919) + "\\fcharset128 F;}";
        QTest::newRow("absurd font table") << manyFonts + "}\\f7919 x}";
        // 500000 empty colour entries, with an index near the end of the table.
        QTest::newRow("absurd colour table") << "{\\rtf1{\\colortbl" + QByteArray(500000, ';') + "}\\cf400000 x}";
        QTest::newRow("long font name") << "{\\rtf1{\\fonttbl{\\f0 " + QByteArray(100000, 'n') + ";}}x}";
        // Goal sizes of 2^31 - 1 twips for a metafile of two bytes.
        QTest::newRow("giant placeholder")
            << QByteArray("{\\rtf1{\\pict\\wmetafile8\\picwgoal2147483647\\pichgoal2147483647 0102}}");
        QTest::newRow("broken png") << QByteArray("{\\rtf1{\\pict\\pngblip 89504e470d0a1a0a0000}}");
        QTest::newRow("broken dib") << QByteArray("{\\rtf1{\\pict\\dibitmap0 28000000ffffff7fffffff7f0100}}");
        QTest::newRow("cells without table") << QByteArray("{\\rtf1 a\\cell b\\row\\nestcell\\nestrow c\\cell}");
        QTest::newRow("deep itap") << QByteArray("{\\rtf1\\intbl\\itap99999 a\\nestcell\\nestrow\\pard b}");
        // A row of 2000 cells with no \cellx.
        QByteArray wide = "{\\rtf1\\pard\\intbl";
        for (int i = 0; i < 2000; ++i)
            wide += " c\\cell";
        QTest::newRow("very wide row") << wide + "\\row}";
        QByteArray runs = "{\\rtf1 ";
        // 100000 alternating bold and italic groups in one paragraph.
        for (int i = 0; i < 100000; ++i)
            runs += i % 2 ? "{\\b x}" : "{\\i y}";
        QTest::newRow("one paragraph of many runs") << runs + "}";
        QTest::newRow("field without result") << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK}}{\\fldrslt x}}");
        QTest::newRow("unclosed field instruction")
            << "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"" + QByteArray(100000, 'u');
        QTest::newRow("stray star") << QByteArray("{\\rtf1 a\\*\\b b{\\*}c}");
        // The length 17 keeps the NUL bytes.
        QTest::newRow("nul bytes") << QByteArray("{\\rtf1 a\0b\0\\par\0}", 17);
        QTest::newRow("lone lead byte") << QByteArray("{\\rtf1\\ansicpg932 \\'82}");
        QTest::newRow("lone surrogates") << QByteArray("{\\rtf1 \\u-10174?x\\u-8265?}");
    }

    void hostile()
    {
        QFETCH(QByteArray, rtf);
        QTextDocument doc;
        const rtf::ReadResult r = rtf::read(rtf, &doc);
        // Every input here starts with "{\rtf", so it must be taken as RTF, and any status but Ok
        // must carry an offset.
        QVERIFY(r.status != rtf::ReadResult::NotRtf);
        QVERIFY(r.status == rtf::ReadResult::Ok || r.offset >= 0);
        // Whatever was read must be written out as RTF that reads back Ok with the same text.
        const QByteArray written = rtf::write(doc);
        QTextDocument again;
        QCOMPARE(rtf::read(written, &again).status, rtf::ReadResult::Ok);
        QCOMPARE(again.toPlainText(), doc.toPlainText());
    }

    // A file that needs more memory than there is fails to load, whatever
    // asks for the memory: no exception escapes, and the document keeps
    // nothing of the file.
    void outOfMemory_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // "clipping " is 9 bytes, repeated 2^20 times: 9 MiB, more than the 4 MiB limit below.
        const QByteArray words = QByteArray("clipping ").repeated(1 << 20);  // 9 MB
        QTest::newRow("one long paragraph") << "{\\rtf1\\ansi " + words + "}";
        QTest::newRow("long run of escapes")
            << "{\\rtf1\\ansi\\ansicpg932 " + QByteArray("\\'82\\'a0").repeated(1 << 20) + "}";
        // 8 << 20 pairs of hex digits: 16 MiB of text for 8 MiB of picture.
        QTest::newRow("picture") << "{\\rtf1 {\\pict\\pngblip " + QByteArray("89").repeated(8 << 20) + "}}";
        QTest::newRow("stored as UTF-16")
            << utf16(u"{\\rtf1 "_s + QString::fromLatin1(words) + u"}"_s, QStringConverter::Utf16LE);
        // The HTML and plain-text rows go through loadDocument's paths for files that are not RTF.
        QTest::newRow("html") << "<html><body><p>" + words + "</p></body></html>";
        QTest::newRow("text") << words;
    }

    void outOfMemory()
    {
        QFETCH(QByteArray, bytes);
        if (!allocationlimit::available())
            QSKIP("this build has an allocator of its own (a sanitizer)");
        QTextDocument doc;
        LoadOutcome outcome;
        {
            // Allocations are limited to 4 << 20 = 4 MiB while the scope lives. refused() must be
            // above zero, so the failure comes from the limit.
            const allocationlimit::Scope limit(4 << 20);
            outcome = loadDocument(bytes, u"a.html"_s, &doc);
            QVERIFY(allocationlimit::refused() > 0);
        }
        QCOMPARE(outcome.kind, LoadOutcome::Failed);
        QVERIFY(!outcome.error.isEmpty());
        // For RTF input the reader itself is checked as well: it must give Failed and an error.
        if (rtf::looksLikeRtf(bytes)) {
            QTextDocument again;
            {
                const allocationlimit::Scope limit(4 << 20);
                const rtf::ReadResult r = rtf::read(bytes, &again);
                QCOMPARE(r.status, rtf::ReadResult::Failed);
                QVERIFY(!r.error.isEmpty());
            }
            // The document must be left empty, with undo and redo enabled.
            QVERIFY(again.isEmpty());
            QVERIFY(again.isUndoRedoEnabled());
        }
        // With the memory there, the same bytes load.
        QVERIFY(loadDocument(bytes, u"a.html"_s, &doc).kind != LoadOutcome::Failed);
    }

    // Inputs the fuzzer once broke the reader with.
    void fuzzRegressions_data()
    {
        QTest::addColumn<QString>("path");
        // Not found (no regression kept yet) is "", which QDir takes for the
        // current folder: don't list that.
        const QString dir = QFINDTESTDATA("fuzz-regressions");
        const QStringList files = dir.isEmpty() ? QStringList() : QDir(dir).entryList(QDir::Files, QDir::Name);
        for (const QString &f : files)
            QTest::newRow(qPrintable(f)) << dir + u'/' + f;
        // A placeholder row keeps the data-driven test from having no rows; its empty path makes
        // it skip.
        if (files.isEmpty())
            QTest::newRow("none") << QString();
    }

    void fuzzRegressions()
    {
        QFETCH(QString, path);
        if (path.isEmpty())
            QSKIP("no fuzz regression files");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Opened as the editor opens files (text that is no RTF is
        // imported). As the writer's fuzzer checks: what is written reads
        // back whole as the same text, and writing that again gives the
        // same bytes.
        QTextDocument doc;
        // A file the loader rejects has nothing to write.
        if (loadDocument(file.readAll(), path, &doc).kind == LoadOutcome::Failed)
            return;
        const QByteArray written = rtf::write(doc);
        QTextDocument again;
        QCOMPARE(rtf::read(written, &again).status, rtf::ReadResult::Ok);
        QCOMPARE(again.toPlainText(), doc.toPlainText());
        // The second write must give the same bytes as the first, so writing does not change the
        // file again after one round trip.
        QCOMPARE(rtf::write(again), written);
    }
};

QTEST_MAIN(TestRtfReader)
#include "tst_rtf_reader.moc"
