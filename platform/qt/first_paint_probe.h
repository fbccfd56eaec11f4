#pragma once

class QWidget;

// For the start-up benchmark: when PETARIO_FIRST_PAINT_EXIT is set, the
// process prints the monotonic clock (nanoseconds) once window has been
// painted for the first time, and quits. Otherwise does nothing.
void installFirstPaintProbe(QWidget *window);
