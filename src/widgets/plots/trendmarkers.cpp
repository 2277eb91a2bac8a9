/*
 * Turns markers into x positions over the plot, finds the one nearest a given x, and paints them,
 * with a pop-up dialog for changing a label. Painting and hit testing both take their x from xOf,
 * so a marker that is not drawn cannot be hit either. The marker functions hold no state: they
 * work from the list and the scale passed in. The dialog does not touch a marker itself but passes
 * the entered text to its callback.
 */
#include "trendmarkers.h"

#include "plots/trendscale.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace TrendMarkers {

std::optional<int> xOf(const Marker &marker, const TrendScale &scale)
{
    const QRect &plot = scale.plot();
    if (marker.kind == Marker::Screen) {
        // A fraction from a file may be anything; NaN counts as the left edge.
        const double f = std::isnan(marker.xFrac) ? 0.0 : std::clamp(marker.xFrac, 0.0, 1.0);
        return plot.left() + int(plot.width() * f);
    }
    // A time 15000 ms into a 60000 ms window gives f = 0.25, so on a plot 600 pixels wide the line
    // is 150 pixels from the left edge.
    if (marker.tMs < scale.windowStartMs() || marker.tMs > scale.nowMs())
        return std::nullopt;
    // In doubles: the difference of two qint64 times may not fit one.
    const double f =
        (double(marker.tMs) - double(scale.windowStartMs())) / double(scale.windowMs());
    return plot.left() + int(plot.width() * std::min(f, 1.0));
}

std::optional<qsizetype> markerAt(const QList<Marker> &markers, const TrendScale &scale, int x,
                                  int tolerance)
{
    std::optional<qsizetype> found;
    // The limit shrinks to the best distance so far, and an equal distance still replaces the
    // find. With tolerance 4 and distances 3, 5, 3, index 0 is taken, 1 rejected and 2 returned.
    int best = tolerance;
    for (qsizetype i = 0; i < markers.size(); ++i) {
        const std::optional<int> at = xOf(markers[i], scale);
        if (!at)
            continue;
        const int distance = std::abs(*at - x);
        if (distance <= best) {
            best = distance;
            found = i;
        }
    }
    return found;
}

namespace {
// The marker's time relative to now, in seconds: zero or negative.
QString ageText(const Marker &marker, int x, const TrendScale &scale)
{
    const QRect &plot = scale.plot();
    double t;
    if (marker.kind == Marker::Data) {
        t = double(marker.tMs) - double(scale.referenceNowMs());
    } else {
        // A screen marker's age follows from its pixel, not from tMs: 150 pixels into a 600 pixel
        // plot over 60000 ms is 15000 ms after the window start. If the reference now is 60000 ms
        // after that start, the text is -45.000s.
        const double offset =
            std::trunc(double(scale.windowMs()) * (double(x - plot.left()) / plot.width()));
        t = offset + double(scale.windowStartMs()) - double(scale.referenceNowMs());
    }
    return u"%1s"_s.arg(t / 1000.0, 0, 'f', 3);
}

void drawLabelBox(QPainter &painter, const Marker &marker, int x, const QRect &plot, int margin,
                  const QFontMetrics &metrics)
{
    const QColor &colour = colourOf(marker);
    const QString text = marker.label.isEmpty() ? QString(QChar(emptyLabel)) : marker.label;
    const int tw = metrics.horizontalAdvance(text);
    const int fh = metrics.height();
    // Four pixels stay free between box and plot unless the margin pushes the box down. With text
    // height 14, plot top 30 and margin 4, the top is max(8, 6) = 8 and the 18 rows end at 25.
    QRect box(x - (tw + 8) / 2, std::max(plot.top() - fh - 8, margin + 2), tw + 8, fh + 4);
    if (box.left() < plot.left())
        box.moveLeft(plot.left() + 2);
    // Tested after the left edge, so a box wider than the plot is aligned at the right and runs
    // out at the left.
    if (box.right() > plot.right())
        box.moveRight(plot.right() - 2);
    painter.setPen(QPen(colour.darker(140), 1));
    painter.setBrush(labelFill);
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(colour.darker(250));
    painter.drawText(box, Qt::AlignCenter, text);
}

void drawTimeBox(QPainter &painter, const Marker &marker, int x, const TrendScale &scale,
                 const QFontMetrics &metrics)
{
    const QRect &plot = scale.plot();
    const QString text = ageText(marker, x, scale);
    const int a = metrics.horizontalAdvance(text);
    QRect box(x - (a + 4) / 2, plot.bottom() + 2, a + 4, metrics.height() + 2);
    if (box.left() < plot.left())
        box.moveLeft(plot.left());
    if (box.right() > plot.right())
        box.moveRight(plot.right());
    painter.setPen(QPen(colourOf(marker), 1));
    painter.setBrush(timeFill);
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, text);
}
} // namespace

void draw(QPainter &painter, const QList<Marker> &markers, const TrendScale &scale, int margin)
{
    if (markers.isEmpty())
        return;
    const QRect &plot = scale.plot();
    const QFontMetrics metrics(painter.font());
    painter.save();
    for (const Marker &marker : markers) {
        const std::optional<int> x = xOf(marker, scale);
        if (!x)
            continue;
        // Set anew for each marker, because the box functions leave their own pen and brush on the
        // painter.
        painter.setPen(QPen(colourOf(marker), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(*x, plot.top(), *x, plot.bottom());
        drawLabelBox(painter, marker, *x, plot, margin, metrics);
        drawTimeBox(painter, marker, *x, scale, metrics);
    }
    painter.restore();
}

} // namespace TrendMarkers

MarkerLabelEditor::MarkerLabelEditor(QWidget *plot, const QString &label,
                                     std::function<void(const QString &)> commit)
    : QDialog(nullptr, Qt::Popup | Qt::BypassGraphicsProxyWidget)
    , m_edit(new QLineEdit(label, this))
{
    // A child of the plot, but a real pop-up at the pointer rather than one
    // drawn into the canvas the plot sits on.
    setParent(plot, windowFlags());
    // The editor must be created with new, since closing deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Marker label"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_edit->setPlaceholderText(u"Label\u2026 (Enter to save, Esc to cancel)"_s);
    layout->addWidget(m_edit);
    connect(m_edit, &QLineEdit::returnPressed, this, [this, commit = std::move(commit)] {
        // The text is handed over before accept() closes the dialog.
        commit(m_edit->text());
        accept();
    });
}

void MarkerLabelEditor::popUpAt(const QPoint &globalPos)
{
    move(globalPos + QPoint(8, 8));
    show();
    raise();
    activateWindow();
    m_edit->setFocus();
    m_edit->selectAll();
}
