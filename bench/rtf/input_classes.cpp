// The reader's and writer's known faults, each as an input class the
// benchmark generates, and ordinary text at 1, 10 and 100 MB: how fast each
// reads (against Qt doing the least it must with the same content), whether
// the time grows in proportion to the size, and how much memory a read and
// a write take.
//
// Targets: ordinary text reads at 20 MB/s or more, in time linear in its
// size; a read's peak memory is at most 64 MB + 20 times the input; a
// write's, beyond the document, at most 64 MB + 4 times the document's
// text (characters) and picture bytes.
#include "bench_support.h"

#include "rtf/picture.h"
#include "rtf/rtf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cstdio>

namespace bench {

namespace {

// A binary megabyte of 1,048,576 bytes: every MB figure and memory limit here is in these units.
constexpr double kMB = 1024.0 * 1024.0;

// The opening most generated inputs share; it leaves the document's group open, so each generator
// ends with a closing brace.
const QByteArray kHead = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times;}"
                         "{\\f1\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}\n";

QByteArray paragraphs(int n)
{
    QByteArray out = kHead;
    // Each paragraph takes seven bytes, so n * 8 also leaves room for the header once n is in the
    // hundreds.
    out.reserve(n * 8);
    for (int i = 0; i < n; ++i)
        out += "p" + QByteArray::number(i % 10) + "\\par\n";
    return out + "}";
}

QByteArray table(int rows, int columns)
{
    // Right cell edges fall at 900, 1800, ... 9000 twips for 10 columns; one row is built and then
    // repeated, so every row is identical.
    QByteArray row = "\\trowd";
    for (int c = 1; c <= columns; ++c)
        row += "\\cellx" + QByteArray::number(c * 900);
    row += "\\pard\\intbl ";
    for (int c = 0; c < columns; ++c)
        row += "c" + QByteArray::number(c) + "\\cell ";
    row += "\\row\n";
    return kHead + row.repeated(rows) + "}";
}

// A row of 256 cells over thousands of rows of one: every row is padded to
// the widest.
QByteArray raggedTable()
{
    return kHead + "\\pard\\intbl " + QByteArray("x\\cell ").repeated(256) + "\\row\n"
        + QByteArray("\\pard\\intbl y\\cell\\row\n").repeated(4000) + "}";
}

// Lists numbered from the limits of a number: letters from a billion,
// roman numerals from 2^31-1, numbers from -2^31.
QByteArray listLimits()
{
    QByteArray out = kHead + "{\\*\\listtable";
    const char *levels[] = {"\\levelnfc4\\levelstartat1000000000", "\\levelnfc1\\levelstartat2147483647",
                            "\\levelnfc0\\levelstartat-2147483648"};
    for (int i = 0; i < 3; ++i)
        out += "{\\list\\listid" + QByteArray::number(i + 1) + "{\\listlevel" + levels[i]
            + "{\\leveltext\\'02\\'00.;}}}";
    out += "}{\\*\\listoverridetable";
    // Override i points \lsi at list id i, which the paragraphs below refer to.
    for (int i = 1; i <= 3; ++i)
        out += "{\\listoverride\\listid" + QByteArray::number(i) + "\\ls" + QByteArray::number(i) + "}";
    out += "}\n";
    // i % 3 + 1 cycles the paragraphs through \ls1, \ls2 and \ls3, so each list numbers 1,000
    // items upward from its start.
    for (int i = 0; i < 3000; ++i)
        out += "\\pard\\ls" + QByteArray::number(i % 3 + 1) + " item\\par\n";
    return out + "}";
}

// Double-byte text outside the body: link targets, list level texts, font
// names and the title, in Shift-JIS bytes split across escapes and groups.
QByteArray destinations(int n)
{
    // Builds its own header instead of kHead: 200 fonts whose names end with their index, so no
    // two names are the same.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg932{\\fonttbl";
    for (int i = 0; i < 200; ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9"
            + QByteArray::number(i) + ";}";
    out += "}{\\info{\\title \\'93\\'fa\\'96\\'7b}}{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc23"
           "{\\leveltext\\'01\\'81\\'9c;}}}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\n";
    for (int i = 0; i < n; ++i)
        out += "{\\field{\\*\\fldinst {HYPERLINK \"http://example.jp/\\'93}{\\'fa\\'96\\'7b/" + QByteArray::number(i)
            + "\"}}{\\fldrslt {\\f" + QByteArray::number(i % 200) + " \\'83\\'8a\\'83\\'93\\'83\\'4e}}}"
            + (i % 7 ? " " : "\\pard\\ls1 item\\par\\pard\n");
    return out + "}";
}

// \u without a number, control characters in every form, characters that
// would break the document's structure.
QByteArray controls(int n)
{
    const QByteArray piece = "a\\u b\\u1?c\\u31?d\\'01e\x0b" "f\\u0?g\\u8233?h\\u-560?i\\u-4?j\\u12354?\\tab\n";
    return kHead + piece.repeated(n) + "}";
}

// The 10 MB document's paragraphs, again and again.
QByteArray scaled(const QByteArray &rtf, int times)
{
    // Keeps everything before the first \pard once, repeats the body up to the final brace, then
    // closes the group again; 10 copies of the 10 MB file make the 100 MB input.
    const qsizetype body = rtf.indexOf("\\pard");
    const qsizetype end = rtf.lastIndexOf('}');
    return rtf.left(body) + rtf.mid(body, end - body).repeated(times) + "}";
}

struct Read
{
    double ms = 0;
    double mbPerS = 0;
};

Read timeRead(const QByteArray &bytes, int runs)
{
    Read r;
    // The document is destroyed when the lambda returns, so its teardown counts in each run's
    // time.
    r.ms = measure(runs, [&] {
        QTextDocument doc;
        rtf::read(bytes, &doc);
    });
    // Throughput comes from the median: 10 MB in 500 ms gives 20 MB/s.
    r.mbPerS = bytes.size() / kMB / (r.ms / 1000);
    return r;
}

bool readMemoryOk(long peakKb, qint64 inputBytes)
{
    // A peak of 0 or -1, meaning no figure from the child, fails the target; for a 10 MB input the
    // limit is 64 + 200 = 264 MB.
    return peakKb > 0 && peakKb / 1024.0 <= 64 + 20 * inputBytes / kMB;
}

// Peak memory of one read in a child process.
void memoryOfRead(const QString &file, const char *what)
{
    const qint64 size = QFileInfo(file).size();
    // The child is this program in rtf_bench's --peak-rtf mode, which reads the file and prints
    // its peak in KB; a fresh process keeps this process's earlier allocations out of the figure.
    const long kb = child({QStringLiteral("--peak-rtf"), file});
    target(QStringLiteral("%1: read peak %2 MB (at most 64 + 20 x %3 MB)")
               .arg(QString::fromLatin1(what)).arg(kb / 1024.0, 0, 'f', 1).arg(size / kMB, 0, 'f', 1),
           readMemoryOk(kb, size));
}

// A write's memory beyond the document's: "extra picture-and-text-MB".
void memoryOfWrite(const QStringList &args, const char *what)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    // The child prints "KB MB": how far the peak rose above resident memory during the write, and
    // heldMB of the document.
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
    const double extra = out.value(0).toLong() / 1024.0, held = out.value(1).toDouble();
    target(QStringLiteral("%1: write needs %2 MB more (at most 64 + 4 x %3 MB)")
               .arg(QString::fromLatin1(what)).arg(extra, 0, 'f', 1).arg(held, 0, 'f', 1),
           extra > 0 && extra <= 64 + 4 * held);
}

// Text (characters) and picture bytes a document holds, in MB.
double heldMB(const QTextDocument &doc)
{
    // Starts from characterCount, which counts characters rather than bytes, then adds the
    // original picture bytes of each image fragment.
    double bytes = doc.characterCount();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                bytes += picture::original(doc, it.fragment().charFormat().toImageFormat()).bytes.size();
    return bytes / kMB;
}

int writeChild(QTextDocument *doc)
{
    const double held = heldMB(*doc);
    // Resident memory is taken first and the peak reset after it, so peak minus before is what the
    // write added on top of the document.
    const long before = residentKb();
    resetPeak();
    const QByteArray out = rtf::write(*doc);
    printf("%ld %.2f\n", peakKb() - before, held);
    return out.isEmpty() ? 1 : 0;
}

} // namespace

int inputClassChild(const QStringList &args)
{
    // Reached only with three arguments: the mode, then a file or a size in MB.
    const QString &mode = args.at(1);
    if (mode == QLatin1String("--peak-write")) {
        QTextDocument doc;
        rtf::read(readAll(args.at(2)), &doc);
        return writeChild(&doc);
    }
    if (mode == QLatin1String("--peak-write-paragraph")) {
        QTextDocument doc;
        {
            // "word " is five characters, so MB * 1,048,576 / 5 copies give that many MB of
            // characters: 50 gives 52,428,800 characters in one paragraph.
            const QString text = QStringLiteral("word ").repeated(args.at(2).toInt() * 1024 * 1024 / 5);
            QTextCursor(&doc).insertText(text);
        }
        return writeChild(&doc);
    }
    // -1 leaves every other mode to rtf_bench's childMode.
    return -1;
}

void inputClasses(const QString &dirPath)
{
    const QDir dir(dirPath);
    // Writes an input only when its file is missing; an existing file is used as it is.
    auto file = [&](const char *name, const std::function<QByteArray()> &make) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (!QFile::exists(path))
            writeAll(path, make());
        return path;
    };
    // The 10 MB input comes from the generation script that rtf_bench's main runs, and the 100 MB
    // input is made from it.
    const QByteArray ten = readAll(dir.filePath(QStringLiteral("text-10mb.rtf")));

    printf("\nordinary text of 1, 10 and 100 MB (reads: median of 3, of 1 for 100 MB):\n");
    const QString mb100 = file("text-100mb.rtf", [&] { return scaled(ten, 10); });
    QList<Read> sizes;
    for (const char *name : {"text-1mb.rtf", "text-10mb.rtf", "text-100mb.rtf"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        const QByteArray bytes = readAll(path);
        // Three runs, except for inputs above 50 MB (here only the 100 MB file), which are read
        // once.
        const Read r = timeRead(bytes, bytes.size() > 50 * kMB ? 1 : 3);
        sizes << r;
        printf("  %-20s %8.1f MB  read %9.1f ms  %6.1f MB/s  %6.1f ms per MB\n", name, bytes.size() / kMB, r.ms,
               r.mbPerS, r.ms / (bytes.size() / kMB));
        target(QStringLiteral("%1 reads at %2 MB/s (at least 20)").arg(QString::fromLatin1(name)).arg(r.mbPerS, 0, 'f', 1),
               r.mbPerS >= 20);
        memoryOfRead(path, name);
    }
    // Time per MB is the inverse of throughput, so the ratio shows growth beyond linear: 25 MB/s
    // at 10 MB and 20 MB/s at 100 MB give 1.25, within 1.5.
    const double perMB10 = 1 / sizes.at(1).mbPerS, perMB100 = 1 / sizes.at(2).mbPerS;
    target(QStringLiteral("time per MB at 100 MB: %1x that at 10 MB (at most 1.5x)").arg(perMB100 / perMB10, 0, 'f', 2),
           perMB100 / perMB10 <= 1.5);

    printf("\na million short paragraphs, against setPlainText of the same text:\n");
    const QByteArray million = readAll(file("paragraphs-1m.rtf", [] { return paragraphs(1000000); }));
    const QByteArray quarter = paragraphs(250000);
    QString plain;
    // The same lines as paragraphs(1000000), as plain text for setPlainText to build.
    for (int i = 0; i < 1000000; ++i)
        plain += u'p' + QString::number(i % 10) + u'\n';
    const Read m = timeRead(million, 1), q = timeRead(quarter, 1);
    const double floor = measure(1, [&] {
        QTextDocument doc;
        doc.setPlainText(plain);
    });
    report("rtf::read, 1,000,000 paragraphs", m.ms, "ms");
    report("rtf::read, 250,000 paragraphs", q.ms, "ms");
    report("QTextDocument::setPlainText, 1,000,000 lines", floor, "ms");
    target(QStringLiteral("paragraphs: %1x setPlainText (at most 1.5x)").arg(m.ms / floor, 0, 'f', 2), m.ms / floor <= 1.5);
    // Four times the paragraphs may take at most six times as long as the quarter-sized read.
    target(QStringLiteral("paragraphs: 4x as many take %1x the time (at most 6x)").arg(m.ms / q.ms, 0, 'f', 2),
           m.ms / q.ms <= 6);

    printf("\ntables of 10 columns, against QTextCursor making and filling the same table:\n");
    QList<double> tableMs;
    // Row counts double from 1,000 to 8,000; only the largest is held against the floor.
    for (int rows : {1000, 2000, 4000, 8000}) {
        const QByteArray bytes = table(rows, 10);
        const double ms = timeRead(bytes, 1).ms;
        const double floorMs = measure(1, [&] {
            QTextDocument doc;
            QTextCursor c(&doc);
            c.beginEditBlock();
            QTextTable *t = c.insertTable(rows, 10);
            for (int r = 0; r < rows; ++r)
                for (int col = 0; col < 10; ++col)
                    t->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("c") + QString::number(col));
            c.endEditBlock();
        });
        tableMs << ms;
        printf("  %5d rows   read %8.1f ms   QTextCursor %8.1f ms   %5.2fx\n", rows, ms, floorMs, ms / floorMs);
        if (rows == 8000)
            target(QStringLiteral("tables: %1x QTextCursor (at most 2x)").arg(ms / floorMs, 0, 'f', 2), ms / floorMs <= 2);
    }
    // Eight times the rows may take up to 12 times as long, so growth must stay close to linear.
    target(QStringLiteral("tables: 8x the rows take %1x the time (at most 12x)").arg(tableMs.last() / tableMs.first(), 0, 'f', 1),
           tableMs.last() / tableMs.first() <= 12);
    {
        const QByteArray ragged = raggedTable();
        QTextDocument doc;
        const double ms = measure(1, [&] {
            QTextDocument d;
            rtf::read(ragged, &d);
        });
        printf("  a row of 256 cells over 4,000 rows of one (%.0f KB): read %.1f ms\n", ragged.size() / 1024.0, ms);
        // An absolute limit rather than a ratio: the whole ragged read must finish within one
        // second.
        target(QStringLiteral("ragged rows: read in %1 ms (at most 1000)").arg(ms, 0, 'f', 0), ms <= 1000);
        memoryOfRead(file("tables-ragged.rtf", [&] { return ragged; }), "tables-ragged.rtf");
    }

    printf("\nother input classes:\n");
    const struct
    {
        const char *name;
        std::function<QByteArray()> make;
    } classes[] = {
        {"lists-at-limits.rtf", listLimits},
        {"destinations-dbcs.rtf", [] { return destinations(20000); }},
        {"controls.rtf", [] { return controls(50000); }},
    };
    // These classes have memory targets only; their read speed is printed with no target.
    for (const auto &c : classes) {
        const QString path = file(c.name, c.make);
        const QByteArray bytes = readAll(path);
        const Read r = timeRead(bytes, 3);
        printf("  %-24s %8.1f KB  read %8.1f ms  %6.1f MB/s\n", c.name, bytes.size() / 1024.0, r.ms, r.mbPerS);
        memoryOfRead(path, c.name);
    }

    // Each write runs in its own child process, so the peak reflects that write alone.
    printf("\nwrites, each in its own process, beyond the document's own memory:\n");
    memoryOfWrite({QStringLiteral("--peak-write-paragraph"), QStringLiteral("50")}, "one 50 MB paragraph");
    memoryOfWrite({QStringLiteral("--peak-write"), dir.filePath(QStringLiteral("text-10mb.rtf"))}, "text-10mb.rtf");
    memoryOfWrite({QStringLiteral("--peak-write"), dir.filePath(QStringLiteral("pictures-5mb.rtf"))},
                  "pictures-5mb.rtf");
    // mb100 is the file generated above from ten copies of the 10 MB body.
    memoryOfWrite({QStringLiteral("--peak-write"), mb100}, "text-100mb.rtf");
}

} // namespace bench
