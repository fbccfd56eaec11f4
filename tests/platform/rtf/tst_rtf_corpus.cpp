// The reader against real files from many programs: each must load, agree
// with LibreOffice's reading of its text, and survive our own round trip.
//
// The corpus is others' documents and is not part of the project: its
// folder comes from the CMake cache (PETARIO_CORPUS_DIR) and the test is
// skipped where it is absent. LibreOffice's text of each file is made once
// and cached in the build tree under the file's hash.
#include "document_loader.h"
#include "rtf_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// Files where LibreOffice's text export is not what the document shows.
const QHash<QString, QString> &peerIsWrong()
{
    static const QHash<QString, QString> table = {
        {u"malformed-truncated-missing-brace.rtf"_s, u"LibreOffice exports nothing for a file cut short"_s},
        {u"malformed-nested-table-itap.rtf"_s,
         u"LibreOffice drops every cell of a table whose nesting skips a level"_s},
        {u"tiny-japanese-utf8-bytes-as-hex.rtf"_s,
         u"the font's \\cpg65001 makes its bytes UTF-8; LibreOffice reads them as cp1252"_s},
        {u"ted-mixed-faces.rtf"_s,
         u"LibreOffice gives Symbol-font text as private-use code points, not the Greek letters it draws"_s},
        {u"macword-fields-format-switches.rtf"_s,
         u"LibreOffice recomputes the fields (file name, case switches) instead of showing their stored results"_s},
        {u"phprtflite-formfields.rtf"_s, u"LibreOffice's export leaves out the drop-down form field's result"_s},
        {u"handmade-legacy-pn-list.rtf"_s, u"LibreOffice's export leaves out the \\pntext labels of a legacy list"_s},
        {u"handmade-footnote.rtf"_s, u"LibreOffice's export puts the footnote's text into the body"_s},
        // LibreOffice's text export writes every bullet as U+2022, whatever
        // the list's own bullet character is.
        {u"googledocs-aspose13-lists.rtf"_s, u"LibreOffice writes the list's ● bullets as •"_s},
        {u"openoffice34-lists.rtf"_s, u"LibreOffice writes the list's – bullets as •"_s},
        {u"word2010-lists.rtf"_s, u"LibreOffice writes the list's – bullets as •"_s},
        {u"textedit-cocoa2513-lists.rtf"_s, u"LibreOffice writes the list's ⁃ bullets as ◦"_s},
        {u"word2007-complex-lists.rtf"_s, u"LibreOffice writes the list's \"o\" bullets (Courier New) as ▪"_s},
    };
    return table;
}

// Files whose lists we show otherwise than LibreOffice does, as Qt's lists
// draw them; each list keeps what the file says of it, and saving writes
// that back.
const QHash<QString, QString> &weShowOtherwise()
{
    static const QHash<QString, QString> table = {
        {u"macword-complex-bullet-list.rtf"_s,
         u"Qt numbers each level of a list on its own: LibreOffice shows 2.2.1 where we show 1."_s},
        {u"textedit-cocoa2513-lists.rtf"_s, u"Qt draws three kinds of bullet: the list's ⁃ is shown as •"_s},
        {u"word2007-complex-lists.rtf"_s,
         u"Qt 6.4 numbers every list from 1: the list that starts at 7 shows 1."_s},
    };
    return table;
}

// Files with text after a closing brace that ends the document early:
// LibreOffice stops reading there, we read on and say the file is damaged.
// Each of its text must be in ours, and ours must hold more.
const QHash<QString, QString> &peerStopsEarly()
{
    static const QHash<QString, QString> table = {
        {u"libreoffice64-brace-mismatch-2.rtf"_s, u"a paragraph follows the stray brace"_s},
        {u"txtextcontrol18-unbalanced.rtf"_s, u"a word follows the stray brace"_s},
        {u"malformed-extra-group-after-end.rtf"_s, u"a character follows the last brace"_s},
        {u"aspose-net-broken-star-destinations.rtf"_s, u"a second document follows the first"_s},
        {u"report-sste17000-list-override.rtf"_s, u"bytes of garbage follow the last brace"_s},
    };
    return table;
}

// Text as compared: white space aside, the object character that stands
// for a picture, and control characters (which LibreOffice's export leaves
// out). A character that could not be read is U+FFFD for us and '?' for
// LibreOffice.
QString normalised(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QChar(0xFFFC) || c == QChar(0x00AD) || c == QChar(0xFEFF) || c == QChar(0x200B))
            continue;
        out += c == QChar::ReplacementCharacter ? QChar(u'?') : c;
    }
    return out;
}

// Share of character pairs the two texts have in common: catches wrong
// code pages, lost or doubled text and text out of order. With within,
// the share of b's pairs that are in a: how much of b a holds.
double agreement(const QString &a, const QString &b, bool within = false)
{
    if (a.isEmpty() && b.isEmpty())
        return 1.0;
    auto pairs = [](const QString &s) {
        QHash<quint32, int> h;
        if (s.size() == 1)
            h[s[0].unicode()]++;
        for (qsizetype i = 0; i + 1 < s.size(); ++i)
            h[quint32(s[i].unicode()) << 16 | s[i + 1].unicode()]++;
        return h;
    };
    const QHash<quint32, int> pa = pairs(a), pb = pairs(b);
    qint64 common = 0, na = 0, nb = 0;
    for (auto it = pa.cbegin(); it != pa.cend(); ++it) {
        na += it.value();
        common += qMin(it.value(), pb.value(it.key()));
    }
    for (int v : pb)
        nb += v;
    return double(common) / double(qMax<qint64>(1, within ? nb : qMax(na, nb)));
}

// The text as the editor's Open shows it: files that are not RTF after
// all are imported as text.
QString ourText(const QByteArray &bytes, const QString &path, LoadOutcome *outcome)
{
    QTextDocument doc;
    if (rtf::looksLikeRtf(bytes)) {
        // A damaged file still shows what was read of it.
        const rtf::ReadResult r = rtf::read(bytes, &doc);
        *outcome = {r.readWhole() ? LoadOutcome::Rtf : LoadOutcome::Failed, r.error,
                    r.status == rtf::ReadResult::Recovered};
        return rtftest::shownText(doc);
    }
    *outcome = loadDocument(bytes, path, &doc);
    return rtftest::shownText(doc);
}

struct PeerRun
{
    bool finished = false;  // LibreOffice ended within the time allowed
    bool clean = false;     // ... and said it had succeeded
    QString log;
};

// One LibreOffice run that exports each of inputs as UTF-8 text into
// work/out, with a profile of its own so that it runs as any user.
PeerRun exportText(const QString &soffice, const QTemporaryDir &work, const QStringList &inputs)
{
    QProcess lo;
    lo.setProcessChannelMode(QProcess::MergedChannels);
    lo.start(soffice, QStringList{u"-env:UserInstallation=file://"_s + work.filePath(u"profile"_s),
                                  u"--headless"_s, u"--convert-to"_s, u"txt:Text (encoded):UTF8"_s,
                                  u"--outdir"_s, work.filePath(u"out"_s)} + inputs);
    PeerRun run;
    run.finished = lo.waitForFinished(600000);
    run.clean = run.finished && lo.exitStatus() == QProcess::NormalExit && lo.exitCode() == 0;
    run.log = QString::fromLocal8Bit(lo.readAll());
    return run;
}

} // namespace

class TestRtfCorpus : public QObject
{
    Q_OBJECT

    QDir corpus_{QStringLiteral(PETARIO_CORPUS_DIR)};
    QDir cache_{QStringLiteral(PETARIO_PEER_CACHE)};
    QHash<QString, QByteArray> hashes_;  // file name -> sha1 of its bytes

    QString cached(const QString &file) const
    {
        return cache_.filePath(QString::fromLatin1(hashes_.value(file)) + u".txt"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!corpus_.exists() || corpus_.entryList({u"*.rtf"_s}).isEmpty())
            QSKIP(qPrintable(u"no RTF corpus at %1 (set the CMake cache variable PETARIO_CORPUS_DIR)"_s
                                 .arg(corpus_.path())));
        cache_.mkpath(u"."_s);
        QStringList missing;
        for (const QString &f : corpus_.entryList({u"*.rtf"_s}, QDir::Files, QDir::Name)) {
            QFile file(corpus_.filePath(f));
            QVERIFY(file.open(QIODevice::ReadOnly));
            hashes_.insert(f, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
            if (!QFile::exists(cached(f)))
                missing << f;
        }
        if (missing.isEmpty())
            return;

        // One LibreOffice run converts every file not yet cached; files are
        // given their hash as name so the outputs map back.
        const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
        if (soffice.isEmpty())
            QSKIP("soffice (LibreOffice) is not installed: no peer to compare with");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QStringList inputs;
        for (const QString &f : missing) {
            const QString in = work.filePath(QString::fromLatin1(hashes_.value(f)) + u".rtf"_s);
            QVERIFY(QFile::copy(corpus_.filePath(f), in));
            inputs << in;
        }
        const PeerRun lo = exportText(soffice, work, inputs);
        QVERIFY(lo.finished);
        const bool clean = lo.clean;
        for (const QString &f : missing) {
            const QString out = work.filePath(u"out/"_s + QString::fromLatin1(hashes_.value(f)) + u".txt"_s);
            // No output from a clean run is cached too (as an empty text):
            // the peer could not read the file. After a crash, nothing is
            // cached for the files it left undone.
            if (QFile::exists(out))
                QVERIFY(QFile::copy(out, cached(f)));
            else if (clean)
                QFile(cached(f)).open(QIODevice::WriteOnly);
            else
                QFAIL(qPrintable(u"LibreOffice stopped before converting %1: %2"_s.arg(f, lo.log)));
        }
    }

    void agreesWithPeer_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &f : corpus_.entryList({u"*.rtf"_s}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(f)) << f;
    }

    void agreesWithPeer()
    {
        QFETCH(QString, file);
        QFile in(corpus_.filePath(file));
        QVERIFY(in.open(QIODevice::ReadOnly));
        LoadOutcome outcome;
        const QString ours = normalised(ourText(in.readAll(), file, &outcome));

        QFile peerFile(cached(file));
        QVERIFY(peerFile.open(QIODevice::ReadOnly));
        const QString peer = normalised(QString::fromUtf8(peerFile.readAll()));
        if (peerStopsEarly().contains(file)) {
            QVERIFY2(outcome.damaged, "not read as damaged");
            const double held = agreement(ours, peer, true);
            QVERIFY2(held >= 0.98 && ours.size() > peer.size(),
                     qPrintable(u"%1% of LibreOffice's text is in ours (%2 characters against %3), but %4"_s
                                    .arg(held * 100, 0, 'f', 1).arg(ours.size()).arg(peer.size())
                                    .arg(peerStopsEarly().value(file))));
            return;
        }
        const double share = agreement(ours, peer);
        if (weShowOtherwise().contains(file)) {
            qInfo("%s: %.1f%% (we show otherwise: %s)", qPrintable(file), share * 100,
                  qPrintable(weShowOtherwise().value(file)));
            return;
        }
        if (peerIsWrong().contains(file)) {
            qInfo("%s: %.1f%% (peer is wrong: %s)", qPrintable(file), share * 100,
                  qPrintable(peerIsWrong().value(file)));
            return;
        }
        QVERIFY2(share >= 0.98, qPrintable(u"%1% of the text agrees with LibreOffice's (%2 characters against %3)"_s
                                               .arg(share * 100, 0, 'f', 1).arg(ours.size()).arg(peer.size())));
    }

    // What we write of every real file opens in LibreOffice with the text
    // we show. LibreOffice's reading is cached by the hash of our bytes.
    void ourFilesInLibreOffice()
    {
        struct Written
        {
            QString file;
            QString text;
            QByteArray hash;
        };
        QList<Written> written;
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QStringList inputs;
        for (const QString &f : corpus_.entryList({u"*.rtf"_s}, QDir::Files, QDir::Name)) {
            QFile in(corpus_.filePath(f));
            QVERIFY(in.open(QIODevice::ReadOnly));
            QTextDocument doc;
            if (!rtf::read(in.readAll(), &doc).readWhole())
                continue;
            const QByteArray ours = rtf::write(doc);
            const QByteArray hash = QCryptographicHash::hash(ours, QCryptographicHash::Sha1).toHex();
            QString text = rtftest::shownText(doc);
            written.append({f, text, hash});
            if (QFile::exists(cache_.filePath(u"ours-"_s + QString::fromLatin1(hash) + u".txt"_s)))
                continue;
            QFile out(work.filePath(QString::fromLatin1(hash) + u".rtf"_s));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(ours);
            inputs << out.fileName();
        }
        if (!inputs.isEmpty()) {
            const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
            if (soffice.isEmpty())
                QSKIP("soffice (LibreOffice) is not installed");
            QVERIFY(exportText(soffice, work, inputs).finished);
            for (const QString &in : inputs) {
                const QString name = QFileInfo(in).completeBaseName();
                QFile::copy(work.filePath(u"out/"_s + name + u".txt"_s), cache_.filePath(u"ours-"_s + name + u".txt"_s));
            }
        }
        QStringList disagreeing;
        for (const Written &w : written) {
            QFile peer(cache_.filePath(u"ours-"_s + QString::fromLatin1(w.hash) + u".txt"_s));
            const QString theirs = peer.open(QIODevice::ReadOnly) ? QString::fromUtf8(peer.readAll()) : QString();
            const double share = agreement(normalised(w.text), normalised(theirs));
            if (share < 0.98 && !weShowOtherwise().contains(w.file))
                disagreeing << u"%1 (%2%)"_s.arg(w.file).arg(share * 100, 0, 'f', 1);
        }
        QVERIFY2(disagreeing.isEmpty(), qPrintable(u"LibreOffice reads our copy differently: "_s + disagreeing.join(u", "_s)));
    }

    // What we write from a real file reads back as the same text, and a
    // second round writes the same bytes as the first.
    void roundTrip_data() { agreesWithPeer_data(); }

    void roundTrip()
    {
        QFETCH(QString, file);
        QFile in(corpus_.filePath(file));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QTextDocument first;
        rtf::read(in.readAll(), &first);
        const QByteArray once = rtf::write(first);
        QTextDocument second;
        QCOMPARE(rtf::read(once, &second).status, rtf::ReadResult::Ok);
        QCOMPARE(second.toPlainText(), first.toPlainText());
        const QByteArray twice = rtf::write(second);
        QVERIFY2(twice == once, "the second round trip changed the file");
    }
};

QTEST_MAIN(TestRtfCorpus)
#include "tst_rtf_corpus.moc"
