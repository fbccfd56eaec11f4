#pragma once

// Scripted stand-ins for what the main window asks the user through.

#include "fakes.h"
#include "main_window.h"
#include "main_window_seams.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <functional>

// Tells the open dialog from the save dialog.
class RecordingFileDialogs : public FakeFileDialogs
{
public:
    QStringList asked;  // "open", "save" in order

    QString showOpen(const QString &filter) override
    {
        asked << QStringLiteral("open");
        return FakeFileDialogs::showOpen(filter);
    }
    QString showSave(const QString &filter) override
    {
        asked << QStringLiteral("save");
        return FakeFileDialogs::showSave(filter);
    }
};

class FakeFontDialog : public FontDialog
{
public:
    QList<QFont> answers;  // taken in order; Cancel when none left
    int asked = 0;
    std::function<void()> whileShown;  // runs as if events arrived meanwhile

    bool chooseFont(QFont *font) override
    {
        ++asked;
        if (whileShown)
            whileShown();
        if (answers.isEmpty())
            return false;
        *font = answers.takeFirst();
        return true;
    }
};

class FakeSecondaryWindows : public SecondaryWindows
{
public:
    int settingsShown = 0;
    int aboutShown = 0;
    QPointer<QObject> context;
    std::function<void()> applied;

    void showSettings(QObject *c, std::function<void()> a) override
    {
        ++settingsShown;
        context = c;
        applied = std::move(a);
    }
    void showAbout() override { ++aboutShown; }

    // The user closes the settings window.
    void closeSettings()
    {
        if (context && applied)
            applied();
    }
};

// A main window over fakes. The window deletes itself when closed, so it is
// held by a guarded pointer.
struct FakedMainWindow
{
    RecordingFileDialogs dialogs;
    FakeMessageBox messages;
    FakeFontDialog fonts;
    FakeSecondaryWindows windows;
    QPointer<MainWindow> form;

    explicit FakedMainWindow(std::function<bool(const QString &)> canList = {}, FileSystem *files = nullptr)
    {
        MainWindowSeams seams;
        seams.files = files;
        seams.dialogs = &dialogs;
        seams.messages = &messages;
        seams.fonts = &fonts;
        seams.windows = &windows;
        seams.canListFolder = std::move(canList);
        form = new MainWindow(seams);
    }
    ~FakedMainWindow() { delete form.data(); }
    MainWindow *operator->() const { return form.data(); }

    // Everything the window asked or opened, in a line each.
    QStringList seen() const
    {
        QStringList lines;
        for (const QString &dialog : dialogs.asked)
            lines << dialog + QStringLiteral(" dialog");
        for (const auto &shown : messages.shown)
            lines << QStringLiteral("asked: ") + shown.text;
        for (int i = 0; i < windows.settingsShown; ++i)
            lines << QStringLiteral("settings");
        for (int i = 0; i < windows.aboutShown; ++i)
            lines << QStringLiteral("about");
        for (int i = 0; i < fonts.asked; ++i)
            lines << QStringLiteral("font dialog");
        if (form.isNull() || !form->isVisible())
            lines << QStringLiteral("closed");
        return lines;
    }
};
