#pragma once

#include <QCollator>
#include <QStringList>

// Names of files and folders in the order people read them: case aside,
// numbers by value (2 before 10). Each thread makes its own collator.
QCollator nameCollator();
void sortNames(QStringList &names);
