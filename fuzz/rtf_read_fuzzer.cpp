// libFuzzer target for the RTF reader: any bytes must load without a crash,
// a hang or runaway memory, and what was read must write out again.
#include "rtf/rtf.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

static void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    // Picture decoding is Qt's; keep its allocations within the fuzzer's limit.
    QImageReader::setAllocationLimit(64);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument doc;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const rtf::ReadResult result = rtf::read(bytes, &doc);
    if (result.status == rtf::ReadResult::NotRtf)
        return 0;
    // The writer must cope with whatever the reader built, and its output
    // must read back whole.
    const QByteArray written = rtf::write(doc);
    QTextDocument again;
    if (rtf::read(written, &again).status != rtf::ReadResult::Ok)
        abort();
    return 0;
}
