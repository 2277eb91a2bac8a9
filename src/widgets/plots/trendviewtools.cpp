/*
 * Keeps the zoom and the two cursors of a held trend view and draws the cursors' read-out.
 * Everything rests on hold: before it, wheel and press refuse their events and the view functions
 * hand back the live values. The plot widget builds its scale from viewEndMs and viewSpanMs and
 * passes that scale back in with mouse events, so pixels become times on the axis being shown. The
 * zoomed time range is stored relative to the held moment, the cursors as absolute times.
 */
#include "trendviewtools.h"

#include "plots/trendscale.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// A press this close to a cursor line grabs it: a one-pixel line is hard
// to hit exactly.
constexpr int grabPixels = 4;
} // namespace

// Holding again keeps zoom and cursors: the relative time range moves along to the new moment,
// while the cursors stay at their times.
void TrendViewTools::hold(qint64 nowMs)
{
    m_held = true;
    m_heldAt = nowMs;
}

// Assigning a fresh object drops the zoom, the cursors and a drag in progress together, so a
// member added later is reset as well.
void TrendViewTools::release()
{
    *this = TrendViewTools();
}

qint64 TrendViewTools::viewEndMs(qint64 liveNowMs) const
{
    if (!m_held)
        return liveNowMs;
    // The range's end is an offset from the held moment: held at 100000 with hi at -2000, the view
    // ends at 98000.
    return m_time ? m_heldAt + qint64(std::llround(m_time->hi)) : m_heldAt;
}

int TrendViewTools::viewSpanMs(int windowMs) const
{
    // A span that rounds to 0 becomes 1 ms, so the scale never gets an empty window.
    return m_held && m_time ? std::max(1, int(std::llround(m_time->span()))) : windowMs;
}

std::pair<double, double> TrendViewTools::valueRange(std::pair<double, double> configured) const
{
    return m_held && m_values ? std::pair{m_values->lo, m_values->hi} : configured;
}

bool TrendViewTools::wheel(const QWheelEvent &event, const TrendScale &scale, qint64 earliestMs,
                           std::pair<double, double> configured, int windowMs)
{
    const QPoint angles = event.angleDelta();
    // A sideways turn comes in x, and some platforms report a turn that way while a modifier is
    // held.
    const int angle = angles.y() != 0 ? angles.y() : angles.x();
    const QRect &plot = scale.plot();
    if (!m_held || angle == 0 || plot.isEmpty())
        return false;
    const bool values = event.modifiers() & Qt::ControlModifier;
    const bool pan = event.modifiers() & Qt::ShiftModifier;
    const QPointF at = event.position();
    if (values) {
        const ViewRange bounds{configured.first, configured.second};
        const ViewRange shown = m_values.value_or(bounds);
        // Rows grow downwards, so the share is measured from the bottom: with the bottom at 300, a
        // height of 200 and the pointer at 250 it is 0.25, which in a range of 0 to 40 anchors the
        // zoom at 10.
        const double share =
            std::clamp((plot.bottom() - at.y()) / std::max(plot.height(), 1), 0.0, 1.0);
        m_values = pan ? shown.pannedBy(-ViewRange::wheelPanFraction(angle) * shown.span(), bounds)
                       : shown.zoomedAbout(shown.lo + share * shown.span(),
                                           ViewRange::wheelZoomFactor(angle), bounds,
                                           bounds.span() * 1e-9);
        return true;
    }
    // Times relative to the held moment: the view never ends after it and
    // never starts before the oldest sample held (or the configured window).
    const double window = std::max(windowMs, 1);
    // Held at 100000 with the oldest sample at 40000 and a window of 30000, the range may start at
    // -60000; with the oldest at 90000 it is -30000. Without samples the caller passes the largest
    // qint64, and the window wins. Subtracting as doubles avoids overflow.
    const ViewRange bounds{std::min(double(earliestMs) - double(m_heldAt), -window), 0.0};
    const ViewRange shown = m_time.value_or(ViewRange{-window, 0.0});
    if (pan) {
        m_time = shown.pannedBy(-ViewRange::wheelPanFraction(angle) * shown.span(), bounds);
    } else {
        const double anchor = double(scale.timeAtX(int(at.x()))) - double(m_heldAt);
        m_time = shown.zoomedAbout(anchor, ViewRange::wheelZoomFactor(angle), bounds, minSpanMs);
    }
    return true;
}

TrendViewTools::Cursor TrendViewTools::cursorNear(int x, const TrendScale &scale) const
{
    // A cursor outside the view is not drawn, so it cannot be grabbed either. One at column 200
    // answers from 196 to 204.
    const auto near = [&](const std::optional<qint64> &t) {
        return t && *t >= scale.windowStartMs() && *t <= scale.nowMs()
               && std::abs(scale.xOfTime(*t) - x) <= grabPixels;
    };
    // B is drawn after A and lies on top, so it wins where both are in reach.
    if (near(m_b))
        return Cursor::B;
    return near(m_a) ? Cursor::A : Cursor::None;
}

bool TrendViewTools::press(const QPoint &pos, Qt::MouseButton button,
                           Qt::KeyboardModifiers modifiers, const TrendScale &scale)
{
    if (!m_held || button != Qt::LeftButton || !scale.plot().contains(pos)
        || (modifiers & Qt::AltModifier))
        return false;
    if (modifiers & Qt::ControlModifier) {
        (modifiers & Qt::ShiftModifier ? m_b : m_a) = scale.timeAtX(pos.x());
        return true;
    }
    // Without a line in reach this also ends any earlier drag, and the false lets the widget
    // handle the press otherwise.
    m_dragging = cursorNear(pos.x(), scale);
    return m_dragging != Cursor::None;
}

bool TrendViewTools::drag(const QPoint &pos, const TrendScale &scale)
{
    // The widget calls this on every mouse move, with or without a button down, so only a grab
    // made by press may move a cursor.
    if (m_dragging == Cursor::None)
        return false;
    (m_dragging == Cursor::A ? m_a : m_b) = scale.timeAtX(pos.x());
    return true;
}

bool TrendViewTools::endDrag()
{
    const bool was = m_dragging != Cursor::None;
    m_dragging = Cursor::None;
    return was;
}

bool TrendViewTools::escape()
{
    if (m_a || m_b) {
        m_a.reset();
        m_b.reset();
        // A drag left running would set the cursor again on the next mouse move.
        m_dragging = Cursor::None;
        return true;
    }
    if (!zoomed())
        return false;
    m_time.reset();
    m_values.reset();
    return true;
}

QStringList TrendViewTools::readOut(qint64 aMs, qint64 bMs, const QList<Curve> &curves,
                                    CursorStatistics::Style style)
{
    // Negative when B lies before A: A at 12000 and B at 9500 give -2.500.
    QStringList lines{
        u"\u0394t = B \u2212 A = %1 s"_s.arg((double(bMs) - double(aMs)) / 1000.0, 0, 'f', 3)};
    for (const Curve &curve : curves) {
        const auto stats =
            curve.buffer ? CursorStatistics::of(*curve.buffer, aMs, bMs, style) : std::nullopt;
        if (!stats) {
            lines.append(u"%1: no data"_s.arg(curve.label));
            continue;
        }
        lines.append(u"%1: A %2  B %3  \u0394 %4  min %5  max %6  mean %7"_s.arg(
            curve.label, TrendScale::valueText(stats->atA), TrendScale::valueText(stats->atB),
            TrendScale::valueText(stats->difference()), TrendScale::valueText(stats->min),
            TrendScale::valueText(stats->max), TrendScale::valueText(stats->mean)));
    }
    return lines;
}

void TrendViewTools::draw(QPainter &painter, const TrendScale &scale, const QList<Curve> &curves,
                          CursorStatistics::Style style) const
{
    if (!m_a && !m_b)
        return;
    const QRect &plot = scale.plot();
    const QFontMetrics metrics(painter.font());
    painter.save();
    for (const auto &[time, colour, name] :
         {std::tuple{m_a, colourA, u"A"_s}, std::tuple{m_b, colourB, u"B"_s}}) {
        if (!time || *time < scale.windowStartMs() || *time > scale.nowMs())
            continue;
        const int x = scale.xOfTime(*time);
        painter.setPen(QPen(colour, 1));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.drawText(QPoint(x + 3, plot.top() + metrics.ascent() + 2), name);
    }
    // The read-out needs only that both cursors are set, so it stays when zooming leaves their
    // lines outside the view.
    if (m_a && m_b) {
        const QStringList lines = readOut(*m_a, *m_b, curves, style);
        int w = 0;
        for (const QString &line : lines)
            w = std::max(w, metrics.horizontalAdvance(line));
        const int lh = metrics.height();
        // Set 6 pixels in from the plot's right and bottom edges: with the right edge at 800 and w
        // = 200 the box starts at 582 and, 212 wide, ends at 794.
        const QRect box(plot.right() - w - 18, plot.bottom() - int(lines.size()) * lh - 12, w + 12,
                        int(lines.size()) * lh + 6);
        painter.setBrush(QColor(255, 255, 255, 230));
        painter.setPen(QPen(QColor(120, 120, 120), 1));
        painter.drawRoundedRect(box, 6, 6, Qt::AbsoluteSize);
        painter.setPen(Qt::black);
        int baseline = box.top() + metrics.ascent() + 4;
        for (const QString &line : lines) {
            painter.drawText(QPoint(box.left() + 6, baseline), line);
            baseline += lh;
        }
    }
    painter.restore();
}

QString TrendViewTools::spanText(const TrendScale &scale, qint64 heldAtMs, bool recordingClock)
{
    // Recording times are shown as they are, wall clock times relative to the hold: held at
    // 100000, a view from 70000 to 98000 reads "-30.000 s to -2.000 s".
    const qint64 origin = recordingClock ? 0 : heldAtMs;
    const auto seconds = [origin](qint64 ms) {
        return QString::number((double(ms) - double(origin)) / 1000.0, 'f', 3);
    };
    return u"%1 s to %2 s"_s.arg(seconds(scale.windowStartMs()), seconds(scale.nowMs()));
}

void TrendViewTools::drawSpan(QPainter &painter, const TrendScale &scale, bool recordingClock) const
{
    if (!m_held || !zoomed())
        return;
    const QRect &plot = scale.plot();
    const QFontMetrics metrics(painter.font());
    painter.save();
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(
        QRect(plot.left(), plot.top() - metrics.height() - 3, plot.width(), metrics.height()),
        Qt::AlignRight | Qt::AlignVCenter, spanText(scale, m_heldAt, recordingClock));
    painter.restore();
}
