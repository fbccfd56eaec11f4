#pragma once

// Stand-ins for the seams of the document core: scripted answers, and a
// record of what was asked and shown.

#include "editor.h"
#include "file_browser.h"
#include "file_dialogs.h"
#include "file_locks.h"
#include "file_system.h"
#include "message_box.h"
#include "timer.h"
#include "window.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// Files in memory. A path in `broken` fails every write with a reason.
// Every write of a file, ours or another program's (touch()), gives it a
// new time; its hash is its content.
class FakeFileSystem : public FileSystem
{
public:
    QMap<QString, QByteArray> files;
    QMap<QString, qint64> times;
    QSet<QString> broken;
    int writes = 0;
    qint64 clock = 0;

    // Another program writes the file.
    void touch(const QString &path, const QByteArray &bytes)
    {
        files[path] = bytes;
        times[path] = ++clock;
    }

    QString dir(const QString &path) const override
    {
        return files.contains(path) ? QFileInfo(path).fileName() : QString();
    }
    bool readFile(const QString &path, QByteArray *bytes, QString *error,
                  FileStamp *stamp = nullptr) override
    {
        if (!files.contains(path)) {
            *error = QStringLiteral("No such file or directory");
            return false;
        }
        *bytes = files.value(path);
        if (stamp)
            *stamp = this->stamp(path, true);
        return true;
    }
    bool writeFile(const QString &path, const QByteArray &bytes, QString *error,
                   FileStamp *stamp = nullptr) override
    {
        ++writes;
        if (broken.contains(path)) {
            *error = QStringLiteral("No space left on device");
            return false;
        }
        touch(path, bytes);
        if (stamp)
            *stamp = this->stamp(path, true);
        return true;
    }
    FileStamp stamp(const QString &path, bool withHash) const override
    {
        FileStamp s;
        if (!files.contains(path))
            return s;
        s.exists = true;
        s.size = files.value(path).size();
        s.mtimeNs = times.value(path);
        if (withHash)
            s.hash = files.value(path);
        return s;
    }
};

// An editor whose document is a line of text. Files that start with "RTF:"
// load as RTF, "BIN:" files fail, anything else is imported.
class FakeEditor : public Editor
{
public:
    explicit FakeEditor(FakeFileSystem &fs) : fs_(fs) {}

    QString text;
    bool modified = false;  // typed into since the last load or save
    QList<QString> calls;  // "load P", "save P", "clear", "refresh" in order

    // The user types.
    void type(const QString &more)
    {
        text += more;
        modified = true;
    }

    Loaded loadFile(const QString &path, QString *error, FileStamp *stamp = nullptr) override
    {
        calls << QStringLiteral("load ") + path;
        QByteArray bytes;
        if (!fs_.readFile(path, &bytes, error, stamp))
            return Loaded::Failed;
        return loadData(bytes, path, error);
    }
    Loaded loadData(const QByteArray &bytes, const QString &, QString *error) override
    {
        if (bytes.startsWith("BIN:")) {
            *error = QStringLiteral("not a document");
            return Loaded::Failed;
        }
        modified = false;
        if (bytes.startsWith("RTF:")) {
            text = QString::fromUtf8(bytes.mid(4));
            return Loaded::Rtf;
        }
        if (bytes.startsWith("BAD:")) {
            text = QString::fromUtf8(bytes.mid(4));
            *error = QStringLiteral("damaged");
            return Loaded::Damaged;
        }
        text = QString::fromUtf8(bytes);
        return Loaded::Imported;
    }
    bool saveFile(const QString &path, QString *error, FileStamp *stamp = nullptr) override
    {
        calls << QStringLiteral("save ") + path;
        if (!fs_.writeFile(path, "RTF:" + text.toUtf8(), error, stamp))
            return false;
        modified = false;
        return true;
    }
    void clearText() override
    {
        calls << QStringLiteral("clear");
        text.clear();
        modified = false;
    }
    void refresh() override { calls << QStringLiteral("refresh"); }
    bool isModified() const override { return modified; }
    void setModified(bool m) override { modified = m; }
    bool isSaving() const override { return false; }

private:
    FakeFileSystem &fs_;
};

class FakeFileDialogs : public FileDialogs
{
public:
    QList<QString> openAnswers, saveAnswers;  // taken in order; "" when none left
    QList<QString> filters;

    QString showOpen(const QString &filter) override
    {
        filters << filter;
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString showSave(const QString &filter) override
    {
        filters << filter;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
};

class FakeMessageBox : public MessageBox
{
public:
    struct Shown { QString text, title; int style; };
    QList<Shown> shown;
    QList<int> answers;            // taken in order; OK when none left
    QList<int> choices;            // for choose(), in order; the first button when none left
    QList<QStringList> buttons;    // of each choose()
    std::function<void()> whileShown;  // runs as if events arrived meanwhile

    int show(const QString &text, const QString &title, int style) override
    {
        shown << Shown{text, title, style};
        if (whileShown)
            whileShown();
        return answers.isEmpty() ? int(Ok) : answers.takeFirst();
    }
    int choose(const QString &text, const QString &title, const QStringList &buttons) override
    {
        shown << Shown{text, title, -1};
        this->buttons << buttons;
        if (whileShown)
            whileShown();
        return choices.isEmpty() ? 0 : choices.takeFirst();
    }
};

class FakeFileBrowser : public FileBrowser
{
public:
    QString folder = QStringLiteral("/home/user/docs");
    QString file;
    int refreshes = 0;

    QString folderPath() const override { return folder; }
    QString fileName() const override { return file; }
    void refresh() override { ++refreshes; }
};

// Where fakes that share one note what was asked of them, in order, so a
// test sees the order of calls across seams ("interval 0", "unload").
using CallLog = QStringList;

class FakeTimer : public Timer
{
public:
    int ms = 1000;
    CallLog *log = nullptr;
    void setInterval(int milliseconds) override
    {
        ms = milliseconds;
        if (log)
            *log << QStringLiteral("interval %1").arg(milliseconds);
    }
    int interval() const override { return ms; }
};

// Files other windows have open, by path and holder.
class FakeFileLocks : public FileLocks
{
public:
    QMap<QString, QString> elsewhere;
    QStringList held;

    QString heldElsewhere(const QString &path) override { return elsewhere.value(path); }
    void hold(const QStringList &paths) override { held = paths; }
};

class FakeWindow : public Window
{
public:
    int unloads = 0;
    CallLog *log = nullptr;
    void unload() override
    {
        ++unloads;
        if (log)
            *log << QStringLiteral("unload");
    }
};
