// The reader's stages, each on its own: the table of control words, what
// words do to a group's state, where destination words send text, the late
// decoding of collected text, and the document builder.
#include "rtf/code_page.h"
#include "rtf/control_words.h"
#include "rtf/destination_router.h"
#include "rtf/destinations.h"
#include "rtf/document_builder.h"
#include "rtf/formats.h"
#include "rtf/group_state.h"
#include "rtf/list_table.h"
#include "rtf/text_collector.h"
#include "rtf/tokenizer.h"

#include <QTest>
#include <QTextDocument>
#include <QTextTable>

using namespace rtf;
using namespace Qt::StringLiterals;

// Needed so Destination and Opening can be data-table columns and QFETCH arguments.
Q_DECLARE_METATYPE(rtf::Destination)
Q_DECLARE_METATYPE(rtf::Opening)

namespace {

using Parts = QList<QPair<QByteArray, int>>;  // code page 0: the number of a UTF-16 unit

// The words of an RTF snippet, applied one after the other.
template <typename Apply>
void applyWords(const QByteArray &words, Apply apply)
{
    // Only control words are applied. Text, groups and symbols in the snippet are passed over, so
    // a row's string may hold words alone.
    Tokenizer tokens(words);
    for (Token t = tokens.next(); t.type != Token::End; t = tokens.next())
        if (t.type == Token::ControlWord)
            QVERIFY2(apply(rtf::controlWord(t.name), t.hasParam, t.param), t.name.toByteArray().constData());
}

// Feeds each part to a text collector in order and returns the text it decodes. A part with code
// page 0 holds the decimal number of one UTF-16 unit, and any other part is raw bytes in that code
// page.
QString decoded(const Parts &parts, qsizetype limit = TextCollector::kNoLimit)
{
    TextDecoder decoder;
    TextCollector c(&decoder, limit);
    for (const auto &[bytes, codePage] : parts) {
        if (codePage == 0)  // a UTF-16 unit, as \uN gives it
            c.addUnit(char16_t(bytes.toInt()));
        else
            c.addBytes(bytes, codePage);
    }
    return c.take();
}

} // namespace

class TestRtfStages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A word without its number means what the format says it does.
    void defaultParameters_data()
    {
        // Each row is a word, the kind of word the table gives it, and the value it takes when
        // written without a number.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("param");
        auto row = [](const char *name, WordKind kind, int param) {
            QTest::newRow(name) << QByteArray(name) << int(kind) << param;
        };
        // A bare \fs gives 24, so a bare \fs and \fs24 mean the same size.
        row("fs", WordKind::Value, 24);
        row("uc", WordKind::Value, 1);
        row("levelstartat", WordKind::Value, 1);
        row("picscalex", WordKind::Value, 100);
        row("up", WordKind::Value, 6);
        row("itap", WordKind::Value, 1);
        row("b", WordKind::Toggle, 0);
        row("pict", WordKind::Destination, 0);
        row("emdash", WordKind::Symbol, 0);
        // A word the table does not have comes back as Unknown with parameter 0.
        row("nosuchword", WordKind::Unknown, 0);
    }

    void defaultParameters()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, kind);
        QFETCH(int, param);
        const ControlWord w = rtf::controlWord(name);
        QCOMPARE(int(w.kind), kind);
        // With no number the default is returned. With a number, that number is returned as it is,
        // as the 7 below checks.
        QCOMPARE(w.param(false, 0), param);
        QCOMPARE(w.param(true, 7), 7);
        // The list of names holds exactly the known words: a known word must be in it, and an
        // unknown one must not.
        QVERIFY(controlWordNames().contains(name) == (kind != int(WordKind::Unknown)));
    }

    void characterWords_data()
    {
        QTest::addColumn<QByteArray>("words");
        // Lists, in a fixed order, only the fields that differ from a default CharState, so ""
        // means the words left the state as it started.
        QTest::addColumn<QString>("expected");  // "field=value ..." of what differs from the default
        QTest::newRow("bold off") << QByteArray(R"(\b\b0)") << u""_s;
        QTest::newRow("toggle without number") << QByteArray(R"(\i\strike\v)") << u"italic strike hidden"_s;
        QTest::newRow("double underline off") << QByteArray(R"(\uldb\uldb0)") << u""_s;
        QTest::newRow("wave then none") << QByteArray(R"(\ulwave\ulnone)") << u""_s;
        // A bare \fs sets the default size, so after \fs40 it returns the state to its start.
        QTest::newRow("size without number") << QByteArray(R"(\fs40\fs)") << u""_s;
        QTest::newRow("size zero") << QByteArray(R"(\fs0)") << u""_s;
        // A huge size is clamped rather than stored as given, and 3276 is the clamped value the
        // test expects.
        QTest::newRow("size bounded") << QByteArray(R"(\fs99999)") << u"size=3276"_s;
        QTest::newRow("up without number") << QByteArray(R"(\up)") << u"super"_s;
        QTest::newRow("up zero") << QByteArray(R"(\super\up0)") << u""_s;
        // \plain clears bold, italic, font, size and colour set before it.
        QTest::newRow("plain") << QByteArray(R"(\b\i\f3\fs30\cf2\plain)") << u""_s;
        // Associated properties are kept in their own fields and do not touch bold or size.
        QTest::newRow("associated") << QByteArray(R"(\dbch\ab\afs36)") << u"dbch assocBold assocSize=36"_s;
    }

    void characterWords()
    {
        QFETCH(QByteArray, words);
        QFETCH(QString, expected);
        CharState c;
        applyWords(words, [&](const ControlWord &w, bool has, int p) { return applyCharacterWord(c, w, has, p); });
        QStringList seen;
        // The reference state is the default, so each comparison shows what the words changed.
        const CharState d;
        if (c.bold != d.bold) seen << u"bold"_s;
        if (c.italic != d.italic) seen << u"italic"_s;
        if (c.strike != d.strike) seen << u"strike"_s;
        if (c.hidden != d.hidden) seen << u"hidden"_s;
        if (c.underline != d.underline) seen << u"underline=%1"_s.arg(c.underline);
        if (c.size != d.size) seen << u"size=%1"_s.arg(c.size);
        if (c.vertical == CharState::Super) seen << u"super"_s;
        // Font and colour are reported together, since the rows only need to check that \plain
        // cleared them.
        if (c.font != d.font || c.foreground != d.foreground) seen << u"font or colour"_s;
        if (c.doubleByte) seen << u"dbch"_s;
        if (c.assocBold) seen << u"assocBold"_s;
        if (c.assocSize) seen << u"assocSize=%1"_s.arg(c.assocSize);
        QCOMPARE(seen.join(u' '), expected);
    }

    // \plain resets formatting, not what the group is: a link's text stays
    // a link, a list label a label.
    void plainKeepsWhatTheGroupIs()
    {
        CharState c;
        // A link index, a label flag and bold are set before \plain, to see which of them survive
        // it.
        c.link = 3;
        c.label = 1;
        c.bold = 1;
        QVERIFY(applyCharacterWord(c, rtf::controlWord("plain"), false, 0));
        QCOMPARE(c.link, 3);
        QCOMPARE(c.label, 1);
        QCOMPARE(c.bold, 0);
    }

    void paragraphWords_data()
    {
        QTest::addColumn<QByteArray>("words");
        // Applying the words inside a list label changes what \pard does, as the "a label's pard
        // keeps it" row shows.
        QTest::addColumn<bool>("inListLabel");
        // The table depth reported by level().
        QTest::addColumn<int>("level");  // how deep in tables
        QTest::addColumn<int>("listLevel");
        QTest::newRow("in a table") << QByteArray(R"(\intbl)") << false << 1 << 0;
        QTest::newRow("nested") << QByteArray(R"(\intbl\itap3)") << false << 3 << 0;
        // \itap0 takes the paragraph out of the table even after \intbl.
        QTest::newRow("itap 0 leaves the table") << QByteArray(R"(\intbl\itap0)") << false << 0 << 0;
        // Depth is clamped to kMaxTableDepth, and list level to kMaxListLevels - 1. A negative
        // level becomes 0.
        QTest::newRow("itap bounded") << QByteArray(R"(\itap99999)") << false << kMaxTableDepth << 0;
        QTest::newRow("pard leaves the table") << QByteArray(R"(\intbl\pard)") << false << 0 << 0;
        // Inside a list label, \pard keeps the depth of 2 that \itap set, while in body text it
        // drops to 0.
        QTest::newRow("a label's pard keeps it") << QByteArray(R"(\intbl\itap2\pard)") << true << 2 << 0;
        QTest::newRow("list level bounded") << QByteArray(R"(\ls1\ilvl50)") << false << 0 << kMaxListLevels - 1;
        QTest::newRow("negative list level") << QByteArray(R"(\ls1\ilvl-4)") << false << 0 << 0;
    }

    void paragraphWords()
    {
        QFETCH(QByteArray, words);
        QFETCH(bool, inListLabel);
        QFETCH(int, level);
        QFETCH(int, listLevel);
        ParaState p;
        applyWords(words, [&](const ControlWord &w, bool has, int v) {
            return applyParagraphWord(p, w, has, v, inListLabel);
        });
        QCOMPARE(p.level(), level);
        QCOMPARE(p.listLevel, listLevel);
    }

    void routes_data()
    {
        // Each row is a destination word, the group's current destination and context flags, and
        // the destination and opening the route must give.
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<Destination>("from");
        QTest::addColumn<bool>("pictureProperty");
        QTest::addColumn<bool>("shapePictured");
        QTest::addColumn<bool>("hasField");
        QTest::addColumn<Destination>("to");
        QTest::addColumn<Opening>("opening");
        using D = Destination;
        using O = Opening;
        auto row = [](const char *name, const char *word, D from, bool pib, bool pictured, bool field, D to, O o) {
            QTest::newRow(name) << QByteArray(word) << from << pib << pictured << field << to << o;
        };
        // \pict opens a picture in the body, and in a shape property only when that property holds
        // the picture. Anywhere else it is skipped.
        row("picture in the body", "pict", D::Body, false, false, false, D::Picture, O::Picture);
        row("picture in a font table", "pict", D::FontTable, false, false, false, D::Skip, O::Nothing);
        row("shape's picture property", "pict", D::ShapeValue, true, false, false, D::Picture, O::Picture);
        row("other shape property", "pict", D::ShapeValue, false, false, false, D::Skip, O::Nothing);
        // A field result or instruction opens only inside a field, and under a skipped group it
        // stays skipped.
        row("field result", "fldrslt", D::Body, false, false, true, D::Body, O::FieldResult);
        row("result of a skipped field", "fldrslt", D::Skip, false, false, true, D::Skip, O::Nothing);
        row("instruction without a field", "fldinst", D::Body, false, false, false, D::Skip, O::Nothing);
        row("title in the info group", "title", D::Info, false, false, false, D::Title, O::Title);
        row("title elsewhere", "title", D::Body, false, false, false, D::Skip, O::Nothing);
        // A header in shown text is skipped with O::LeftOut, which marks content left out. Under a
        // skipped group it opens nothing.
        row("header in the body", "header", D::Body, false, false, false, D::Skip, O::LeftOut);
        row("header where nothing is shown", "header", D::Skip, false, false, false, D::Skip, O::Nothing);
        // A shape's result is skipped when the shape already gave a picture, and kept in the body
        // when it did not.
        row("shape result after its picture", "shprslt", D::Body, false, true, false, D::Skip, O::Nothing);
        row("shape result without one", "shprslt", D::Body, false, false, false, D::Body, O::Nothing);
        row("level outside the list table", "listlevel", D::Body, false, false, false, D::Skip, O::Nothing);
        row("level text", "leveltext", D::ListTable, false, false, false, D::LevelText, O::LevelText);
        // \listtext and \pntext both open a list label and keep the text in the body.
        row("list label", "listtext", D::Body, false, false, false, D::Body, O::ListText);
        row("old list label", "pntext", D::Body, false, false, false, D::Body, O::ListText);
    }

    void routes()
    {
        QFETCH(QByteArray, word);
        QFETCH(Destination, from);
        QFETCH(bool, pictureProperty);
        QFETCH(bool, shapePictured);
        QFETCH(bool, hasField);
        QFETCH(Destination, to);
        QFETCH(Opening, opening);
        GroupState g;
        g.destination = from;
        // A field index of 0 marks the group as inside a field, and -1 as in none.
        g.field = hasField ? 0 : -1;
        // The third flag of the context is always false in these rows.
        const std::optional<Route> r = route(rtf::controlWord(word).word, g, {pictureProperty, shapePictured, false});
        QVERIFY(r.has_value());
        QCOMPARE(r->destination, to);
        QCOMPARE(r->opening, opening);
    }

    void wordsThatOpenNothing()
    {
        // A formatting word and an unknown word give no route, which leaves the group's
        // destination as it was.
        QVERIFY(!route(Word::B, GroupState{}, {}).has_value());
        QVERIFY(!route(Word::Unknown, GroupState{}, {}).has_value());
        // \ud ends the ANSI half of \upr: the text goes where it went before.
        GroupState upr;
        upr.destination = Destination::Upr;
        upr.uprOuter = Destination::FieldInstruction;
        QCOMPARE(route(Word::Ud, upr, {})->destination, Destination::FieldInstruction);
    }

    // Bytes are decoded when the text is complete: a double-byte character
    // split across escapes stays whole; each code page decodes its own
    // bytes; a unit keeps its place among them.
    void lateDecoding_data()
    {
        // Each row is the parts fed to the collector, a character limit, and the text it must
        // give.
        QTest::addColumn<Parts>("parts");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pair split in two") << Parts{{"\x82", 932}, {"\xa0", 932}} << qsizetype(-1) << u"あ"_s;
        // A second byte of 0x5c, which in ASCII would be a backslash, must stay part of its
        // double-byte character.
        QTest::newRow("trail byte 5c") << Parts{{"\x95", 932}, {"\x5c", 932}} << qsizetype(-1) << u"表"_s;
        QTest::newRow("code page changes")
            << Parts{{"\x82\xa0", 932}, {"\xe9", 1252}, {"\xc4", 1251}} << qsizetype(-1) << u"あéД"_s;
        QTest::newRow("unit between bytes")
            << Parts{{"\x93\xfa", 932}, {"26412", 0}, {"\x8c\xea", 932}} << qsizetype(-1) << u"日本語"_s;
        // The symbol and picture fonts decode with their own tables rather than a code page, as
        // kSymbolFont and kPictureFont mark.
        QTest::newRow("symbol font") << Parts{{"\x61\xb7", kSymbolFont}} << qsizetype(-1) << u"α•"_s;
        QTest::newRow("picture font") << Parts{{"\x4a", kPictureFont}} << qsizetype(-1) << u"\uF04A"_s;
        // The limit stops the text after four characters, so the later unit is dropped too.
        QTest::newRow("limit") << Parts{{"abcdef", 1252}, {"65", 0}} << qsizetype(4) << u"abcd"_s;
        // The limit counts characters, however many bytes each takes.
        QTest::newRow("limit of two-byte characters")
            << Parts{{QByteArray("\x82\xa0").repeated(5), 932}} << qsizetype(3) << u"あああ"_s;
    }

    void lateDecoding()
    {
        QFETCH(Parts, parts);
        QFETCH(qsizetype, limit);
        QFETCH(QString, expected);
        QCOMPARE(decoded(parts, limit), expected);
    }

    // Each row is text before keepStorable and the text it must leave.
    void storableText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pair kept") << u"a\U00020BB7b"_s << u"a\U00020BB7b"_s;
        // Halves of a surrogate pair that do not stand next to each other in order each become
        // U+FFFD. A proper pair is kept.
        const char16_t lone[] = {u'a', 0xD842, u'b', 0xDFB7};
        QTest::newRow("lone halves") << QString(reinterpret_cast<const QChar *>(lone), 4) << u"a\uFFFDb\uFFFD"_s;
        // The length is given as 16 so the embedded NUL is part of the string. Line and paragraph
        // breaks, the two noncharacters and the object replacement character are all removed.
        QTest::newRow("structure left out") << QStringView(u"a\x00" "b\nc\rd\u2029e\uFDD0f\uFDD1g\uFFFCh", 16).toString()
                                           << u"abcdefgh"_s;
        // Tab and other control characters are kept.
        QTest::newRow("controls kept") << u"a\tb\x01" "c\x0c" "d\x7f"_s << u"a\tb\x01" "c\x0c" "d\x7f"_s;
    }

    void storableText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // keepStorable changes the string in place.
        keepStorable(text);
        QCOMPARE(text, expected);
    }

    // Paragraphs of one run in the same formats go in together; the
    // document must be the same as one built a paragraph at a time.
    void builderBatchesParagraphs()
    {
        // Builds the same eight paragraphs with or without an italic fourth one, so one run of
        // like paragraphs is split in the varied build.
        auto build = [](QTextDocument *doc, bool vary) {
            // The second argument is the builder's budget, which builderTables shows bounding
            // table cells. The last argument of each call is the table depth, 0 for the body.
            DocumentBuilder b(doc, 1000);
            QTextCharFormat plain;
            plain.setFontPointSize(12);
            QTextBlockFormat centred;
            centred.setAlignment(Qt::AlignHCenter);
            for (int i = 0; i < 6; ++i) {
                QTextCharFormat f = plain;
                if (vary && i == 3)
                    f.setFontItalic(true);
                b.insertText(u"p%1"_s.arg(i), f, 0);
                // Paragraphs 4 and 5 are centred and the rest take a default block format.
                b.endParagraph(i >= 4 ? centred : QTextBlockFormat(), 0);
            }
            // An empty paragraph follows, and then "last" closes the document through finish,
            // making 6 + 1 + 1 = 8 blocks.
            b.endParagraph(QTextBlockFormat(), 0);  // an empty one
            b.insertText(u"last"_s, plain, 0);
            b.finish(QTextBlockFormat());
        };
        QTextDocument batched, varied;
        build(&batched, false);
        build(&varied, true);
        QCOMPARE(batched.blockCount(), 8);
        QCOMPARE(batched.toPlainText(), u"p0\np1\np2\np3\np4\np5\n\nlast"_s);
        QCOMPARE(varied.toPlainText(), batched.toPlainText());
        // Block by block, alignment and size must match whether the paragraphs went in together or
        // were split.
        for (QTextBlock a = batched.begin(), b = varied.begin(); a.isValid(); a = a.next(), b = b.next()) {
            QCOMPARE(a.blockFormat().alignment(), b.blockFormat().alignment());
            QCOMPARE(a.charFormat().fontPointSize(), b.charFormat().fontPointSize());
        }
        QCOMPARE(batched.findBlockByNumber(4).blockFormat().alignment(), Qt::AlignHCenter);
        QCOMPARE(batched.findBlockByNumber(3).blockFormat().alignment(), Qt::AlignLeft);
    }

    // A table is made whole when it closes; a picture in it can still be
    // changed while it is the last thing put in. The budget bounds its cells.
    void builderTables()
    {
        QTextDocument doc;
        {
            // Depth 1 puts text and cells into a table. Depth 0 before and after keeps "before"
            // and "after" outside it.
            DocumentBuilder b(&doc, 1000);
            QTextCharFormat f;
            b.insertText(u"before"_s, f, 0);
            b.endParagraph({}, 0);
            for (int r = 0; r < 3; ++r) {
                // Rows of 1, 2 and 3 cells give a table three columns wide, so the shorter rows
                // are filled out when it closes.
                for (int c = 0; c <= r; ++c) {  // rows of 1, 2, 3 cells
                    b.insertText(u"%1%2"_s.arg(r).arg(c), f, 1);
                    b.endCell({}, 1);
                }
                b.endRow(1);
            }
            QTextImageFormat image;
            image.setName(u"x"_s);
            b.insertImage(image, 1);
            // lastImage returns the picture just inserted, and setLastImage replaces it while
            // nothing has come after it.
            QCOMPARE(b.lastImage().name(), u"x"_s);
            image.setName(u"y"_s);
            b.setLastImage(image);
            // This ends a fourth row of one cell holding the picture, so the table is 4 × 3.
            b.endCell({}, 1);
            b.endRow(1);
            b.insertText(u"after"_s, f, 0);
            b.finish({});
        }
        auto *table = qobject_cast<QTextTable *>(doc.rootFrame()->childFrames().value(0));
        QVERIFY(table);
        QCOMPARE(table->rows(), 4);
        QCOMPARE(table->columns(), 3);
        QCOMPARE(table->cellAt(2, 2).firstCursorPosition().block().text(), u"22"_s);
        QTextCursor c = table->cellAt(3, 0).firstCursorPosition();
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        // The character at the start of cell 3,0 must carry the replaced image "y", not "x".
        QCOMPARE(c.charFormat().toImageFormat().name(), u"y"_s);
        QVERIFY(doc.toPlainText().startsWith(u"before\n"_s));
        QVERIFY(doc.toPlainText().endsWith(u"\nafter"_s));

        QTextDocument small;
        {
            // A budget of 5 is far below the 16 cells written.
            DocumentBuilder b(&small, 5);
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    b.insertText(u"<%1%2>"_s.arg(r).arg(c), QTextCharFormat(), 1);
                    b.endCell({}, 1);
                }
                b.endRow(1);
            }
            b.finish({});
        }
        int cells = 0;
        // Counts the cells of every table at the top level, so text kept outside tables does not
        // count.
        for (QTextFrame *f : small.rootFrame()->childFrames())
            if (auto *t = qobject_cast<QTextTable *>(f))
                cells += t->rows() * t->columns();
        QVERIFY2(cells <= 5, qPrintable(QString::number(cells)));
        // Every cell's text must still be in the document, even where it could not get a cell of
        // its own.
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                QVERIFY(small.toPlainText().contains(u"<%1%2>"_s.arg(r).arg(col)));
    }

    // Associated East Asian properties apply to \dbch text only.
    void formatsOfStates()
    {
        TextDecoder decoder;
        FontTable fonts(&decoder);
        ColorTable colors;
        ListTable lists;
        const QStringList links{u"https://example.com"_s};
        // The maker turns a CharState into a Qt format using these tables, and link indices refer
        // to the list passed in.
        FormatMaker maker(fonts, colors, lists, links);
        CharState c;
        c.assocBold = 1;
        c.assocSize = 36;
        // Without \dbch, the associated size of 36 half points and associated bold are ignored:
        // the size stays 12 and the weight stays below bold.
        QCOMPARE(maker.charFormat(c).fontPointSize(), 12.0);
        QVERIFY(maker.charFormat(c).fontWeight() < QFont::Bold);
        c.doubleByte = 1;
        // With \dbch, 36 half points give 18pt and the text is bold.
        QCOMPARE(maker.charFormat(c).fontPointSize(), 18.0);
        QCOMPARE(maker.charFormat(c).fontWeight(), int(QFont::Bold));
        c.link = 0;
        // A link index picks from the list of links, so index 0 gives the first.
        QCOMPARE(maker.charFormat(c).anchorHref(), links[0]);
        c.link = 1;  // no such link
        QVERIFY(!maker.charFormat(c).isAnchor());
    }
};

// QTEST_MAIN builds an application object and runs every private slot as a test.
QTEST_MAIN(TestRtfStages)
#include "tst_rtf_stages.moc"
