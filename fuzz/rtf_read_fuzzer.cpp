// libFuzzer target for the RTF reader: any bytes must load without a crash,
// a hang, undefined behaviour or runaway memory. (What the writer makes of
// what was read is rtf_write_fuzzer's part.)
#include "rtf/rtf.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QTextDocument>

#include <cstdint>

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
    rtf::read(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), &doc);
    return 0;
}
