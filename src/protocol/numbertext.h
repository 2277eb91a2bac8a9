#pragma once

#include <QByteArray>

// The two number formats of every file the dashboard writes, recordings and
// CSV alike: times in fixed notation with 6 decimals, as
// QString::number(t, 'f', 6) writes them, and values with at most 12
// significant digits in the shorter notation, as QString::number(v, 'g', 12)
// writes them ("1500", "0.25", "1e-05", "nan").
//
// The append and write functions produce those exact bytes without a QString
// or a heap allocation per number: the recorder formats every value a fast
// device sends, and an export formats millions of cells. The reference
// functions are the toolkit's own formatting; tests hold the fast path to
// them for every kind of double.
class NumberText
{
public:
    // Room writeValue() may fill: "-1.23456789012e-308" and then some.
    static constexpr int MaxValueLength = 24;

    static void appendTime(QByteArray &out, double seconds);
    static void appendValue(QByteArray &out, double value);
    // Writes into MaxValueLength bytes of room at out; returns the end.
    static char *writeValue(char *out, double value);

    static QByteArray referenceTime(double seconds);
    static QByteArray referenceValue(double value);
};
