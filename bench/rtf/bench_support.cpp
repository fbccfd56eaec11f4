/*
 * Shared helpers for the RTF benchmark: processor-time medians, memory figures read from Linux's
 * /proc/self files, child runs of this same program, and a report of figures and targets. Each
 * target() call appends to one static list, which allTargetsMet() later scans, so the verdict
 * covers every target reported earlier in the process. A peak figure means something only after
 * resetPeak() or in a fresh child process, and the callers use both.
 */
#include "bench_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace bench {

namespace {

struct Check
{
    QString what;
    bool ok;
};

// A function-local static, built on first use, so target() and allTargetsMet() share one list.
QList<Check> &checks()
{
    static QList<Check> all;
    return all;
}

long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    // Takes the first line that starts with the key, so "VmHWM:  12345 kB" gives 12345; -1 when
    // the file won't open or no line matches.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        fprintf(stderr, "rtf_bench: could not write %s\n", qPrintable(path));
}

double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double measure(int runs, const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = threadCpuMs();
        work();
        times << threadCpuMs() - start;
    }
    std::sort(times.begin(), times.end());
    // The median comes from sorting: 5 runs give the third smallest, 4 runs the third, and 1 run
    // its only time.
    return times.at(times.size() / 2);
}

long peakKb() { return statusKb("VmHWM:"); }
long residentKb() { return statusKb("VmRSS:"); }

void resetPeak()
{
    // Linux starts the high-water mark afresh on "5".
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

long child(const QStringList &args)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    // Waits with no time limit; a child that prints nothing, or no number, reads as 0.
    return p.readAllStandardOutput().split('\n').value(0).trimmed().toLong();
}

void report(const char *label, double value, const char *unit)
{
    printf("  %-58s %10.1f %s\n", label, value, unit);
}

void target(const QString &what, bool ok)
{
    checks().append({what, ok});
    printf("  %-70s %s\n", qPrintable(what), ok ? "ok" : "MISSED");
}

bool allTargetsMet()
{
    return std::all_of(checks().cbegin(), checks().cend(), [](const Check &c) { return c.ok; });
}

} // namespace bench
