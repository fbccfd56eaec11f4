#pragma once

#include <QObject>

#include <functional>
#include <optional>

// Whether Caps Lock is on, read from the window system; nothing where it
// can't be known (no X server, another platform).
std::optional<bool> capsLockOn();

// Calls back when Caps Lock may have changed: its key anywhere in the
// program, or the program coming back to the front.
class CapsLockWatch : public QObject
{
public:
    explicit CapsLockWatch(std::function<void()> changed);

protected:
    bool eventFilter(QObject *, QEvent *event) override;

private:
    std::function<void()> changed_;
};
