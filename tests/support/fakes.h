#pragma once

// Stand-ins for the seams of the document core: scripted answers, and a
// record of what was asked and shown.

#include "editor.h"
#include "file_browser.h"
#include "file_dialogs.h"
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
#include <functional>

// Files in memory. A path in `broken` fails every write with a reason.
class FakeFileSystem : public FileSystem
{
public:
    QMap<QString, QByteArray> files;
    QSet<QString> broken;
    int writes = 0;

    QString dir(const QString &path) const override
    {
        return files.contains(path) ? QFileInfo(path).fileName() : QString();
    }
    bool readFile(const QString &path, QByteArray *bytes, QString *error) override
    {
        if (!files.contains(path)) {
            *error = QStringLiteral("No such file or directory");
            return false;
        }
        *bytes = files.value(path);
        return true;
    }
    bool writeFile(const QString &path, const QByteArray &bytes, QString *error) override
    {
        ++writes;
        if (broken.contains(path)) {
            *error = QStringLiteral("No space left on device");
            return false;
        }
        files[path] = bytes;
        return true;
    }
};

// An editor whose document is a line of text. Files that start with "RTF:"
// load as RTF, "BIN:" files fail, anything else is imported.
class FakeEditor : public Editor
{
public:
    explicit FakeEditor(FakeFileSystem &fs) : fs_(fs) {}

    QString text;
    QList<QString> calls;  // "load P", "save P", "clear", "refresh" in order

    Loaded loadFile(const QString &path, QString *error) override
    {
        calls << QStringLiteral("load ") + path;
        QByteArray bytes;
        if (!fs_.readFile(path, &bytes, error))
            return Loaded::Failed;
        if (bytes.startsWith("BIN:")) {
            *error = QStringLiteral("not a document");
            return Loaded::Failed;
        }
        if (bytes.startsWith("RTF:")) {
            text = QString::fromUtf8(bytes.mid(4));
            return Loaded::Rtf;
        }
        text = QString::fromUtf8(bytes);
        return Loaded::Imported;
    }
    bool saveFile(const QString &path, QString *error) override
    {
        calls << QStringLiteral("save ") + path;
        return fs_.writeFile(path, "RTF:" + text.toUtf8(), error);
    }
    void clearText() override
    {
        calls << QStringLiteral("clear");
        text.clear();
    }
    void refresh() override { calls << QStringLiteral("refresh"); }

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
    std::function<void()> whileShown;  // runs as if events arrived meanwhile

    int show(const QString &text, const QString &title, int style) override
    {
        shown << Shown{text, title, style};
        if (whileShown)
            whileShown();
        return answers.isEmpty() ? int(Ok) : answers.takeFirst();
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

class FakeTimer : public Timer
{
public:
    int ms = 1000;
    void setInterval(int milliseconds) override { ms = milliseconds; }
    int interval() const override { return ms; }
};

class FakeWindow : public Window
{
public:
    int unloads = 0;
    void unload() override { ++unloads; }
};
