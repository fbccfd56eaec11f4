// rtf_check FOLDER...: reads every file in the folders as the editor's Open
// does, writes what was read and reads that back, as the writer's fuzzer
// checks: the text must come back whole, and a second write must give the
// same bytes. Built with the sanitizers (PETARIO_SANITIZE), it is the
// reader's run over the corpus and the fuzzers' regression files: any
// memory error or undefined behaviour stops it.
#include "document_loader.h"
#include "rtf/rtf.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTextDocument>

#include <cstdio>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// An empty string when the file passes, else why not.
QString check(const QByteArray &bytes, const QString &name)
{
    QTextDocument doc;
    const LoadOutcome outcome = loadDocument(bytes, name, &doc);
    if (outcome.kind != LoadOutcome::Rtf && outcome.kind != LoadOutcome::Imported)
        return {};  // refused whole: nothing to write
    const QByteArray once = rtf::write(doc);
    QTextDocument again;
    const rtf::ReadResult r = rtf::read(once, &again);
    if (r.status != rtf::ReadResult::Ok)
        return QStringLiteral("what was written does not read back whole: ") + r.error;
    if (again.toPlainText() != doc.toPlainText())
        return QStringLiteral("what was written reads back as other text");
    if (rtf::write(again) != once)
        return QStringLiteral("a second write gives other bytes");
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    QImageReader::setAllocationLimit(256);
    QGuiApplication app(argc, argv);
    const QStringList folders = app.arguments().mid(1);
    if (folders.isEmpty()) {
        fputs("usage: rtf_check FOLDER...\n", stderr);
        return 2;
    }
    int files = 0, failed = 0;
    QElapsedTimer clock;
    clock.start();
    for (const QString &folder : folders) {
        const QDir dir(folder);
        if (!dir.exists()) {
            printf("%s: no such folder, skipped\n", qPrintable(folder));
            continue;
        }
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++files;
            const QString why = check(file.readAll(), name);
            if (!why.isEmpty()) {
                ++failed;
                printf("FAIL %s: %s\n", qPrintable(dir.filePath(name)), qPrintable(why));
            }
        }
    }
    printf("%d files, %d failed, %.1f s\n", files, failed, clock.elapsed() / 1000.0);
    return failed || files == 0 ? 1 : 0;
}
