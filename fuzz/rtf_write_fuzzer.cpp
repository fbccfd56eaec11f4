// libFuzzer target for the RTF writer: whatever the reader made of any
// bytes, the writer writes it without a crash; what it wrote reads back
// whole as the same text, and writing that again gives the same bytes.
#include "rtf/rtf.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    QImageReader::setAllocationLimit(64);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

static void fail(const char *why)
{
    fprintf(stderr, "rtf_write_fuzzer: %s\n", why);
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument doc;
    const rtf::ReadResult result =
        rtf::read(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), &doc);
    if (result.status == rtf::ReadResult::NotRtf || result.status == rtf::ReadResult::Failed)
        return 0;
    const QByteArray once = rtf::write(doc);
    QTextDocument again;
    if (rtf::read(once, &again).status != rtf::ReadResult::Ok)
        fail("what the writer wrote does not read back whole");
    if (again.toPlainText() != doc.toPlainText())
        fail("what the writer wrote reads back as other text");
    if (rtf::write(again) != once)
        fail("the second write differs from the first");
    return 0;
}
