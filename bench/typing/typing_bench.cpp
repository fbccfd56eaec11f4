// Typing into a large document, and opening it, as the window feels it.
//
//   typing_bench INPUTS_DIR [KEYS]
//
// Per-key latency is the time from a key press to the page painted again
// (the key handled and the paint that follows it, as the window's event
// loop runs them), at the end, in the middle and at the start of the
// 10 MB text document, against typing on an empty page in the same run; with
// the page unwrapped as the program has it and wrapped at the window's edge.
// Opening measures how long the window's thread is held up: the load
// itself, then the longest gap between the ticks of a 1 ms timer while the
// page settles and while Ctrl+End takes the caret to its end.
#include "gap_probe.h"
#include "qt_file_system.h"
#include "rich_text_box.h"
#include "twips.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Lines wrap this far beyond the visible edge, as the program has them.
constexpr int kBeyondTwips = 25000;

struct Keys
{
    double median = 0, p99 = 0, worst = 0;
};

Keys typeKeys(RichTextBox &box, int keys)
{
    QList<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < keys; ++i) {
        clock.start();
        QTest::keyClick(&box, Qt::Key_A, Qt::NoModifier);
        QCoreApplication::processEvents();  // the paint the key asked for
        ms << clock.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[qMin(ms.size() - 1, qsizetype(ms.size() * 0.99))], ms.last()};
}

void place(RichTextBox &box, double fraction)
{
    QTextCursor c(box.document());
    if (fraction >= 1) {
        c.movePosition(QTextCursor::End);
    } else {
        const QTextBlock block = box.document()->findBlockByNumber(int(box.document()->blockCount() * fraction));
        c.setPosition(block.position());
        c.movePosition(QTextCursor::EndOfBlock);
    }
    box.setTextCursor(c);
    box.ensureCursorVisible();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

void wrapAsProgram(RichTextBox &box, bool atEdge)
{
    if (atEdge)
        box.setLineWrapMode(QTextEdit::WidgetWidth);
    else
        box.setRightMargin(pixelsToTwips(box.width()) + kBeyondTwips);
}

// The longest gap between a 1 ms timer's ticks while work runs and for
// settleMs after.
template <typename Work>
double longestGap(Work work, int settleMs)
{
    GapProbe probe;
    probe.start();
    work();
    const qint64 end = probe.elapsedNs() + qint64(settleMs) * 1000000;
    while (probe.elapsedNs() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return probe.stop();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: typing_bench INPUTS_DIR [KEYS]\n");
        return 2;
    }
    const QString inputs = QString::fromLocal8Bit(argv[1]);
    const int keys = argc > 2 ? atoi(argv[2]) : 300;
    QtFileSystem fs;

    for (const bool atEdge : {false, true}) {
        std::printf("page %s\n", atEdge ? "wrapped at the window's edge" : "unwrapped (lines wrap far beyond the edge)");
        RichTextBox empty(fs);
        empty.resize(900, 640);
        empty.show();
        wrapAsProgram(empty, atEdge);
        if (!QTest::qWaitForWindowExposed(&empty))
            std::fprintf(stderr, "the window was not shown\n");
        place(empty, 1);
        typeKeys(empty, 10);  // warm up
        const Keys base = typeKeys(empty, keys);
        std::printf("  %-28s median %6.2f ms  p99 %6.2f ms  worst %6.2f ms\n", "empty page (baseline)", base.median,
                    base.p99, base.worst);
        empty.hide();

        RichTextBox box(fs);
        box.resize(900, 640);
        box.show();
        wrapAsProgram(box, atEdge);
        if (!QTest::qWaitForWindowExposed(&box))
            std::fprintf(stderr, "the window was not shown\n");
        QString error;
        if (box.loadFile(inputs + QStringLiteral("/text-10mb.rtf"), &error) == Editor::Loaded::Failed) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const struct { const char *name; double fraction; bool ratio; } places[] = {
            {"10 MB text, at the end", 1.0, true},
            {"10 MB text, in the middle", 0.5, false},
            {"10 MB text, at the start", 0.0, false},
        };
        for (const auto &p : places) {
            place(box, p.fraction);
            const Keys k = typeKeys(box, keys);
            if (p.ratio)
                std::printf("  %-28s median %6.2f ms  p99 %6.2f ms  worst %6.2f ms  median %.2fx the empty page's "
                            "(target 1.5x, %s)\n",
                            p.name, k.median, k.p99, k.worst, k.median / base.median,
                            k.median <= 1.5 * base.median ? "met" : "MISSED");
            else
                std::printf("  %-28s median %6.2f ms  p99 %6.2f ms  worst %6.2f ms  (targets 16 / 33 ms, %s)\n", p.name,
                            k.median, k.p99, k.worst, k.median <= 16 && k.p99 <= 33 ? "met" : "MISSED");
        }
    }

    // Opening.
    for (const char *name : {"text-10mb.rtf", "text-100mb.rtf"}) {
        const QString path = inputs + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo::exists(path))
            continue;
        RichTextBox box(fs);
        box.resize(900, 640);
        box.show();
        wrapAsProgram(box, false);
        if (!QTest::qWaitForWindowExposed(&box))
            std::fprintf(stderr, "the window was not shown\n");
        QElapsedTimer clock;
        double loadMs = 0;
        const double settle = longestGap([&] {
            clock.start();
            QString error;
            box.loadFile(path, &error);
            loadMs = clock.nsecsElapsed() / 1e6;
        }, 8000);
        double endMs = 0;
        const double scroll = longestGap([&] {
            clock.start();
            QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
            endMs = clock.nsecsElapsed() / 1e6;
        }, 1000);
        std::printf("open %-16s load returns after %7.1f ms; window held up at most %7.1f ms while it settles, "
                    "%7.1f ms going to the end with Ctrl+End (there after %.1f ms)\n",
                    name, loadMs, settle, scroll, endMs);
    }
    return 0;
}
