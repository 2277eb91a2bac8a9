#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QFontMetrics;
class TrendScale;

// The labels of a trend plot's axes, placed as they are drawn: the value
// labels left of the plot area and the time labels below it. A label that
// would overlap one placed before it is left out; the others keep their
// text and place. Value labels are placed before the plot area's width is
// known, because the axis band widens to the widest of them.
class TrendAxisLabels
{
public:
    struct Label
    {
        // A time label is drawn centred in its box. A value label is drawn
        // right-aligned in the axis band, vertically centred on the rows of
        // its box; the box's width is the text's advance.
        QRect box;
        QString text;
    };

    // In the order placed: hi, lo, "0" where the range spans zero, then the
    // values of the divisions drawn, from the top.
    static QList<Label> valueLabels(const TrendScale &scale, int gridLines,
                                    const QFontMetrics &metrics);
    // The widest text of the labels, 0 for none.
    static int widest(const QList<Label> &labels);
    // In the order placed: the window's start and end (now), then the
    // divisions drawn between them, from the left.
    static QList<Label> timeLabels(const TrendScale &scale, int gridLines,
                                   const QFontMetrics &metrics);
};
