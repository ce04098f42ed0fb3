#pragma once

#include <QString>

namespace qvt {

// Where two texts differ: the length of their common start, and of their
// common end behind it.
struct TextChange {
    qsizetype prefix = 0;
    qsizetype suffix = 0;
};

inline TextChange ChangeBetween(const QString& before, const QString& after)
{
    TextChange change;
    while (change.prefix < before.size() && change.prefix < after.size()
           && before[change.prefix] == after[change.prefix])
        ++change.prefix;
    while (change.suffix < before.size() - change.prefix && change.suffix < after.size() - change.prefix
           && before[before.size() - 1 - change.suffix] == after[after.size() - 1 - change.suffix])
        ++change.suffix;
    return change;
}

} // namespace qvt
