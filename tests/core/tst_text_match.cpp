/*
 * Checks that FoldedText finds a query in a page and reports each hit as a start and length in the
 * unfolded text. Each row folds the text with its case and kana options, runs findAll on the
 * query, and cuts every hit back out of the original with mid. Several rows are cases where
 * folding changes how many characters a match takes: half-width kana with separate voiced marks,
 * combining accents, a single sign standing for a word, and surrogate pairs. Hits must come in
 * rising order, and the cut-out strings must equal the row's list exactly.
 */
#include "text_match.h"

#include <QTest>

using namespace Qt::StringLiterals;

// What the find bar and the search match: the hits, as the characters of
// the page they select.
class TestTextMatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hitsSelectThePagesCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("exactCase");
        QTest::addColumn<bool>("kanaAlike");
        QTest::addColumn<QStringList>("hits");

        // With case and width both set aside, "abc" matches the full-width run and the half-width
        // run, giving two three-character hits.
        QTest::newRow("full-width letters") << u"価格はＡＢＣ円、abcも"_s << u"abc"_s << false << false
                                            << QStringList{u"ＡＢＣ"_s, u"abc"_s};
        QTest::newRow("full-width query") << u"model ABC-1"_s << u"ＡＢＣ"_s << false << false
                                          << QStringList{u"ABC"_s};
        // Each half-width voiced kana is written as two code units, so the first hit spans five
        // characters of the page for a four-character query. The reported length must count the
        // page's units.
        QTest::newRow("half-width katakana with voiced marks")
            << u"今月のｶﾞｿﾘﾝ代とガソリン"_s << u"ガソリン"_s << false << false
            << QStringList{u"ｶﾞｿﾘﾝ"_s, u"ガソリン"_s};
        QTest::newRow("half-width query") << u"パソコン"_s << u"ﾊﾟｿｺﾝ"_s << false << false
                                          << QStringList{u"パソコン"_s};
        // The voiced mark has to stay with its kana when folding. Here ｶﾞ must not reduce to a
        // plain カ that the query could hit.
        QTest::newRow("a voiced character is not its plain one") << u"ｶﾞｲﾄﾞ"_s << u"カ"_s << false << false
                                                                 << QStringList{};
        QTest::newRow("exact case") << u"ABC abc Abc"_s << u"abc"_s << true << false
                                    << QStringList{u"abc"_s};
        QTest::newRow("case aside") << u"ABC abc Abc"_s << u"abc"_s << false << false
                                    << QStringList{u"ABC"_s, u"abc"_s, u"Abc"_s};
        QTest::newRow("kana apart by default") << u"りんごとリンゴ"_s << u"リンゴ"_s << false << false
                                               << QStringList{u"リンゴ"_s};
        QTest::newRow("hiragana = katakana") << u"りんごとリンゴ"_s << u"リンゴ"_s << false << true
                                             << QStringList{u"りんご"_s, u"リンゴ"_s};
        // 𠮷 is a surrogate pair, so the hit is three code units long. 吉野 is a different character
        // and must not match.
        QTest::newRow("beyond the BMP") << u"𠮷野家と吉野家"_s << u"𠮷野"_s << false << false
                                        << QStringList{u"𠮷野"_s};
        // A single character of the page matches a four-character query, so the hit's length is 1.
        QTest::newRow("one sign for a word") << u"㍿ペタリオ"_s << u"株式会社"_s << false << false
                                             << QStringList{u"㍿"_s};
        // The decomposed form (e plus U+0301) gives a five-character hit and the precomposed é a
        // four-character one. Both count as the same query.
        QTest::newRow("combining accent") << u"cafe\u0301 and café"_s << u"café"_s << false << false
                                          << QStringList{u"cafe\u0301"_s, u"café"_s};
        // Searching resumes after each hit. "aaaa" yields starts 0 and 2, not 0, 1 and 2.
        QTest::newRow("no overlapping hits") << u"aaaa"_s << u"aa"_s << false << false
                                             << QStringList{u"aa"_s, u"aa"_s};
        // An empty query yields no hits rather than one at every position.
        QTest::newRow("empty query") << u"text"_s << QString() << false << false << QStringList{};
        // The line break in the query matches the one between the page's paragraphs.
        QTest::newRow("paragraphs") << u"一行目\n二行目"_s << u"目\n二"_s << false << false
                                    << QStringList{u"目\n二"_s};
    }

    void hitsSelectThePagesCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, exactCase);
        QFETCH(bool, kanaAlike);
        QFETCH(QStringList, hits);
        const FoldedText folded(text, {exactCase, kanaAlike});
        QStringList found;
        // Starting at -1 lets a hit at 0 pass the strict check. Using > rather than >= also
        // rejects two hits at the same start.
        int last = -1;
        for (const TextHit &hit : folded.findAll(query)) {
            QVERIFY(hit.start > last);  // in order
            last = hit.start;
            // The hit is cut from the original text, so the expected strings are the page's own
            // characters, not folded ones.
            found << text.mid(hit.start, hit.length);
        }
        QCOMPARE(found, hits);
    }
};

// Only the text engine is exercised, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestTextMatch)
#include "tst_text_match.moc"
