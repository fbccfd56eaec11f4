// The find bar in a 10 MB page: how long each keystroke of a query takes,
// from the key to the hits counted, marked and the current one shown,
// against counting the same words' hits with Qt's own QTextDocument::find
// in the same run.
//
//   find_bench INPUTS_DIR
//
// INPUTS_DIR holds the generated benchmark documents (make-inputs.py).
#include "find_bar.h"
#include "rich_text_box.h"
#include "qt_file_system.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

namespace {

double ms(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: find_bench INPUTS_DIR\n");
        return 2;
    }
    const QString inputs = QString::fromLocal8Bit(argv[1]);
    QtFileSystem files;
    RichTextBox editor(files);
    editor.resize(900, 700);
    editor.show();
    QString error;
    if (editor.loadFile(inputs + QStringLiteral("/text-10mb.rtf"), &error) == Editor::Loaded::Failed) {
        std::fprintf(stderr, "find_bench: %s\n", qPrintable(error));
        return 1;
    }
    // Qt lays a new page out in slices between events: finish that first,
    // or its slices would be counted against the keystrokes.
    editor.document()->documentLayout()->documentSize();
    app.processEvents();
    const double megabytes = editor.document()->characterCount() / 1e6;
    FindBar bar(&editor, nullptr);

    // Queries the generated text holds, typed a character at a time as an
    // input method commits them.
    const QStringList queries = {QStringLiteral("天気"), QStringLiteral("記事"), QStringLiteral("folder"),
                                 QStringLiteral("Tokyo"), QStringLiteral("株式会社")};
    QList<double> keys;
    double first = 0;
    double qtFind = 0;
    int hits = 0;
    for (const QString &query : queries) {
        editor.moveCursor(QTextCursor::Start);
        QElapsedTimer clock;
        clock.start();
        bar.open(false);
        bar.queryField()->clear();
        app.processEvents();
        const double opened = ms(clock);
        first = std::max(first, opened);
        for (const QChar c : query) {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            clock.restart();
            QApplication::sendEvent(bar.queryField(), &commit);
            app.processEvents();  // the marks painted
            keys << ms(clock);
            if (qEnvironmentVariableIsSet("FIND_BENCH_EACH"))
                std::printf("%s %.1f ms, %d hits, at %d\n", qPrintable(bar.queryField()->text()), keys.last(),
                            int(bar.hits().size()), editor.textCursor().position());
        }
        hits += int(bar.hits().size());
        // The obvious alternative: Qt's own find, hit after hit, to count
        // them (without width forms or kana folding).
        clock.restart();
        int counted = 0;
        for (QTextCursor at = editor.document()->find(query); !at.isNull();
             at = editor.document()->find(query, at))
            ++counted;
        qtFind = std::max(qtFind, ms(clock));
        Q_UNUSED(counted);
        bar.close();
    }
    std::sort(keys.begin(), keys.end());
    const double median = keys.at(keys.size() / 2);
    const double worst = keys.last();
    std::printf("find in a %.1f M-character page    opening the bar at most %6.1f ms (reads the page once)\n",
                megabytes, first);
    std::printf("  a keystroke: median %6.1f ms, at most %6.1f ms (target 50 ms, %s); %d hits counted\n",
                median, worst, worst <= 50 ? "met" : "MISSED", hits);
    std::printf("  counting the hits with QTextDocument::find: at most %6.1f ms  -> slowest keystroke/Qt's count %.2fx\n",
                qtFind, worst / std::max(qtFind, 0.001));
    return 0;
}
