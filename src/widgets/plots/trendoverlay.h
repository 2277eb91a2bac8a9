#pragma once

#include "plots/trendhistory.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPair>
#include <QRect>
#include <QSet>
#include <QStaticText>
#include <QStringList>

class QPainter;
class TrendScale;

// What a trend plot draws over its curves: the hover read-out at the
// pointer and the legend, whose entries answer Alt+Left.
class TrendOverlay
{
public:
    // Colour of the curve of the signal entry at index in the signal list.
    static QColor seriesColor(qsizetype index);

    // The dashed line at pos and the box with the time and each curve's
    // nearest value; nothing when pos lies outside the plot area.
    static void drawHover(QPainter &painter, const TrendScale &scale, const TrendHistory &history,
                          const QStringList &bases, const QPoint &pos, const QFont &font);
    // One entry per signal with samples, appending where each lies to hits.
    void drawLegend(QPainter &painter, const TrendScale &scale, const TrendHistory &history,
                    const QStringList &bases, const QSet<QString> &hidden, const QFont &font,
                    QList<QPair<QRect, QString>> &hits);

private:
    // The legend's texts stay the same over paints: laid out once, drawn
    // from the glyphs kept with them.
    const QStaticText &legendText(const QString &text, const QFont &font);

    QHash<QString, QStaticText> m_legendTexts;
    QFont m_legendFont;
};
