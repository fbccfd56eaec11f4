// Another process of the program with a document open: holds the lock of
// the file named on the command line, says so on stdout, then waits to be
// ended.
#include "qt_file_locks.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QtFileLocks locks;
    locks.hold({app.arguments().value(1)});
    std::puts("held");
    std::fflush(stdout);
    return app.exec();
}
