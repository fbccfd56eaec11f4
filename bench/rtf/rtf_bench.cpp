// Benchmarks of the RTF engine: loading and writing large documents, set
// against what Qt does with the same content, as ratios within one run
// (the machine is shared; absolute times drift, ratios hold). Times are
// processor time, medians of several runs.
//
//   rtf_bench INPUT_DIR        generates the inputs there when missing
//
// Child modes, used by the benchmark itself to measure whole processes:
//   rtf_bench --peak-rtf FILE  |  --peak-html FILE   peak memory of a load
//   rtf_bench --html-text FILE                       setHtml, then the text
//   rtf_bench --peak-write FILE                      memory a write needs
//   rtf_bench --peak-write-paragraph MB              ... for one long paragraph
//
// The input classes of the known faults, and text of 1, 10 and 100 MB, are
// input_classes.cpp's part.
#include "bench_support.h"
#include "rtf/rtf.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace bench;

namespace {

// The paragraphs and runs of a document, to rebuild it with QTextCursor:
// the least any reader that builds a document has to do.
struct Run
{
    QString text;
    QTextCharFormat format;
};
struct Paragraph
{
    QTextBlockFormat format;
    QList<Run> runs;
};

QList<Paragraph> paragraphsOf(const QTextDocument &doc)
{
    QList<Paragraph> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        Paragraph p{b.blockFormat(), {}};
        for (auto it = b.begin(); !it.atEnd(); ++it)
            p.runs.append({it.fragment().text(), it.fragment().charFormat()});
        out.append(p);
    }
    return out;
}

void rebuild(const QList<Paragraph> &paragraphs, QTextDocument *doc)
{
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.beginEditBlock();
    bool first = true;
    for (const Paragraph &p : paragraphs) {
        if (!first)
            c.insertBlock(p.format);
        else
            c.setBlockFormat(p.format);
        first = false;
        for (const Run &r : p.runs)
            c.insertText(r.text, r.format);
    }
    c.endEditBlock();
}

// Every block and fragment visited, their text and format looked at: the
// least any writer has to do.
qint64 walk(const QTextDocument &doc)
{
    qint64 sum = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        sum += b.blockFormatIndex();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString text = f.text();
            for (QChar c : text)
                sum += c.unicode();
            sum += f.charFormatIndex();
        }
    }
    return sum;
}

double childrenCpuMs()
{
    rusage u;
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Median processor time (user and system) of whole processes.
double processMs(const QString &program, const QStringList &args, int runs, QByteArray *output = nullptr)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = childrenCpuMs();
        QProcess p;
        p.start(program, args);
        p.waitForFinished(-1);
        if (output)
            *output = p.readAllStandardOutput();
        times << childrenCpuMs() - start;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

long childPeakKb(const QString &mode, const QString &file)
{
    return child({mode, file});
}

int childMode(const QString &mode, const QString &file)
{
    QTextDocument doc;
    const QByteArray bytes = readAll(file);
    if (mode == QLatin1String("--peak-rtf")) {
        rtf::read(bytes, &doc);
        printf("%ld\n", peakKb());
    } else if (mode == QLatin1String("--peak-html")) {
        doc.setHtml(QString::fromUtf8(bytes));
        printf("%ld\n", peakKb());
    } else {  // --html-text: what petario-rtf text does, through setHtml
        doc.setHtml(QString::fromUtf8(bytes));
        const QByteArray text = doc.toPlainText().toUtf8();
        fwrite(text.constData(), 1, size_t(text.size()), stdout);
        putchar('\n');
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1).startsWith(QLatin1String("--"))) {
        const int status = inputClassChild(args);
        return status >= 0 ? status : childMode(args.at(1), args.at(2));
    }
    if (args.size() != 2) {
        fprintf(stderr, "usage: rtf_bench INPUT_DIR\n");
        return 2;
    }
    const QDir dir(args.at(1));
    if (!QFile::exists(dir.filePath(QStringLiteral("text-10mb.rtf")))) {
        printf("generating inputs in %s\n", qPrintable(dir.path()));
        dir.mkpath(QStringLiteral("."));
        if (QProcess::execute(QStringLiteral("python3"),
                              {QStringLiteral(PETARIO_BENCH_INPUTS_SCRIPT), dir.path()}) != 0) {
            fprintf(stderr, "rtf_bench: could not generate the inputs with %s\n", PETARIO_BENCH_INPUTS_SCRIPT);
            return 2;
        }
    }
    auto path = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name)); };

    // Every input reads to its expected text.
    printf("text of each input against its reference:\n");
    for (const char *name : {"tiny", "small", "text-1mb", "text-10mb", "pictures-5mb", "deep-groups"}) {
        QTextDocument doc;
        const rtf::ReadResult r = rtf::read(readAll(path(name) + QStringLiteral(".rtf")), &doc);
        QString text = doc.toPlainText();
        text.remove(QChar::ObjectReplacementCharacter);
        const QString expected = QString::fromUtf8(readAll(path(name) + QStringLiteral(".txt")));
        target(QStringLiteral("%1.rtf reads whole and as %1.txt").arg(QString::fromLatin1(name)),
               r.ok() && text + u'\n' == expected);
    }

    const int runs = 5;
    const QByteArray rtf10 = readAll(path("text-10mb.rtf"));
    const QString html10 = QString::fromUtf8(readAll(path("text-10mb.html")));

    printf("\nloading text-10mb (median of %d, the three taking turns):\n", runs);
    QTextDocument loaded;
    rtf::read(rtf10, &loaded);
    const QList<Paragraph> paragraphs = paragraphsOf(loaded);
    // Each load fills a fresh document, timed without its destruction;
    // the three loads alternate, so the heap's state is the same for each.
    QList<double> reads, htmls, floors;
    auto timeLoad = [](QList<double> *times, const std::function<void(QTextDocument *)> &load) {
        auto *doc = new QTextDocument;
        const double start = threadCpuMs();
        load(doc);
        *times << threadCpuMs() - start;
        delete doc;
    };
    for (int i = 0; i < runs; ++i) {
        timeLoad(&reads, [&](QTextDocument *doc) { rtf::read(rtf10, doc); });
        timeLoad(&htmls, [&](QTextDocument *doc) { doc->setHtml(html10); });
        timeLoad(&floors, [&](QTextDocument *doc) { rebuild(paragraphs, doc); });
    }
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    const double readMs = median(reads), htmlMs = median(htmls), floorMs = median(floors);
    report("rtf::read", readMs, "ms");
    report("QTextDocument::setHtml of the same content", htmlMs, "ms");
    report("rebuilding the same blocks and runs with QTextCursor", floorMs, "ms");
    target(QStringLiteral("load: %1x faster than setHtml (at least 3x)").arg(htmlMs / readMs, 0, 'f', 1),
           htmlMs / readMs >= 3);
    target(QStringLiteral("load: %1x the QTextCursor floor (at most 2x)").arg(readMs / floorMs, 0, 'f', 2),
           readMs / floorMs <= 2);

    printf("\nwriting text-10mb (median of %d):\n", runs);
    const double writeMs = measure(runs, [&] { rtf::write(loaded); });
    const double toHtmlMs = measure(runs, [&] { loaded.toHtml(); });
    const double walkMs = measure(runs, [&] { walk(loaded); });
    report("rtf::write", writeMs, "ms");
    report("QTextDocument::toHtml", toHtmlMs, "ms");
    report("walking its blocks and fragments", walkMs, "ms");
    target(QStringLiteral("write: %1 of toHtml's time (at most 0.5)").arg(writeMs / toHtmlMs, 0, 'f', 2),
           writeMs / toHtmlMs <= 0.5);
    target(QStringLiteral("write: %1x the walk (at most 2x)").arg(writeMs / walkMs, 0, 'f', 2),
           writeMs / walkMs <= 2);

    printf("\npeak memory of one load of text-10mb, each in its own process:\n");
    const long rtfKb = childPeakKb(QStringLiteral("--peak-rtf"), path("text-10mb.rtf"));
    const long htmlKb = childPeakKb(QStringLiteral("--peak-html"), path("text-10mb.html"));
    report("rtf::read", rtfKb / 1024.0, "MB");
    report("setHtml", htmlKb / 1024.0, "MB");
    target(QStringLiteral("memory: %1 of setHtml's peak (at most 1)").arg(double(rtfKb) / htmlKb, 0, 'f', 2),
           rtfKb <= htmlKb);

    printf("\nprocesses giving the text of text-10mb (median of 3, processor time):\n");
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../../tools/petario-rtf");
    QByteArray toolText, htmlText;
    const double toolMs = processMs(tool, {QStringLiteral("text"), path("text-10mb.rtf")}, 3, &toolText);
    const double htmlProcMs = processMs(QCoreApplication::applicationFilePath(),
                                        {QStringLiteral("--html-text"), path("text-10mb.html")}, 3, &htmlText);
    report("petario-rtf text", toolMs, "ms");
    report("the same through setHtml", htmlProcMs, "ms");
    target(QStringLiteral("petario-rtf text: %1x faster (at least 3x)").arg(htmlProcMs / toolMs, 0, 'f', 1),
           htmlProcMs / toolMs >= 3 && toolText == readAll(path("text-10mb.txt")));

    printf("\nother inputs (median of %d):\n", runs);
    for (const char *name : {"text-1mb", "pictures-5mb", "deep-groups"}) {
        const QByteArray bytes = readAll(path(name) + QStringLiteral(".rtf"));
        QTextDocument doc;
        rtf::read(bytes, &doc);
        const double r = measure(runs, [&] {
            QTextDocument d;
            rtf::read(bytes, &d);
        });
        const double w = measure(runs, [&] { rtf::write(doc); });
        printf("  %-20s read %8.1f ms   write %8.1f ms\n", name, r, w);
    }

    inputClasses(dir.path());

    const bool all = allTargetsMet();
    // Figures, not a test: a missed target is reported, and the other
    // benchmarks of `make bench` still run.
    printf("\n%s\n", all ? "all targets met" : "some targets missed");
    return 0;
}
