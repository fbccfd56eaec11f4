#pragma once

// The auto-save clock's timer. An interval of 0 stops it.
class Timer
{
public:
    virtual ~Timer() = default;
    virtual void setInterval(int milliseconds) = 0;
    virtual int interval() const = 0;
};
