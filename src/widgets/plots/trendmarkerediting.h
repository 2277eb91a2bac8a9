#pragma once

#include "plots/trendplotconfig.h"

#include <QList>
#include <QPoint>

class QWidget;
class TrendScale;

// What a user does to a trend plot's markers: placing one (and labelling
// it in a pop-up), and the Alt+Right menu that deletes them. Markers are
// followed by identity, not position, so a label editor or a menu that is
// open while the list changes acts on its own marker or on nothing.
class TrendMarkerEditing
{
public:
    using Marker = TrendPlotConfig::Marker;

    // markers: the plot's list, which this edits; plot: parent of the
    // pop-ups, repainted after every change.
    TrendMarkerEditing(QWidget *plot, QList<Marker> &markers);

    // Gives every marker without an identity (new from a layout) one.
    void number();
    // A marker at pos over the time axis of scale: pinned to the data when
    // dataMarker, else to its place on the screen. labelled: the label
    // editor opens for it once this press is over.
    void add(const QPoint &pos, const QPoint &globalPos, bool labelled, const TrendScale &scale,
             bool dataMarker);
    // Nothing for an index outside the list.
    void openLabelEditor(int index, const QPoint &globalPos);
    // pos: where the press was, to offer deleting the marker under it.
    void runMenu(const QPoint &pos, const QPoint &globalPos, const TrendScale &scale);

private:
    // Where the marker of that identity is in the list, -1 once it is gone.
    qsizetype indexOf(quint64 id) const;

    QWidget *m_plot;
    QList<Marker> &m_markers;
    quint64 m_lastId = 0;
};
