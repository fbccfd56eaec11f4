#pragma once

// What the RTF benchmark's parts share: timing, memory, files and the
// report of figures and targets.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace bench {

QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);

// Milliseconds of this thread's processor time: other work on the machine
// slows the clock, not the count.
double threadCpuMs();
// Median of runs, in milliseconds of this thread's processor time.
double measure(int runs, const std::function<void()> &work);

// The peak resident memory of this process, in KB; and a fresh start for it.
long peakKb();
long residentKb();
void resetPeak();

// This program run again in a child mode, for memory measured by itself:
// the first line of what it prints, as a number.
long child(const QStringList &args);

void report(const char *label, double value, const char *unit);
void target(const QString &what, bool ok);
bool allTargetsMet();

// The input classes of the reader's and writer's known faults, and inputs
// of 1, 10 and 100 MB: figures and targets. dir holds the inputs.
void inputClasses(const QString &dir);
// Child modes of inputClasses; -1 for a mode it doesn't know.
int inputClassChild(const QStringList &args);

} // namespace bench
