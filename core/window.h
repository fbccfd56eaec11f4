#pragma once

// The main window as the Exit command sees it.
class Window
{
public:
    virtual ~Window() = default;
    virtual void unload() = 0;
};
