// petario-rtf: the program's document reading and writing, from the command
// line. Files are loaded exactly as the editor's Open loads them and written
// as its Save writes them.
#include "document_loader.h"
#include "qt_file_system.h"
#include "rtf/rtf.h"
#include "search_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>

namespace {

const char usage[] =
    "usage: petario-rtf COMMAND ARGS\n"
    "\n"
    "  text FILE      print the text the editor shows for FILE, as UTF-8\n"
    "  html FILE      print the document as HTML\n"
    "  rtf IN OUT     load IN as Open does and write OUT as Save does\n"
    "  import IN OUT  turn a text or HTML file into RTF, as the editor imports it\n"
    "\n"
    "FILE and IN may be RTF (recognised by content, whatever the name), text or\n"
    "HTML.\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  nothing done: a missing, cut-short or unreadable input, or an output\n"
    "     that can't be written; one line on stderr says why\n"
    "  3  done, but the input is damaged: all of its text was read, and printed\n"
    "     or written; one line on stderr says so\n";

// Qt's own diagnostics (a missing runtime folder, font warnings) are not
// the tool's to report: its stderr carries one line, the reason it failed
// or the news that its input is damaged.
void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Exit statuses.
constexpr int kFailed = 1;
constexpr int kNoMatch = 2;
constexpr int kDamaged = 3;

void report(const QString &path, const QString &reason)
{
    const QByteArray line = "petario-rtf: " + path.toLocal8Bit() + ": " + reason.toUtf8() + '\n';
    fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

int fail(const QString &path, const QString &reason)
{
    report(path, reason);
    return kFailed;
}

bool load(const QString &path, QTextDocument *doc, QString *error, bool *damaged)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    const LoadOutcome outcome = loadDocument(bytes, path, doc);
    if (outcome.kind == LoadOutcome::Failed) {
        *error = outcome.error;
        return false;
    }
    *damaged = outcome.damaged;
    return true;
}

// Written as the editor's Save writes: a new file synced to the disk and
// renamed over the old one, every error down to the rename reported.
bool save(const QString &path, const QByteArray &bytes, QString *error)
{
    QtFileSystem files;
    return files.writeFile(path, bytes, error);
}

void print(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

// petario-rtf search [--folder DIR]... [--limit N] QUERY...
int search(const QStringList &args)
{
    QStringList folders, words;
    int limit = 100;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if ((a == QLatin1String("--folder") || a == QLatin1String("--limit")) && i + 1 < args.size()) {
            const QString value = args.at(++i);
            if (a == QLatin1String("--limit")) {
                bool ok = false;
                limit = value.toInt(&ok);
                if (!ok || limit <= 0) {
                    fputs(usage, stderr);
                    return kFailed;
                }
            } else if (!QFileInfo(value).isDir()) {
                return fail(value, QStringLiteral("フォルダがありません"));
            } else {
                folders += value;
            }
        } else {
            words += a;
        }
    }
    if (words.isEmpty()) {
        fputs(usage, stderr);
        return kFailed;
    }
    if (folders.isEmpty())
        folders += QDir::currentPath();

    SearchIndex index;
    const SearchIndex::Report updated = index.update(folders);
    if (updated.unreadable > 0)
        report(QStringLiteral("search"), QStringLiteral("読めないファイルが %1 件ありました").arg(updated.unreadable));
    const QList<SearchIndex::Hit> hits = index.search(words.join(u' '), folders, limit);
    const QDir here = QDir::current();
    for (const SearchIndex::Hit &hit : hits) {
        // As given: under the current folder relative, elsewhere absolute.
        QString path = here.relativeFilePath(hit.path);
        if (path.startsWith(QLatin1String("../")))
            path = hit.path;
        print(path + u':' + QString::number(hit.line) + QLatin1String(": ") + hit.snippet + u'\n');
    }
    return hits.isEmpty() ? kNoMatch : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Documents need fonts and images, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    if (args.isEmpty() || args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        fputs(usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? kFailed : 0;
    }
    const QString command = args.first();
    if (command == QLatin1String("search"))
        return search(args.mid(1));
    const bool oneFile = command == QLatin1String("text") || command == QLatin1String("html");
    const bool twoFiles = command == QLatin1String("rtf") || command == QLatin1String("import");
    if ((!oneFile && !twoFiles) || args.size() != (oneFile ? 2 : 3)) {
        fputs(usage, stderr);
        return kFailed;
    }

    QTextDocument doc;
    QString error;
    bool damaged = false;
    const QString in = args.at(1);
    if (!load(in, &doc, &error, &damaged))
        return fail(in, error);
    if (command == QLatin1String("text")) {
        // A picture is no text: its object character is left out.
        QString text = doc.toPlainText();
        text.remove(QChar::ObjectReplacementCharacter);
        print(text + u'\n');
    } else if (command == QLatin1String("html")) {
        print(doc.toHtml());
    } else {
        const QString out = args.at(2);
        if (!save(out, rtf::write(doc), &error))
            return fail(out, error);
    }
    if (damaged) {
        report(in, QStringLiteral("壊れているところがありますが、最後まで読みました"));
        return kDamaged;
    }
    return 0;
}
