#pragma once

#include <QString>

// The two caption lines that the single-signal readouts write under their
// value, taken from the first signal entry ("speed : Vehicle speed" gives the
// name "speed " and the label " Vehicle speed"; the parts keep their blanks).
struct SignalCaption
{
    QString name;
    QString label;

    static SignalCaption fromEntry(const QString &entry);
};
