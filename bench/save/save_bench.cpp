// How long a save holds up the window, and how long it takes in all,
// against writing the same bytes with dd (conv=fdatasync) in the same run.
//
//   save_bench INPUTS_DIR OUT_DIR
//
// INPUTS_DIR holds the generated benchmark documents (make-inputs.py). The
// window's blocking is measured as the user feels it: the longest gap
// between events delivered to the window's thread while the save runs (a
// timer asks for one every millisecond).
#include "gap_probe.h"
#include "qt_file_system.h"
#include "rich_text_box.h"
#include "rtf/rtf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

struct Measure
{
    double blockedMs = 0;  // longest gap between events
    double totalMs = 0;
    qint64 bytes = 0;
};

template <typename Work>
Measure measure(Work work)
{
    GapProbe probe;
    probe.start();
    const qint64 bytes = work();
    const qint64 end = probe.elapsedNs();
    return {probe.stop(), end / 1e6, bytes};
}

Measure measureSave(RichTextBox &editor, const QString &out)
{
    QFile::remove(out);
    return measure([&] {
        QString error;
        if (!editor.saveFile(out, &error))
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
        return QFile(out).size();
    });
}

double ddMs(const QString &from, const QString &to)
{
    QFile::remove(to);
    QElapsedTimer clock;
    clock.start();
    QProcess::execute(QStringLiteral("dd"), {QStringLiteral("if=") + from, QStringLiteral("of=") + to,
                                             QStringLiteral("bs=1M"), QStringLiteral("conv=fdatasync"),
                                             QStringLiteral("status=none")});
    return clock.nsecsElapsed() / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Five saves and five dd runs of the same bytes: the worst blocking, and
// the median times (the disk's own times vary from run to run).
void saveAndReport(const char *what, RichTextBox &editor, const QString &out, const QString &copy,
                   double blockedTarget)
{
    QList<double> saves, dds;
    double worst = 0;
    qint64 bytes = 0;
    for (int i = 0; i < 5; ++i) {
        const Measure m = measureSave(editor, out);
        worst = std::max(worst, m.blockedMs);
        saves << m.totalMs;
        bytes = m.bytes;
        dds << ddMs(out, copy);
    }
    const double save = median(saves), dd = median(dds);
    std::printf("%-24s %6.1f MB  window blocked at most %6.1f ms (target %3.0f ms, %s)  save %6.1f ms  "
                "dd %6.1f ms  save/dd %.2fx (target 2x, %s)\n",
                what, bytes / 1e6, worst, blockedTarget, worst <= blockedTarget ? "met" : "MISSED", save, dd,
                save / dd, save <= 2 * dd ? "met" : "MISSED");
}

// Lets the window finish laying out the page it was given, so that what is
// measured is the save, not the layout still going on.
void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: save_bench INPUTS_DIR OUT_DIR\n", stderr);
        return 1;
    }
    const QString inputs = args[1], outDir = args[2];
    QtFileSystem files;
    RichTextBox editor(files);
    editor.resize(800, 600);
    editor.show();

    auto load = [&](const QString &name) {
        QFile f(inputs + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "missing %s\n", qPrintable(f.fileName()));
            std::exit(1);
        }
        auto *doc = new QTextDocument(&editor);
        rtf::read(f.readAll(), doc);
        return doc;
    };

    // 10 MB of formatted text.
    editor.setDocument(load(QStringLiteral("text-10mb.rtf")));
    settle();
    const Measure idle = measure([] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return qint64(0);
    });
    std::printf("%-24s            window blocked %6.1f ms (no save: the floor)\n", "idle 200 ms", idle.blockedMs);
    const QString out = outDir + QStringLiteral("/save-bench.ssf");
    const QString ddCopy = outDir + QStringLiteral("/dd-copy");
    measureSave(editor, out);  // warm the cache and the thread pool
    saveAndReport("10 MB text", editor, out, ddCopy, 50);
    const Measure copy = measure([&] { return editor.buildRtf().size(); });
    std::printf("%-24s %6.1f MB  window blocked %6.1f ms  in all %6.1f ms\n", "  its recovery copy", copy.bytes / 1e6,
                copy.blockedMs, copy.totalMs);

    // About 100 MB: the 5 MB document with pictures, twenty times over.
    QTextDocument *pictures = load(QStringLiteral("pictures-5mb.rtf"));
    const QTextDocumentFragment once(pictures);
    QTextCursor end(pictures);
    for (int i = 1; i < 20; ++i) {
        end.movePosition(QTextCursor::End);
        end.insertFragment(once);
    }
    editor.setDocument(pictures);
    settle();
    saveAndReport("100 MB with pictures", editor, out, ddCopy, 100);
    QFile::remove(out);
    QFile::remove(ddCopy);
    return 0;
}
