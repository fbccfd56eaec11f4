// Built only by the layer test, which expects this to fail to compile: a
// library that links the document core alone has no widget headers.
#include <QWidget>

int probe() { return sizeof(QWidget); }
