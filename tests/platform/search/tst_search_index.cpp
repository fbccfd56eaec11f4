// The search index over a small library of scrap files written by the test:
// width and case forms, Japanese words of one, two and three characters,
// phrases, files that change, go away or can't be read, a damaged index,
// two workers on one index, and petario-rtf search as a real process.
#include "file_text.h"
#include "search_index.h"
#include "search_text.h"

#include "rtf/rtf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <sqlite3.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// RTF for text: each line a paragraph, anything but ASCII as \uN.
QByteArray rtfBody(const QString &text)
{
    QByteArray out;
    for (QChar c : text) {
        if (c == u'\n')
            out += "\\par\n";
        else if (c.unicode() < 0x80 && c != u'\\' && c != u'{' && c != u'}')
            out += char(c.unicode());
        else
            out += "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
    }
    return out;
}

// The extra bytes go after the text but before the closing \par, so a picture sits in the same
// paragraph as the text beside it.
QByteArray scrap(const QString &text, const QByteArray &extra = {})
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Serif;}}\\pard " + rtfBody(text) + extra + "\\par\n}";
}

// Encodes an 8x8 red picture as PNG and then as hex, the form that the data of a \pngblip hex
// picture group takes.
QByteArray pngHex()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // QBuffer writes the PNG straight into png, which is returned as hex.
    image.save(&buffer, "PNG");
    return png.toHex();
}

// A picture whose description holds words: they are no text of the file.
QByteArray picture(const QString &description)
{
    // The description sits in \picprop inside the \pict group. The "only in a picture" row expects
    // no hit for 秘密, so words here must go with the picture group.
    return "{\\pict{\\*\\picprop{\\sp{\\sn wzDescription}{\\sv " + rtfBody(description)
        + "}}}\\pngblip\\picw8\\pich8 " + pngHex() + "}";
}

// Parent folders are made first so that nested names like sub/deep/g.ssf can be written. On
// failure, QVERIFY returns only from this helper, and the calling test goes on.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Paths become relative to root and go into a set, for checks where newest-first order does not
// matter.
QSet<QString> names(const QList<SearchIndex::Hit> &hits, const QString &root)
{
    QSet<QString> out;
    for (const SearchIndex::Hit &h : hits)
        out += QDir(root).relativeFilePath(h.path);
    return out;
}

// The queries test expects the text of parseQuery's terms in this form, so a marked span passed
// through here can be compared with them.
QString folded(const QString &s)
{
    return searchtext::fold(searchtext::normalize(s));
}

// Moves a file's time on, so that an update sees it changed whatever the
// clock's resolution.
void touchLater(const QString &path, int seconds)
{
    // ReadWrite opens the file without truncating it, and setFileTime needs an open file. A
    // negative number of seconds moves the time back, as initTestCase does.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
}

} // namespace

// initTestCase builds one library and its index at cache/index.sqlite under dir_. queries, folders
// and commandLine reuse both, so they rely on initTestCase having run. The other tests make their
// own temporary folders.
class TestSearchIndex : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Absolute path of the shared library folder inside dir_, set in initTestCase.
    QString lib_;

    QString indexPath() const { return dir_.filePath(u"cache/index.sqlite"_s); }
    // Joins with '/' and nothing more, so name may hold subfolders.
    QString at(const QString &name) const { return lib_ + u'/' + name; }

private Q_SLOTS:
    void initTestCase()
    {
        // Every path below lies inside dir_, so nothing can run if it wasn't created.
        QVERIFY(dir_.isValid());
        lib_ = dir_.filePath(u"library"_s);
        write(at(u"a.ssf"_s), scrap(u"表題\n今日は天気が良い。東京タワーへ行く。\nＡＢＣ社の報告（京都）"_s));
        write(at(u"b.rtf"_s), scrap(u"ｶﾀｶﾅで書いた。雨が降る"_s));
        write(at(u"c.txt"_s), u"abc report\nThe quick brown fox\n東京都庁\n"_s.toUtf8());
        // The upper-case .HTML extension is still among the seven files indexed, and "quick fox"
        // finds it.
        write(at(u"d.HTML"_s), u"<p>brown の quick と fox</p>"_s.toUtf8());
        // No text, only a picture: the file still counts as indexed, but its description must
        // never match.
        write(at(u"e.ssf"_s), scrap(QString(), picture(u"秘密の写真"_s)));
        write(at(u"f.rtf"_s), scrap(u"写真つきの記事"_s, picture(u"秘密"_s)));
        write(at(u"sub/deep/g.ssf"_s), scrap(u"雨のち晴れ"_s));
        // Left alone: hidden, or not a scrap file.
        write(at(u".hidden.ssf"_s), scrap(u"天気 隠し"_s));
        // A file in a hidden folder: like .hidden.ssf and notes.md, it is not among the 7 indexed.
        write(at(u".hid/h.ssf"_s), scrap(u"天気 隠し"_s));
        write(at(u"notes.md"_s), u"天気 隠し"_s.toUtf8());
        // Age the files, a second apart, so that newest first is a fixed order.
        const QStringList all{u"a.ssf"_s, u"b.rtf"_s, u"c.txt"_s, u"d.HTML"_s, u"e.ssf"_s, u"f.rtf"_s,
                              u"sub/deep/g.ssf"_s};
        // File i gets the time now minus (1000 - i) seconds. a.ssf, at -1000, is the oldest and
        // g.ssf, at -994, the newest, so c.txt (-998) comes before a.ssf (-1000) in every expected
        // list.
        for (int i = 0; i < all.size(); ++i)
            touchLater(at(all[i]), -1000 + i);

        SearchIndex index(indexPath());
        const SearchIndex::Report r = index.update({lib_});
        QCOMPARE(r.indexed, 7);
        QCOMPARE(r.unreadable, 0);
        QCOMPARE(r.removed, 0);
        // A second update with nothing changed must read nothing and report all 7 as unchanged;
        // later tests rely on this change check.
        const SearchIndex::Report again = index.update({lib_});
        QCOMPARE(again.indexed, 0);
        QCOMPARE(again.unchanged, 7);
    }

    void queries_data()
    {
        QTest::addColumn<QString>("query");
        // The order is checked exactly, not as a set.
        QTest::addColumn<QStringList>("expected");  // newest first
        const QStringList none;
        QTest::newRow("full width finds ASCII") << u"ＡＢＣ"_s << QStringList{u"c.txt"_s, u"a.ssf"_s};
        QTest::newRow("ASCII finds full width") << u"abc"_s << QStringList{u"c.txt"_s, u"a.ssf"_s};
        QTest::newRow("capitals") << u"ABC"_s << QStringList{u"c.txt"_s, u"a.ssf"_s};
        QTest::newRow("katakana finds half width") << u"カタカナ"_s << QStringList{u"b.rtf"_s};
        QTest::newRow("half width finds itself") << u"ｶﾀｶﾅ"_s << QStringList{u"b.rtf"_s};
        // g.ssf (-994) is newer than b.rtf (-999), so it comes first.
        QTest::newRow("one character") << u"雨"_s << QStringList{u"sub/deep/g.ssf"_s, u"b.rtf"_s};
        QTest::newRow("one character, last of a run") << u"庁"_s << QStringList{u"c.txt"_s};
        QTest::newRow("two characters") << u"天気"_s << QStringList{u"a.ssf"_s};
        QTest::newRow("two, in two files") << u"東京"_s << QStringList{u"c.txt"_s, u"a.ssf"_s};
        // a.ssf has 東京 and 京都, not together.
        QTest::newRow("three characters") << u"東京都"_s << QStringList{u"c.txt"_s};
        // 京タ is taken from 東京タワー, a run that crosses from kanji to katakana.
        QTest::newRow("across kanji and kana") << u"京タ"_s << QStringList{u"a.ssf"_s};
        QTest::newRow("long word") << u"天気が良い"_s << QStringList{u"a.ssf"_s};
        QTest::newRow("words apart") << u"quick fox"_s << QStringList{u"d.HTML"_s, u"c.txt"_s};
        QTest::newRow("phrase") << u"\"quick brown\""_s << QStringList{u"c.txt"_s};
        QTest::newRow("phrase in brackets") << u"「quick brown」"_s << QStringList{u"c.txt"_s};
        // No hit: a phrase must keep the order of its words.
        QTest::newRow("reversed phrase") << u"\"brown quick\""_s << none;
        QTest::newRow("both words") << u"東京 fox"_s << QStringList{u"c.txt"_s};
        // U+3000 splits words the same way an ASCII space does.
        QTest::newRow("ideographic space") << u"東京　報告"_s << QStringList{u"a.ssf"_s};
        QTest::newRow("one of two words missing") << u"東京 晴れ"_s << none;
        QTest::newRow("word start") << u"qui"_s << QStringList{u"d.HTML"_s, u"c.txt"_s};
        // "qui" matches but "uick" does not: for these Latin words, only a word's start is found.
        QTest::newRow("not mid-word") << u"uick"_s << none;
        QTest::newRow("only in a picture") << u"秘密"_s << none;
        QTest::newRow("text beside a picture") << u"写真"_s << QStringList{u"f.rtf"_s};
        // Only a.ssf and b.rtf contain 。.
        QTest::newRow("punctuation only") << u"。"_s << QStringList{u"b.rtf"_s, u"a.ssf"_s};
        QTest::newRow("hidden and other files") << u"隠し"_s << none;
        QTest::newRow("nowhere") << u"明日"_s << none;
        // A query of spaces only gives no terms and so no hits.
        QTest::newRow("empty") << u"  "_s << none;
    }

    void queries()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // A fresh object on the index built by initTestCase, with no update, so results come from
        // what is stored.
        SearchIndex index(indexPath());
        const QList<SearchIndex::Hit> hits = index.search(query, {lib_});
        QStringList got;
        for (const SearchIndex::Hit &h : hits)
            got += QDir(lib_).relativeFilePath(h.path);
        QCOMPARE(got, expected);

        // Every hit is marked, and each mark is a word of the query.
        QStringList words;
        for (const searchtext::Term &t : searchtext::parseQuery(query))
            words += t.text;
        for (const SearchIndex::Hit &h : hits) {
            QVERIFY2(!h.marks.isEmpty(), qPrintable(h.snippet));
            // Each mark is a start and a length within the snippet. Folded, the marked text must
            // equal one of the query's terms.
            for (const auto &[start, length] : h.marks) {
                QVERIFY(start >= 0 && start + length <= h.snippet.size());
                QVERIFY2(words.contains(folded(h.snippet.mid(start, length))), qPrintable(h.snippet));
            }
            // Nothing changes files after initTestCase, so each hit's size and time must match the
            // file as it is now.
            QCOMPARE(h.size, QFileInfo(h.path).size());
            QCOMPARE(h.modified, QFileInfo(h.path).lastModified());
        }
    }

    void snippets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("line");
        // A line number counts from 1 and refers to the line the snippet shows.
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("third line, twice")
            << u"一行目\n二行目\nきょうの天気は晴れ、あしたの天気は雨\n天気"_s << u"天気"_s << 3
            << u"きょうの天気は晴れ、あしたの天気は雨"_s << QStringList{u"天気"_s, u"天気"_s};
        QTest::newRow("shown as written, in NFKC")
            << u"ｶﾀｶﾅとＡＢＣ"_s << u"abc ｶﾀｶﾅ"_s << 1 << u"カタカナとABC"_s << QStringList{u"カタカナ"_s, u"ABC"_s};
        QTest::newRow("two words")
            << u"東京と大阪"_s << u"大阪 東京"_s << 1 << u"東京と大阪"_s << QStringList{u"東京"_s, u"大阪"_s};
        // 100 あ, then 目印, then 100 い. The snippet keeps 20 characters before the hit and 58 after
        // (20 + 2 + 58 = 80), with an ellipsis at each end where the line was cut.
        QTest::newRow("long line cut around the hit")
            << QString(u"あ"_s.repeated(100) + u"目印"_s + u"い"_s.repeated(100)) << u"目印"_s << 1
            << QString(u"…"_s + u"あ"_s.repeated(20) + u"目印"_s + u"い"_s.repeated(58) + u"…"_s)
            << QStringList{u"目印"_s};
        // Long texts are stored in blocks of some thousands of characters.
        QTest::newRow("across two blocks")
            << QString(u"あ"_s.repeated(8191) + u"目印"_s) << u"目印"_s << 1
            << QString(u"…"_s + u"あ"_s.repeated(20) + u"目印"_s) << QStringList{u"目印"_s};
        QTest::newRow("far into a long file")
            << QString(u"一\n"_s.repeated(30000) + u"天気\n"_s) << u"天気"_s << 30001 << u"天気"_s
            << QStringList{u"天気"_s};
        QTest::newRow("phrase checked past the first block")
            << QString(u"東京\n"_s.repeated(10000) + u"東京都"_s) << u"東京都"_s << 10001 << u"東京都"_s
            << QStringList{u"東京都"_s};
        // Blocks end between words: a word at a block's edge is whole in one.
        QTest::newRow("word at the edge of a block")
            << QString(u"x "_s.repeated(4094) + u"marker word"_s) << u"marker"_s << 1
            << QString(u"…"_s + u"x "_s.repeated(10) + u"marker word"_s) << QStringList{u"marker"_s};
        QTest::newRow("words in blocks far apart")
            << QString(u"alpha\n"_s + u"y\n"_s.repeated(20000) + u"omega"_s) << u"omega alpha"_s << 1 << u"alpha"_s
            << QStringList{u"alpha"_s};
        // Longer than what the index holds of a term that starts in a block.
        QTest::newRow("term longer than the index looks, across blocks")
            << QString(u"z\n"_s.repeated(4000) + u"東京"_s + u"あいう"_s.repeated(100)) << QString(u"東京"_s + u"あいう"_s.repeated(100))
            << 4001 << QString(u"東京"_s + u"あいう"_s.repeated(100)) << QStringList{QString(u"東京"_s + u"あいう"_s.repeated(100))};
    }

    // One file in its own library, so exactly one hit is expected. Marks are read back in snippet
    // order.
    void snippets()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(int, line);
        QFETCH(QString, snippet);
        QFETCH(QStringList, marked);
        QTemporaryDir lib;
        write(lib.filePath(u"x.ssf"_s), scrap(text));
        SearchIndex index(lib.filePath(u"index.sqlite"_s));
        index.update({lib.path()});
        const QList<SearchIndex::Hit> hits = index.search(query, {lib.path()});
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits[0].line, line);
        QCOMPARE(hits[0].snippet, snippet);
        QStringList got;
        for (const auto &[start, length] : hits[0].marks)
            got += hits[0].snippet.mid(start, length);
        QCOMPARE(got, marked);
    }

    // Text is normalised piece by piece around what is already NFKC: the
    // same as Qt's normalisation of the whole.
    void normalize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << u"plain text, 123"_s;
        QTest::newRow("kanji and kana") << u"今日は天気が良い。カタカナ"_s;
        QTest::newRow("full width") << u"ＡＢＣ１２３！　（注）"_s;
        QTest::newRow("full width before a mark") << u"Ａ\u0301と\u3000\u0308"_s;
        QTest::newRow("half width with sound marks") << u"ｶﾞｷﾞｸﾞﾊﾟ"_s;
        QTest::newRow("kana and a combining sound mark") << u"か\u3099は\u309A"_s;
        QTest::newRow("Latin with marks") << u"cafe\u0301 déjà ﬁne"_s;
        QTest::newRow("marks out of order") << u"a\u0323\u0302b\u0302\u0323"_s;
        QTest::newRow("Hangul jamo") << u"\u1100\u1161\u11A8한글"_s;
        QTest::newRow("squared and circled") << u"㍻①㈱"_s;
        QTest::newRow("beyond 16 bits") << u"漢\U0001D400字\U0002F800"_s;
        QTest::newRow("mark at the start") << u"\u0301abc"_s;
    }

    void normalize()
    {
        QFETCH(QString, text);
        QCOMPARE(searchtext::normalize(text), text.normalized(QString::NormalizationForm_KC));
    }

    // sub finds g.ssf two levels down. An empty folder list searches the whole index, which here
    // finds 雨 in g.ssf and b.rtf.
    void folders()
    {
        SearchIndex index(indexPath());
        QCOMPARE(names(index.search(u"雨"_s, {at(u"sub"_s)}), lib_), QSet<QString>{u"sub/deep/g.ssf"_s});
        // A folder whose name starts like another's is not inside it.
        QCOMPARE(index.search(u"雨"_s, {lib_ + u"/su"_s}).size(), 0);
        QCOMPARE(names(index.search(u"雨"_s, {}), lib_).size(), 2);
    }

    // The library changes between updates: a file edited, one deleted, one
    // added, and files that can't be read.
    void changes()
    {
        QTemporaryDir lib;
        const QString db = lib.filePath(u"index.sqlite"_s);
        write(lib.filePath(u"edit.ssf"_s), scrap(u"古い言葉"_s));
        write(lib.filePath(u"gone.ssf"_s), scrap(u"消える言葉"_s));
        write(lib.filePath(u"keep.txt"_s), "kept");
        SearchIndex index(db);
        QCOMPARE(index.update({lib.path()}).indexed, 3);
        QCOMPARE(index.search(u"言葉"_s, {lib.path()}).size(), 2);

        write(lib.filePath(u"edit.ssf"_s), scrap(u"新しい文章"_s));
        // The rewrite may land in the same clock second as the first write, so a time 10 seconds
        // ahead makes the change visible.
        touchLater(lib.filePath(u"edit.ssf"_s), 10);
        QFile::remove(lib.filePath(u"gone.ssf"_s));
        write(lib.filePath(u"new.rtf"_s), scrap(u"新入り"_s));
        // RTF in name only, binary inside; a link to nothing; a folder
        // named like a scrap file is a folder.
        write(lib.filePath(u"binary.ssf"_s), QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
        // dangling.ssf is a link to nowhere.rtf, which is never created.
        QVERIFY(QFile::link(lib.filePath(u"nowhere.rtf"_s), lib.filePath(u"dangling.ssf"_s)));
        QVERIFY(QDir().mkpath(lib.filePath(u"folder.ssf"_s)));

        // indexed 2 is edit and new, removed 1 is gone, unchanged 1 is keep, and unreadable 2 is
        // binary and dangling. The folder named folder.ssf counts in none of them.
        const SearchIndex::Report r = index.update({lib.path()});
        QCOMPARE(r.indexed, 2);
        QCOMPARE(r.removed, 1);
        QCOMPARE(r.unchanged, 1);
        QCOMPARE(r.unreadable, 2);
        QCOMPARE(index.search(u"言葉"_s, {lib.path()}).size(), 0);
        QCOMPARE(index.search(u"古い"_s, {lib.path()}).size(), 0);
        QCOMPARE(names(index.search(u"新"_s, {lib.path()}), lib.path()),
                 (QSet<QString>{u"edit.ssf"_s, u"new.rtf"_s}));

        // Unreadable files stay counted, and are not read again.
        const SearchIndex::Report again = index.update({lib.path()});
        QCOMPARE(again.unreadable, 2);
        QCOMPARE(again.unchanged, 3);
        QCOMPARE(again.indexed, 0);

        // One file after a save, without walking the folder.
        write(lib.filePath(u"keep.txt"_s), "saved again");
        // true means the file was read, and its new text replaces the old: "kept" is no longer
        // found.
        QVERIFY(index.updateFile(lib.filePath(u"keep.txt"_s)));
        QCOMPARE(names(index.search(u"saved"_s, {lib.path()}), lib.path()), QSet<QString>{u"keep.txt"_s});
        QCOMPARE(index.search(u"kept"_s, {lib.path()}).size(), 0);
        // Returns false for a file it cannot read.
        QVERIFY(!index.updateFile(lib.filePath(u"binary.ssf"_s)));
        QFile::remove(lib.filePath(u"keep.txt"_s));
        // A missing file also gives false, and its earlier entry goes: "saved" is no longer found.
        QVERIFY(!index.updateFile(lib.filePath(u"keep.txt"_s)));
        QCOMPARE(index.search(u"saved"_s, {lib.path()}).size(), 0);
    }

    void cancel()
    {
        QTemporaryDir lib;
        for (int i = 0; i < 5; ++i)
            write(lib.filePath(u"f%1.ssf"_s.arg(i)), scrap(u"文書 %1"_s.arg(i)));
        SearchIndex index(lib.filePath(u"index.sqlite"_s));
        QList<std::pair<int, int>> calls;
        // The callback gets the count done and the total before each file, and returning false
        // stops. It is called with (0,5), (1,5) and (2,5), and at done 2 it returns false, so only
        // two files are indexed.
        const SearchIndex::Report r = index.update({lib.path()}, [&](int done, int total) {
            calls += {done, total};
            return done < 2;
        });
        QVERIFY(r.cancelled);
        QCOMPARE(r.indexed, 2);
        QCOMPARE(calls, (QList<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}}));
        // What was read is kept; the next update reads the rest.
        QCOMPARE(index.search(u"文書"_s, {lib.path()}).size(), 2);
        const SearchIndex::Report rest = index.update({lib.path()});
        QCOMPARE(rest.indexed, 3);
        QCOMPARE(rest.unchanged, 2);
        QCOMPARE(index.search(u"文書"_s, {lib.path()}).size(), 5);
    }

    // Whatever is found where the index should be, opening it gives a
    // working index.
    void damagedIndex_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("garbage") << u"garbage"_s;
        QTest::newRow("cut short") << u"cut"_s;
        QTest::newRow("another program's database") << u"foreign"_s;
        QTest::newRow("another layout") << u"version"_s;
    }

    void damagedIndex()
    {
        QFETCH(QString, damage);
        QTemporaryDir lib;
        write(lib.filePath(u"docs/x.ssf"_s), scrap(u"天気"_s));
        const QString db = lib.filePath(u"cache/index.sqlite"_s);
        {
            SearchIndex index(db);
            index.update({lib.filePath(u"docs"_s)});
        }
        // The SQLite -wal and -shm side files are removed so that the damaged main file is all
        // that remains on disk.
        QFile::remove(db + u"-wal"_s);
        QFile::remove(db + u"-shm"_s);
        if (damage == u"garbage") {
            // 8192 copies of one byte, so the file has no valid database header.
            write(db, QByteArray(8192, '\x5a'));
        } else if (damage == u"cut") {
            QFile f(db);
            // Only the first 100 bytes of the index stay.
            QVERIFY(f.resize(100));
        } else {
            // foreign swaps the index for a new database holding an unrelated table. version keeps
            // the index but sets its user_version to 99, the row named "another layout".
            if (damage == u"foreign")
                QVERIFY(QFile::remove(db));
            sqlite3 *s = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(db).constData(), &s), SQLITE_OK);
            const char *sql = damage == u"foreign" ? "CREATE TABLE other(x); INSERT INTO other VALUES(1);"
                                                   : "PRAGMA user_version=99;";
            QCOMPARE(sqlite3_exec(s, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(s);
        }
        SearchIndex index(db);
        // Whatever was found on disk, the update must index the one file again.
        const SearchIndex::Report r = index.update({lib.filePath(u"docs"_s)});
        QCOMPARE(r.indexed, 1);
        QCOMPARE(index.search(u"天気"_s, {lib.filePath(u"docs"_s)}).size(), 1);
    }

    // Two workers, each with its own index object on the same file: one
    // walks the library while the other indexes files as they are saved.
    void twoWorkers()
    {
        QTemporaryDir lib;
        for (int i = 0; i < 40; ++i)
            write(lib.filePath(u"many/f%1.ssf"_s.arg(i)), scrap(u"大量の文書 %1"_s.arg(i).repeated(50)));
        for (int i = 0; i < 20; ++i)
            write(lib.filePath(u"saved/s%1.ssf"_s.arg(i)), scrap(u"保存した %1"_s.arg(i)));
        const QString db = lib.filePath(u"index.sqlite"_s);
        SearchIndex::Report walked;
        int saved = 0;
        // Each thread has its own SearchIndex on the same file. walked and saved are each written
        // by one thread and read only after both joins.
        std::thread walker([&] {
            SearchIndex index(db);
            walked = index.update({lib.filePath(u"many"_s)});
        });
        std::thread saver([&] {
            SearchIndex index(db);
            for (int i = 0; i < 20; ++i)
                saved += index.updateFile(lib.filePath(u"saved/s%1.ssf"_s.arg(i)));
        });
        walker.join();
        saver.join();
        QCOMPARE(walked.indexed, 40);
        QCOMPARE(saved, 20);
        SearchIndex index(db);
        QCOMPARE(index.search(u"大量"_s, {}, 100).size(), 40);
        QCOMPARE(index.search(u"保存"_s, {}, 100).size(), 20);
    }

    // Picture groups are cut out before the reader sees them, whatever
    // their data holds; the text around them stays.
    void withoutPictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // 24460 is U+5F8C, 後, so the text reads 前後 once the picture and its description are gone.
        QTest::newRow("hex picture") << scrap(u"前"_s, picture(u"説明"_s) + "\\u24460?") << u"前後"_s;
        // After \bin6 and its space come 6 raw bytes, }{}\{x. The brace after them closes the
        // picture, so braces inside the binary data must not be counted.
        QTest::newRow("binary picture with braces")
            << QByteArray("{\\rtf1\\ansi before{\\pict\\pngblip\\bin6 }{}\\{x}after\\par}") << u"beforeafter"_s;
        // The picture is cut out both in \*\shppict and in the \nonshppict fallback, leaving only
        // a and b.
        QTest::newRow("shape picture and its fallback")
            << QByteArray("{\\rtf1\\ansi a{\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict{\\pict\\wmetafile8 00}}b\\par}")
            << u"ab"_s;
        // \{ and \} outside the picture are literal text and must stay.
        QTest::newRow("escaped brace before") << QByteArray("{\\rtf1\\ansi \\{{\\pict 00}\\}\\par}") << u"{}"_s;
        QTest::newRow("no picture") << scrap(u"ただの文"_s) << u"ただの文"_s;
    }

    void withoutPictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // The result must hold no \pict, and the RTF reader must still read it whole.
        const QByteArray stripped = filetext::withoutPictures(bytes);
        QVERIFY2(!stripped.contains("\\pict"), stripped.constData());
        QTextDocument doc;
        QVERIFY(rtf::read(stripped, &doc).readWhole());
        QCOMPARE(doc.toPlainText().trimmed(), text);
    }

    void commandLine()
    {
        // The tool's path comes from the PETARIO_RTF environment variable, and the test fails if
        // no file is there.
        const QString tool = qEnvironmentVariable("PETARIO_RTF");
        QVERIFY2(QFile::exists(tool), "PETARIO_RTF names the tool");
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Pointing XDG_CACHE_HOME at a temporary folder makes the tool create its index at
        // petario/index.sqlite there, as checked below.
        env.insert(u"XDG_CACHE_HOME"_s, home.path());
        p.setProcessEnvironment(env);
        // Run from lib_, the tool searches there by default and prints paths relative to it, with
        // the line and the line's text.
        p.setWorkingDirectory(lib_);

        p.start(tool, {u"search"_s, u"天気"_s});
        // The first run has to build the index, hence the long wait.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), u"a.ssf:2: 今日は天気が良い。東京タワーへ行く。\n"_s);
        QVERIFY(QFile::exists(home.filePath(u"petario/index.sqlite"_s)));

        p.start(tool, {u"search"_s, u"--folder"_s, at(u"sub"_s), u"--folder"_s, at(u"e.ssf"_s), u"雨"_s});
        QVERIFY(p.waitForFinished(60000));
        // Exit code 1 when a --folder argument names a file.
        QCOMPARE(p.exitCode(), 1);  // e.ssf is no folder

        p.start(tool, {u"search"_s, u"--folder"_s, at(u"sub"_s), u"雨"_s});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), u"sub/deep/g.ssf:1: 雨のち晴れ\n"_s);

        p.start(tool, {u"search"_s, u"明日"_s});
        QVERIFY(p.waitForFinished(60000));
        // Exit code 2 and no output when nothing is found.
        QCOMPARE(p.exitCode(), 2);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included below.
QTEST_MAIN(TestSearchIndex)
#include "tst_search_index.moc"
