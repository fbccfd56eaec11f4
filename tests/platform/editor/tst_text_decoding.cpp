/*
 * Checks decodeText, which takes bytes and an optional declared charset, and decodeHtml, which
 * reads a page's meta charset. The rows cover byte-order marks, detection of Japanese and Western
 * encodings, declarations that win over detection, and short input with more than one fair
 * reading. Fixtures are built with Qt's own encoders through encoded() and withBom().
 */
#include "text_decoding.h"

#include <QStringEncoder>
#include <QTest>

// Text of unknown encoding, as files and other programs hand it over: each
// encoding a Japanese or European user's text comes in, decoded back to
// what was written.
using namespace Qt::StringLiterals;

namespace {

const QString japanese = u"明日の会議は午後三時からです。\n資料は共有フォルダに置いておきました。"_s;
const QString french = u"Voilà l'été : un café crème à la terrasse, s'il vous plaît."_s;
const QString german = u"Der Bär läuft über die Straße und wärmt seine großen Füße."_s;

// Stops the whole run if Qt cannot encode charset, so a row is never built from an empty byte
// array.
QByteArray encoded(const char *charset, const QString &text)
{
    QStringEncoder encoder(charset);
    if (!encoder.isValid())
        qFatal("Qt can't encode %s", charset);
    return encoder.encode(text);
}

// WriteBom puts the byte-order mark in front of the encoded text.
QByteArray withBom(QStringConverter::Encoding encoding, const QString &text)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

} // namespace

class TestTextDecoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("declared");
        QTest::addColumn<QString>("expected");

        // An empty declared charset leaves the choice to the byte-order mark or the detector.
        QTest::newRow("utf-8") << japanese.toUtf8() << QByteArray() << japanese;
        QTest::newRow("utf-8 with bom") << withBom(QStringConverter::Utf8, japanese) << QByteArray() << japanese;
        QTest::newRow("utf-16le with bom") << withBom(QStringConverter::Utf16LE, japanese) << QByteArray() << japanese;
        QTest::newRow("utf-16be with bom") << withBom(QStringConverter::Utf16BE, japanese) << QByteArray() << japanese;
        QTest::newRow("utf-32le with bom") << withBom(QStringConverter::Utf32LE, japanese) << QByteArray() << japanese;
        QTest::newRow("utf-32be with bom") << withBom(QStringConverter::Utf32BE, japanese) << QByteArray() << japanese;
        QTest::newRow("shift-jis") << encoded("Shift_JIS", japanese) << QByteArray() << japanese;
        QTest::newRow("euc-jp") << encoded("EUC-JP", japanese) << QByteArray() << japanese;
        QTest::newRow("iso-2022-jp") << encoded("ISO-2022-JP", japanese) << QByteArray() << japanese;
        QTest::newRow("euc-jp, one line")
            << encoded("EUC-JP", u"日本語のテキストです。"_s) << QByteArray() << u"日本語のテキストです。"_s;
        QTest::newRow("latin-1, french") << encoded("ISO-8859-1", french) << QByteArray() << french;
        QTest::newRow("latin-1, german") << encoded("ISO-8859-1", german) << QByteArray() << german;
        // Guillemets, an en dash, curly quotes and the euro sign exist in windows-1252 but not in
        // ISO-8859-1, so reading this as Latin-1 would give the wrong text.
        const QString quoted = u"« C'est ça », dit-elle – “5 € le café”."_s;
        QTest::newRow("windows-1252, quotes and euro") << encoded("windows-1252", quoted) << QByteArray() << quoted;
        // Too short for the detector, which takes it for Western text.
        QTest::newRow("a word of shift-jis") << encoded("cp932", u"日本語"_s) << QByteArray() << u"日本語"_s;
        // Escapes in valid UTF-8: a terminal's, not ISO-2022-JP's.
        const QString terminal = u"\x1b[1m太字\x1b[0m と \x1b(Bふつう"_s;
        // Valid UTF-8 that holds ESC bytes must stay UTF-8 and must not be taken for ISO-2022-JP.
        QTest::newRow("utf-8 with terminal escapes") << terminal.toUtf8() << QByteArray() << terminal;

        QTest::newRow("declared") << encoded("EUC-JP", japanese) << QByteArray("euc-jp") << japanese;
        // A charset name Qt doesn't know falls back to detection and still gives the Japanese
        // text.
        QTest::newRow("declared charset Qt doesn't know")
            << encoded("EUC-JP", japanese) << QByteArray("x-no-such-charset") << japanese;
        // Windows' superset: its wave dash, not the JIS one.
        QTest::newRow("declared shift_jis is code page 932")
            << encoded("cp932", u"受付 10時～12時"_s) << QByteArray("Shift_JIS") << u"受付 10時～12時"_s;
        // The byte-order mark wins even when the declaration names another encoding.
        QTest::newRow("byte-order mark beats the declaration")
            << withBom(QStringConverter::Utf8, japanese) << QByteArray("Shift_JIS") << japanese;
        // Empty bytes give an empty string, not an error marker.
        QTest::newRow("empty") << QByteArray() << QByteArray() << QString();
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, declared);
        QFETCH(QString, expected);
        QCOMPARE(decodeText(bytes, declared), expected);
    }

    // Text the detector alone would read otherwise.
    void declaredCharsetBeatsDetection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("declared");
        QTest::addColumn<QString>("expected");
        QTest::newRow("latin-1 that reads as shift-jis")
            << encoded("ISO-8859-1", u"très cher"_s) << QByteArray("iso-8859-1") << u"très cher"_s;
        QTest::newRow("euc-jp too short to detect") << encoded("EUC-JP", u"表示"_s) << QByteArray("EUC-JP") << u"表示"_s;
    }

    void declaredCharsetBeatsDetection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, declared);
        QFETCH(QString, expected);
        // First proves that detection alone misreads the bytes, so each row shows that the
        // declaration is what fixes it.
        QVERIFY(decodeText(bytes) != expected);
        QCOMPARE(decodeText(bytes, declared), expected);
    }

    // A few bytes that are text in more than one encoding: any of the
    // readings will do, characters lost or replaced won't.
    void shortAmbiguousText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("readings");
        QTest::newRow("half-width kana or latin-1 signs")
            << QByteArray("\xB1\xB2\xB3") << QStringList{u"ｱｲｳ"_s, u"±²³"_s};
        QTest::newRow("a kanji or two latin-1 letters")
            << QByteArray("\x88\xA4") << QStringList{u"愛"_s, u"ˆ¤"_s};
        // Only one reading is accepted here: the accented letter must survive.
        QTest::newRow("one accented letter") << QByteArray("caf\xE9") << QStringList{u"café"_s};
    }

    void shortAmbiguousText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, readings);
        const QString text = decodeText(bytes);
        // On failure the message shows the reading that was actually produced.
        QVERIFY2(readings.contains(text), qPrintable(u"read as "_s + text));
    }

    void html_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // The %1 is replaced with QByteArray::replace, since this is bytes and not QString::arg.
        const QByteArray head = "<html><head><meta charset=\"%1\"></head><body>";
        const QByteArray tail = "</body></html>";
        auto page = [&](const char *charset, const QString &text) {
            return QByteArray(head).replace("%1", charset) + encoded(charset, text) + tail;
        };
        QTest::newRow("meta charset") << page("EUC-JP", u"表示"_s) << u"表示"_s;
        // An unknown meta charset falls back to detection of the body.
        QTest::newRow("meta charset Qt doesn't know")
            << QByteArray(head).replace("%1", "x-unknown") + encoded("EUC-JP", japanese) + tail << japanese;
        // With no meta tag at all, the bytes are detected.
        QTest::newRow("no meta") << "<p>" + encoded("EUC-JP", japanese) + "</p>" << japanese;
    }

    void html()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString html = decodeHtml(bytes);
        // decodeHtml returns the whole page, so only containment of the text is checked.
        QVERIFY2(html.contains(expected), qPrintable(html));
    }
};

QTEST_MAIN(TestTextDecoding)
#include "tst_text_decoding.moc"
