/*
 * Paints the hover read-out and the legend in the pixel coordinates of the TrendScale it is given.
 * The hover keeps no state: it turns the pointer's column into a time and looks up the nearest
 * sample in each signal's buffer. The legend takes its colours from seriesColor, as the curves do,
 * and keeps its laid-out texts between paints. It also reports the area of each entry, which the
 * plot widget searches on a later mouse press.
 */
#include "trendoverlay.h"

#include "plots/trendscale.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
QPen plotPen(const QColor &color, qreal width = 1.0, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(color, width, style, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

QColor TrendOverlay::seriesColor(qsizetype index)
{
    static const QColor palette[6] = {
        QColor(0, 0, 0),   QColor(200, 0, 0),  QColor(0, 120, 0),
        QColor(0, 0, 180), QColor(150, 75, 0), QColor(128, 0, 128),
    };
    // Colours repeat after six entries: index 7 gives 7 % 6 = 1, red again. The index must not be
    // negative, as the remainder would be too.
    return palette[index % 6];
}

void TrendOverlay::drawHover(QPainter &painter, const TrendScale &scale,
                             const TrendHistory &history, const QStringList &bases,
                             const QPoint &pos, const QFont &font)
{
    const QRect &plot = scale.plot();
    if (!plot.contains(pos))
        return;
    const int x = pos.x();
    const qint64 tc = scale.timeAtX(x);

    painter.save();
    painter.setPen(plotPen(QColor(80, 80, 80), 1, Qt::DashLine));
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.restore();

    // Counted back from the reference time, so the past is positive: a reference of 10000 ms and a
    // column at 8500 ms give 1.500.
    QStringList lines{u"t = %1 s"_s.arg(double(scale.referenceNowMs() - tc) / 1000.0, 0, 'f', 3)};
    for (const QString &base : bases) {
        const TrendHistory::Buffer *buffer = history.buffer(base);
        const TrendHistory::Sample *sample = buffer ? TrendHistory::nearest(*buffer, tc) : nullptr;
        if (!sample || std::isnan(sample->value))
            continue;
        lines.append(u"%1: %2"_s.arg(base, TrendScale::valueText(sample->value)));
    }

    const QFontMetrics metrics(font);
    int w = 0;
    for (const QString &line : lines)
        w = std::max(w, metrics.horizontalAdvance(line));
    const int lh = metrics.height();
    QRect box(x + 8, plot.top() + 8, w + 12, int(lines.size()) * lh + 6);
    // Without room on the right the box flips over, keeping the gap of 8 pixels: with x = 300 and
    // w = 100 it starts at 180 and, 112 wide, ends at 292.
    if (box.right() > plot.right())
        box.moveLeft(x - w - 20);

    painter.save();
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.setPen(plotPen(QColor(120, 120, 120)));
    painter.drawRoundedRect(box, 6, 6, Qt::AbsoluteSize);
    painter.setPen(plotPen(Qt::black));
    int baseline = box.top() + metrics.ascent() + 4;
    for (const QString &line : lines) {
        painter.drawText(QPoint(box.left() + 6, baseline), line);
        baseline += lh;
    }
    painter.restore();
}

const QStaticText &TrendOverlay::legendText(const QString &text, const QFont &font)
{
    // The legend's texts stay the same over paints: laid out once, drawn
    // from the glyphs kept with them.
    if (m_legendFont != font || m_legendTexts.size() > 64) {
        // Kept glyphs fit one font only. The size is tested before the insert, so at most 65 texts
        // pile up as labels change.
        m_legendTexts.clear();
        m_legendFont = font;
    }
    auto it = m_legendTexts.find(text);
    if (it == m_legendTexts.end()) {
        it = m_legendTexts.insert(text, QStaticText(text));
        // Otherwise a label that looks like markup would be laid out as rich text.
        it->setTextFormat(Qt::PlainText);
        it->prepare(QTransform(), font);
    }
    return *it;
}

void TrendOverlay::drawLegend(QPainter &painter, const TrendScale &scale,
                              const TrendHistory &history, const QStringList &bases,
                              const QSet<QString> &hidden, const QFont &font,
                              QList<QPair<QRect, QString>> &hits)
{
    const QFontMetrics metrics(font);
    const SignalDefinitions *definitions = projectDefinitions();
    const int x0 = scale.plot().left() + 6;
    int y = scale.plot().top() + 6;
    // k also counts the entries skipped below, so each swatch matches the colour drawCurves picks
    // for the same signal.
    for (qsizetype k = 0; k < bases.size(); ++k) {
        const QString &base = bases[k];
        const TrendHistory::Buffer *buffer = history.buffer(base);
        if (!buffer || buffer->empty())
            continue;
        const QRect swatch(x0, y + 3, 10, 10);
        const QRect textRect(x0 + 14, y + 13 - metrics.ascent(), 200, metrics.height());
        const bool off = hidden.contains(base);
        painter.fillRect(swatch, off ? QColor(200, 200, 200) : seriesColor(k));

        const QString text = definitions ? definitions->signalLabel(base) : base;
        painter.setPen(plotPen(off ? QColor(150, 150, 150) : QColor(Qt::black)));
        painter.drawStaticText(QPoint(textRect.left(), textRect.bottom() - metrics.ascent()),
                               legendText(text, font));
        // The area is 334 pixels wide whatever the text's length. Hidden entries are reported too,
        // so that a click can bring them back.
        hits.append({swatch.united(textRect.adjusted(-2, 0, 120, 0)), base});
        y += 16;
    }
}
