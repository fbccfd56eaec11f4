#include "name_order.h"

#include <algorithm>

QCollator nameCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

void sortNames(QStringList &names)
{
    // Compared one pair at a time: sort keys would not follow the case
    // setting in every locale.
    const QCollator collator = nameCollator();
    std::sort(names.begin(), names.end(),
              [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}
