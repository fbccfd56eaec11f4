// The side pane choosing a large folder: how long the window's thread is
// held up at most (the longest gap between the ticks of a 1 ms timer) while
// the file list fills, how soon the first names show and when all are in,
// against the same for a folder of ten files in the same run.
//
//   folder_bench WORK_DIR [FILES...]
//
// Makes folders of FILES empty scrap files (and as many other files that
// the list leaves out) under WORK_DIR, once.
#include "file_browser_pane.h"
#include "gap_probe.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

QString makeFolder(const QString &work, int files)
{
    const QString folder = QStringLiteral("%1/folder-%2").arg(work).arg(files);
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder + QStringLiteral(".part"));
    for (int i = 0; i < files; ++i) {
        for (const char *suffix : {".ssf", ".png"}) {
            QFile f(QStringLiteral("%1.part/切り抜き %2%3").arg(folder).arg(i).arg(QLatin1String(suffix)));
            f.open(QIODevice::WriteOnly);
        }
    }
    QDir().rename(folder + QStringLiteral(".part"), folder);
    return folder;
}

struct Measure
{
    double blockedMs = 0;
    double firstMs = -1;
    double allMs = -1;
};

Measure measure(QWidget &host, const QString &folder, int files)
{
    FileBrowserPane pane(&host);
    pane.fileList()->resize(200, 400);
    QAbstractItemModel *model = pane.fileList()->model();
    Measure m;
    GapProbe probe([&](qint64 now) {
        const int shown = model->rowCount(pane.fileList()->rootIndex());
        if (shown > 0 && m.firstMs < 0)
            m.firstMs = now / 1e6;
        if (shown >= files && m.allMs < 0)
            m.allMs = now / 1e6;
    });
    probe.start();
    pane.setFolder(folder);
    probe.mark();
    constexpr qint64 ms = 1000000;
    while (m.allMs < 0 && probe.elapsedNs() < 60000 * ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // A while longer: late sorting and filtering count too.
    const qint64 settle = probe.elapsedNs() + 500 * ms;
    while (probe.elapsedNs() < settle)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    m.blockedMs = probe.stop();
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: folder_bench WORK_DIR [FILES...]\n");
        return 2;
    }
    const QString work = QString::fromLocal8Bit(argv[1]);
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {5000, 20000};
    QWidget host;
    host.show();
    const Measure floor = measure(host, makeFolder(work, 10), 10);
    std::printf("folder of %6d files   window blocked at most %7.1f ms  first names %7.1f ms  all %7.1f ms (the floor)\n",
                10, floor.blockedMs, floor.firstMs, floor.allMs);
    for (int files : sizes) {
        const Measure m = measure(host, makeFolder(work, files), files);
        std::printf("folder of %6d files   window blocked at most %7.1f ms  first names %7.1f ms  all %7.1f ms"
                    "  blocked %.1fx the floor (target 100 ms, %s)\n",
                    files, m.blockedMs, m.firstMs, m.allMs, m.blockedMs / std::max(floor.blockedMs, 0.1),
                    m.blockedMs <= 100 ? "met" : "MISSED");
    }
    return 0;
}
