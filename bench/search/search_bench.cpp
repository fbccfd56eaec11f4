// The search index across a library of scrap files, against reading every
// file and searching its text (what petario-rtf text piped to grep does),
// in the same run:
//
//   search_bench [FILES [WORK_DIR]]
//
// FILES scrap files (2000 unless given; 10000 is a large user's library,
// about 1 GB) are generated once into WORK_DIR/library-FILES by
// make_library.py and kept for the next run. Printed: the library's size,
// the time to build the index (MB/s of files read, one thread), the
// index's size against the text it holds, an update after one file
// changed, and the latency of queries of each kind (newest 50 hits, with
// their snippets) as p50/p95, each against the full scan.
#include "file_text.h"
#include "search_index.h"
#include "search_text.h"

#include "document_loader.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTextDocument>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

namespace {

void out(const QString &line)
{
    const QByteArray utf8 = line.toUtf8() + '\n';
    fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    fflush(stdout);
}

// This thread's processor time, in ms: on a loaded machine it says what
// the work costs on one core, where the clock says how long it waited too.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double mb(qint64 bytes) { return double(bytes) / 1e6; }

QString fixed(double v, int decimals = 1) { return QString::number(v, 'f', decimals); }

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Library
{
    QStringList files;
    qint64 bytes = 0;
    qint64 rtfBytes = 0;
    int rtfFiles = 0;
    int withPictures = 0;
};

Library list(const QString &root)
{
    Library lib;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".tsv")))
            continue;
        lib.files += path;
        const qint64 size = it.fileInfo().size();
        lib.bytes += size;
        if (path.endsWith(QLatin1String(".ssf")) || path.endsWith(QLatin1String(".rtf"))) {
            lib.rtfBytes += size;
            ++lib.rtfFiles;
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            if (f.readAll().contains("\\pict"))
                ++lib.withPictures;
        }
    }
    lib.files.sort();
    return lib;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 2000;
    const QString work = args.size() > 2 ? args.at(2) : QStringLiteral(PETARIO_BENCH_DIR);
    if (count <= 0) {
        fputs("usage: search_bench [FILES [WORK_DIR]]\n", stderr);
        return 1;
    }

    // The library, made once.
    const QString root = work + QStringLiteral("/library-%1").arg(count);
    if (!QFile::exists(root + QLatin1String("/queries.tsv"))) {
        out(QStringLiteral("generating %1 scrap files in %2 ...").arg(count).arg(root));
        QDir(root).removeRecursively();
        QProcess gen;
        gen.setProcessChannelMode(QProcess::ForwardedChannels);
        gen.start(QStringLiteral("python3"), {QStringLiteral(PETARIO_BENCH_LIBRARY_SCRIPT),
                                              QStringLiteral(PETARIO_BENCH_INPUTS_SCRIPT),
                                              QString::number(count), root});
        if (!gen.waitForFinished(-1) || gen.exitCode() != 0) {
            fputs("search_bench: generating the library failed\n", stderr);
            QDir(root).removeRecursively();
            return 1;
        }
    }
    const Library lib = list(root);
    out(QStringLiteral("library: %1 files, %2 MB (%3 RTF files, %4 MB, %5 with pictures; the rest text and HTML)")
            .arg(lib.files.size()).arg(fixed(mb(lib.bytes))).arg(lib.rtfFiles).arg(fixed(mb(lib.rtfBytes)))
            .arg(lib.withPictures));

    // The alternative: every file read as petario-rtf text reads it (its
    // pictures decoded) and its text searched, for each query.
    const QString probe = QStringLiteral("天気");
    qint64 textBytes = 0;
    int found = 0;
    QElapsedTimer clock;
    clock.start();
    {
        QTextDocument doc;
        for (const QString &path : lib.files) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            if (loadDocument(f.readAll(), path, &doc).kind == LoadOutcome::Failed)
                continue;
            QString text = doc.toPlainText();
            text.remove(QChar::ObjectReplacementCharacter);
            textBytes += text.toUtf8().size();
            if (searchtext::fold(searchtext::normalize(text)).contains(probe))
                ++found;
        }
    }
    const double scanMs = double(clock.nsecsElapsed()) / 1e6;
    out(QStringLiteral("text in the library: %1 MB (UTF-8)").arg(fixed(mb(textBytes))));
    out(QStringLiteral("scan (read every file, search its text): %1 ms a query, %2 MB/s")
            .arg(fixed(scanMs, 0)).arg(fixed(mb(lib.bytes) / (scanMs / 1000))));

    // The reader alone, as the index reads each file (pictures cut out, the
    // text taken from the document): what a build can't go faster than.
    clock.restart();
    double cpu = cpuMs();
    {
        QTextDocument doc;
        QString text;
        for (const QString &path : lib.files)
            filetext::read(path, &doc, &text);
    }
    const double readMs = double(clock.nsecsElapsed()) / 1e6;
    const double readCpuMs = cpuMs() - cpu;
    out(QStringLiteral("reader alone (pictures cut out): %1 s, %2 MB/s of files (processor time: %3 s, %4 MB/s)")
            .arg(fixed(readMs / 1000)).arg(fixed(mb(lib.bytes) / (readMs / 1000)))
            .arg(fixed(readCpuMs / 1000)).arg(fixed(mb(lib.bytes) / (readCpuMs / 1000))));

    // Build, from nothing.
    const QString db = work + QStringLiteral("/index-%1.sqlite").arg(count);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(db + QLatin1String(suffix));
    SearchIndex::Report built;
    clock.restart();
    cpu = cpuMs();
    {
        SearchIndex index(db);
        built = index.update({root});
    }
    const double buildMs = double(clock.nsecsElapsed()) / 1e6;
    const double buildCpuMs = cpuMs() - cpu;
    out(QStringLiteral("index build: %1 s for %2 files (%3 unreadable), %4 MB/s of files, %5 MB/s of text; "
                       "%6x the scan's speed")
            .arg(fixed(buildMs / 1000)).arg(built.indexed).arg(built.unreadable)
            .arg(fixed(mb(lib.bytes) / (buildMs / 1000))).arg(fixed(mb(textBytes) / (buildMs / 1000)))
            .arg(fixed(scanMs / buildMs, 2)));
    out(QStringLiteral("  processor time: %1 s, %2 MB/s of files; the reader alone takes %3% of it (%4x its speed)")
            .arg(fixed(buildCpuMs / 1000)).arg(fixed(mb(lib.bytes) / (buildCpuMs / 1000)))
            .arg(fixed(100 * readCpuMs / buildCpuMs, 0)).arg(fixed(readCpuMs / buildCpuMs, 2)));

    // Size, once the last connection is closed and the log folded in.
    const qint64 dbBytes = QFileInfo(db).size();
    out(QStringLiteral("index size: %1 MB, %2x the text it holds (%3 MB)")
            .arg(fixed(mb(dbBytes))).arg(fixed(double(dbBytes) / double(textBytes), 2))
            .arg(fixed(mb(textBytes))));
    {
        sqlite3 *s = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(db).constData(), &s, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(s, "SELECT name, SUM(pgsize) FROM dbstat GROUP BY name ORDER BY 2 DESC", -1, &st,
                                   nullptr)
                == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW)
                    out(QStringLiteral("  %1: %2 MB (%3x the text)")
                            .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), -16)
                            .arg(fixed(mb(sqlite3_column_int64(st, 1)), 2))
                            .arg(fixed(double(sqlite3_column_int64(st, 1)) / double(textBytes), 2)));
            }
            sqlite3_finalize(st);
            sqlite3_close(s);
        }
    }

    SearchIndex index(db);

    // One file changed, then the whole library walked again.
    {
        std::vector<double> walks, ones;
        const QString changed = lib.files.at(lib.files.size() / 2);
        QFile f(changed);
        f.open(QIODevice::ReadOnly);
        const QByteArray original = f.readAll();
        f.close();
        for (int round = 0; round < 5; ++round) {
            QByteArray bytes = original;
            if (changed.endsWith(QLatin1String(".txt")))
                bytes += "追記 " + QByteArray::number(round) + '\n';
            else
                bytes.insert(bytes.lastIndexOf('}'), "\\par 追記 " + QByteArray::number(round));
            QFile w(changed);
            w.open(QIODevice::WriteOnly);
            w.write(bytes);
            w.close();
            w.open(QIODevice::ReadWrite);
            w.setFileTime(QDateTime::currentDateTime().addSecs(round + 1), QFileDevice::FileModificationTime);
            w.close();
            clock.restart();
            const SearchIndex::Report r = index.update({root});
            walks.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (r.indexed != 1)
                out(QStringLiteral("  (update indexed %1 files, not 1)").arg(r.indexed));
            clock.restart();
            index.updateFile(changed);
            ones.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        out(QStringLiteral("update after one file changed (%1 KB): %2 ms walking all %3 files (median of 5, max %4), "
                           "%5 ms for the file alone; %6x faster than a rebuild")
                .arg(original.size() / 1024).arg(fixed(percentile(walks, 0.5))).arg(lib.files.size())
                .arg(fixed(percentile(walks, 1.0))).arg(fixed(percentile(ones, 0.5)))
                .arg(fixed(buildMs / percentile(walks, 0.5), 0)));
    }

    // Queries of each kind, newest 50 hits with snippets.
    std::map<QString, QStringList> queries;
    {
        QFile f(root + QLatin1String("/queries.tsv"));
        f.open(QIODevice::ReadOnly);
        for (const QByteArray &line : f.readAll().split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            if (tab > 0)
                queries[QString::fromUtf8(line.first(tab))] += QString::fromUtf8(line.sliced(tab + 1));
        }
    }
    index.search(probe, {root});  // the first query opens the tables
    out(QStringLiteral("queries (50 hits at most, with snippets; 5 runs of each; against the scan, %1 ms):")
            .arg(fixed(scanMs, 0)));
    std::vector<double> every;
    for (const auto &[kind, words] : queries) {
        std::vector<double> times;
        qint64 hits = 0;
        for (const QString &q : words) {
            for (int run = 0; run < 5; ++run) {
                clock.restart();
                const auto h = index.search(q, {root}, 50);
                times.push_back(double(clock.nsecsElapsed()) / 1e6);
                if (run == 0)
                    hits += h.size();
            }
        }
        every.insert(every.end(), times.begin(), times.end());
        out(QStringLiteral("  %1 %2 queries, %3 hits on average: p50 %4 ms, p95 %5 ms, max %6 ms; "
                           "p95 %7x faster than the scan")
                .arg(kind, -10).arg(words.size()).arg(fixed(double(hits) / double(words.size())))
                .arg(fixed(percentile(times, 0.5), 2)).arg(fixed(percentile(times, 0.95), 2))
                .arg(fixed(percentile(times, 1.0), 2)).arg(fixed(scanMs / percentile(times, 0.95), 0)));
    }
    out(QStringLiteral("  all: p95 %1 ms").arg(fixed(percentile(every, 0.95), 2)));
    out(QStringLiteral("(the scan found %1 files with %2)").arg(found).arg(probe));
    return 0;
}
