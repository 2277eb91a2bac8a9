#pragma once

#include "plots/cursorstatistics.h"
#include "plots/viewrange.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QPainter;
class QWheelEvent;
class TrendScale;

// The tools for looking closely at a trend plot that holds still (Freeze,
// Pause, a seek): the wheel zooms and pans its time and value axes, and
// two cursors A and B read what each curve does between them. The zoom is
// the view's only: the plot's settings, autoscale included, stay as they
// are and are what a layout saves. Nothing here acts on a live plot, so a
// plot that is never held draws and behaves as it would without it.
class TrendViewTools
{
public:
    struct Curve
    {
        QString label;
        const TrendHistory::Buffer *buffer = nullptr;
    };
    enum class Cursor { None, A, B };

    bool held() const { return m_held; }
    // Stops the view at nowMs. Held again (after a seek) the zoom keeps
    // its place relative to the new moment.
    void hold(qint64 nowMs);
    // Live again: the configured window, no zoom, no cursors.
    void release();
    qint64 heldAtMs() const { return m_heldAt; }

    bool zoomed() const { return m_time.has_value() || m_values.has_value(); }
    // The time the view ends at and its length, for a plot with that
    // window whose clock reads liveNowMs.
    qint64 viewEndMs(qint64 liveNowMs) const;
    int viewSpanMs(int windowMs) const;
    // The value range shown, given the one the plot's settings give.
    std::pair<double, double> valueRange(std::pair<double, double> configured) const;

    // While held: the wheel zooms time about the pointer, Ctrl+wheel the
    // values, Shift+wheel pans time and Ctrl+Shift+wheel the values; the
    // time axis reaches back to earliestMs (the oldest sample held) at most
    // and never past the held moment, the value axis stays within the
    // configured range. False, with nothing changed, when not held.
    bool wheel(const QWheelEvent &event, const TrendScale &scale, qint64 earliestMs,
               std::pair<double, double> configured, int windowMs);
    // Ctrl+Left places A, Ctrl+Shift+Left places B; a left press within a
    // few pixels of a cursor drags it. False when the press is not theirs.
    bool press(const QPoint &pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
               const TrendScale &scale);
    // Moves a dragged cursor; false when none is dragged.
    bool drag(const QPoint &pos, const TrendScale &scale);
    bool endDrag();
    // Removes the cursors, or without cursors the zoom; false when there
    // was neither.
    bool escape();

    std::optional<qint64> cursorA() const { return m_a; }
    std::optional<qint64> cursorB() const { return m_b; }

    // The read-out of both cursors: "Δt = …" and one line per curve.
    static QStringList readOut(qint64 aMs, qint64 bMs, const QList<Curve> &curves,
                               CursorStatistics::Style style);
    // The cursor lines and, with both placed, the read-out box in the
    // bottom right corner of the plot area.
    void draw(QPainter &painter, const TrendScale &scale, const QList<Curve> &curves,
              CursorStatistics::Style style) const;

    // Over a zoomed view, the span it shows, right-aligned in the band
    // above the plot area: in recording seconds on the recording's clock,
    // else in seconds before the held moment.
    void drawSpan(QPainter &painter, const TrendScale &scale, bool recordingClock) const;
    static QString spanText(const TrendScale &scale, qint64 heldAtMs, bool recordingClock);

    static constexpr QColor colourA{0, 140, 140};
    static constexpr QColor colourB{170, 0, 110};
    // The narrowest time span a zoom reaches, in milliseconds.
    static constexpr double minSpanMs = 10.0;

private:
    Cursor cursorNear(int x, const TrendScale &scale) const;

    bool m_held = false;
    qint64 m_heldAt = 0;
    std::optional<ViewRange> m_time; // milliseconds relative to m_heldAt, hi <= 0
    std::optional<ViewRange> m_values;
    std::optional<qint64> m_a;
    std::optional<qint64> m_b;
    Cursor m_dragging = Cursor::None;
};
