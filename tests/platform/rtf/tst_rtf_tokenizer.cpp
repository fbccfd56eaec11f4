// The first stage of the reader on its own: bytes to tokens.
#include "rtf/tokenizer.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Tokens as one line: {, }, \word, \wordN, \'xx, \symbol, "text", bin:N.
QString describe(const QByteArray &input, bool *truncated = nullptr)
{
    // The loop ends only by returning on End, so each row's expected string describes the
    // tokenizer's whole output up to End.
    rtf::Tokenizer tokens(input);
    QStringList out;
    for (;;) {
        const rtf::Token t = tokens.next();
        switch (t.type) {
        case rtf::Token::End:
            // The truncation flag is copied only once End is reached, so it reports on the whole
            // input. Callers that pass no flag skip it.
            if (truncated)
                *truncated = tokens.binaryTruncated();
            return out.join(u' ');
        case rtf::Token::GroupStart: out << u"{"_s; break;
        case rtf::Token::GroupEnd: out << u"}"_s; break;
        case rtf::Token::ControlWord:
            // A word is followed by its parameter only when one was read. For example, "\fs24"
            // prints as \fs24 and "\ansi" as \ansi.
            out << u"\\"_s + QString::fromLatin1(t.name) + (t.hasParam ? QString::number(t.param) : QString());
            break;
        case rtf::Token::ControlSymbol:
            // Tab and line-break symbols print under names so the description stays on one line. A
            // raw tab byte also comes out as this symbol, as the "tab byte" row shows.
            out << (t.symbol == '\t' ? u"\\tab-byte"_s : t.symbol == '\n' ? u"\\newline"_s
                                                        : u"\\"_s + QChar::fromLatin1(t.symbol));
            break;
        // The hex byte prints as two lowercase digits: \'A0 gives 'a0 and \'5c gives '5c.
        case rtf::Token::HexByte: out << u"'%1"_s.arg(QString::number(t.param, 16).rightJustified(2, u'0')); break;
        case rtf::Token::Text: out << u'"' + QString::fromLatin1(t.data) + u'"'; break;
        // A binary payload prints only its length, since its bytes may hold braces or anything
        // else.
        case rtf::Token::Binary: out << u"bin:"_s + QString::number(t.data.size()); break;
        }
    }
}

} // namespace

class TestRtfTokenizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tokens_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("words and groups") << QByteArray("{\\rtf1\\ansi x}") << u"{ \\rtf1 \\ansi \"x\" }"_s;
        // Only the first space after a control word is eaten as its delimiter. The second space
        // begins the text.
        QTest::newRow("one space is the delimiter") << QByteArray("\\b  bold") << u"\\b \" bold\""_s;
        QTest::newRow("negative parameter") << QByteArray("\\u-143?") << u"\\u-143 \"?\""_s;
        // A minus with no digit after it is not a parameter, so "-x" comes back as text.
        QTest::newRow("minus without digits is text") << QByteArray("\\li-x") << u"\\li \"-x\""_s;
        QTest::newRow("hex bytes") << QByteArray("\\'82\\'A0\\'5c") << u"'82 'a0 '5c"_s;
        // A hex escape with a bad second digit gives a bare \' symbol and drops the 8. The g that
        // follows is text.
        QTest::newRow("broken hex") << QByteArray("\\'8g") << u"\\' \"g\""_s;
        QTest::newRow("escaped characters are text") << QByteArray("a\\\\b\\{c\\}") << u"\"a\" \"\\\" \"b\" \"{\" \"c\" \"}\""_s;
        QTest::newRow("symbols") << QByteArray("\\~\\-\\_\\*\\|") << u"\\~ \\- \\_ \\* \\|"_s;
        QTest::newRow("line breaks are not text") << QByteArray("a\r\nb\nc") << u"\"a\" \"b\" \"c\""_s;
        QTest::newRow("backslash before a line break") << QByteArray("a\\\r\nb") << u"\"a\" \\newline \"b\""_s;
        QTest::newRow("tab byte") << QByteArray("a\tb") << u"\"a\" \\tab-byte \"b\""_s;
        // The 4 bytes after the delimiting space, "}{\x", are payload, so only the outer braces
        // come out as group tokens.
        QTest::newRow("binary payload with braces") << QByteArray("{\\bin4 }{\\x}") << u"{ bin:4 }"_s;
        // With no parameter the payload is empty. The space is still the delimiter, and x is text.
        QTest::newRow("binary without parameter") << QByteArray("\\bin x") << u"bin:0 \"x\""_s;
        QTest::newRow("32 letters") << "\\" + QByteArray(32, 'a') + " x" << u"\\"_s + QString(32, u'a') + u" \"x\""_s;
        // At 33 letters no word comes out: the letters vanish and only a bare backslash token and
        // the text remain.
        QTest::newRow("33 letters: no word") << "\\" + QByteArray(33, 'a') + " x" << u"\\ \"x\""_s;
        // Out-of-range parameters clamp to the int limits, 2147483647 and -2147483648.
        QTest::newRow("parameter clamped") << QByteArray("\\fs99999999999999 \\fs-99999999999999")
                                           << u"\\fs2147483647 \\fs-2147483648"_s;
        // A backslash at the very end of input gives no token.
        QTest::newRow("backslash at the end") << QByteArray("a\\") << u"\"a\""_s;
    }

    void tokens()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QCOMPARE(describe(input), expected);
    }

    void binaryLongerThanTheInput()
    {
        bool truncated = false;
        // \bin100 finds only 3 bytes before the end, so it yields bin:3 and sets the flag. The
        // group is never closed, so no } is printed.
        QCOMPARE(describe("{\\pict\\bin100 abc", &truncated), u"{ \\pict bin:3"_s);
        QVERIFY(truncated);
        // The flag is reused here, so this check also proves that describe overwrites it with
        // false.
        QCOMPARE(describe("{\\bin3 abc}", &truncated), u"{ bin:3 }"_s);
        QVERIFY(!truncated);
    }
};

QTEST_MAIN(TestRtfTokenizer)
#include "tst_rtf_tokenizer.moc"
