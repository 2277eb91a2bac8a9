#include "trendmarkerediting.h"

#include "plots/trendscale.h"
#include "widgets/plots/trendmarkers.h"

#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

TrendMarkerEditing::TrendMarkerEditing(QWidget *plot, QList<Marker> &markers)
    : m_plot(plot)
    , m_markers(markers)
{}

void TrendMarkerEditing::number()
{
    for (Marker &marker : m_markers)
        if (marker.id == 0)
            marker.id = ++m_lastId;
}

qsizetype TrendMarkerEditing::indexOf(quint64 id) const
{
    const auto found = std::find_if(m_markers.cbegin(), m_markers.cend(),
                                    [id](const Marker &marker) { return marker.id == id; });
    return found == m_markers.cend() ? -1 : found - m_markers.cbegin();
}

void TrendMarkerEditing::add(const QPoint &pos, const QPoint &globalPos, bool labelled,
                             const TrendScale &scale, bool dataMarker)
{
    const QRect &plot = scale.plot();
    Marker marker;
    marker.kind = dataMarker ? Marker::Data : Marker::Screen;
    marker.tMs = scale.timeAtX(pos.x());
    marker.xFrac = double(pos.x() - plot.left()) / std::max(plot.width(), 1);
    marker.id = ++m_lastId;
    m_markers.append(marker);
    m_plot->update();
    if (!labelled)
        return;
    // Opened once this press is over, so that the pop-up is not closed by
    // the release of the button that made it.
    QTimer::singleShot(0, m_plot, [this, id = marker.id, globalPos] {
        openLabelEditor(int(indexOf(id)), globalPos);
    });
}

void TrendMarkerEditing::openLabelEditor(int index, const QPoint &globalPos)
{
    if (index < 0 || index >= m_markers.size())
        return;
    const quint64 id = m_markers[index].id;
    auto *editor =
        new MarkerLabelEditor(m_plot, m_markers[index].label, [this, id](const QString &label) {
            const qsizetype at = indexOf(id);
            if (at < 0)
                return;
            m_markers[at].label = label;
            m_plot->update();
        });
    editor->popUpAt(globalPos);
}

void TrendMarkerEditing::runMenu(const QPoint &pos, const QPoint &globalPos,
                                 const TrendScale &scale)
{
    // A child of the plot, but a real pop-up at the pointer rather than one
    // drawn into the canvas the plot sits on.
    QMenu menu;
    menu.setParent(m_plot, menu.windowFlags() | Qt::BypassGraphicsProxyWidget);
    QAction *all = menu.addAction(u"Delete all markers"_s);
    QAction *screen = menu.addAction(u"Delete screen markers"_s);
    QAction *data = menu.addAction(u"Delete data markers"_s);
    // Offered only on a marker line: a few pixels either side, since a
    // dashed one-pixel line is hard to hit exactly.
    constexpr int tolerance = 4;
    const std::optional<qsizetype> under =
        scale.plot().contains(pos) ? TrendMarkers::markerAt(m_markers, scale, pos.x(), tolerance)
                                   : std::nullopt;
    QAction *single = nullptr;
    quint64 underId = 0;
    if (under) {
        menu.addSeparator();
        single = menu.addAction(u"Delete this marker"_s);
        underId = m_markers[*under].id;
    }
    QAction *chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    if (chosen == single) {
        // By identity: the list may have changed while the menu was open.
        const qsizetype at = indexOf(underId);
        if (at >= 0)
            m_markers.removeAt(at);
    } else if (chosen == all)
        m_markers.clear();
    else if (chosen == screen || chosen == data) {
        const int kind = chosen == screen ? Marker::Screen : Marker::Data;
        m_markers.removeIf([kind](const Marker &marker) { return marker.kind == kind; });
    }
    m_plot->update();
}
