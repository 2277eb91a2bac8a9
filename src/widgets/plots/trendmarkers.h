#pragma once

#include "plots/trendplotconfig.h"

#include <QColor>
#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

class QFont;
class QLineEdit;
class QPainter;
class TrendScale;

// How a trend plot draws its markers: a dashed vertical line over the plot
// area, the label in a box in the band above it and the marker's age in
// seconds in a box in the band below it.
namespace TrendMarkers {
using Marker = TrendPlotConfig::Marker;

inline const QColor screenColour{20, 120, 200};
inline const QColor dataColour{200, 80, 0};
inline const QColor labelFill{255, 240, 220};
inline const QColor timeFill{245, 245, 245};
// Shown in the label box of a marker without a label.
inline constexpr char16_t emptyLabel = u'\u25C9';

inline const QColor &colourOf(const Marker &marker)
{
    return marker.kind == Marker::Screen ? screenColour : dataColour;
}

// The x of a marker over the plot area, or nothing for a data marker whose
// time lies outside the window.
std::optional<int> xOf(const Marker &marker, const TrendScale &scale);

// The index of the drawn marker whose line lies nearest x and at most
// tolerance pixels from it; the later one when two are as near, since it is
// drawn on top. Nothing when no drawn line is that close.
std::optional<qsizetype> markerAt(const QList<Marker> &markers, const TrendScale &scale, int x,
                                  int tolerance);

// margin: the layout's outer margin; label boxes stay below it.
void draw(QPainter &painter, const QList<Marker> &markers, const TrendScale &scale, int margin);
} // namespace TrendMarkers

// The pop-up editor of one marker's label. Enter hands the text to commit
// and closes; Escape or a click outside closes without it. It deletes
// itself once closed.
class MarkerLabelEditor : public QDialog
{
    Q_OBJECT

public:
    MarkerLabelEditor(QWidget *plot, const QString &label,
                      std::function<void(const QString &)> commit);

    QLineEdit *lineEdit() const { return m_edit; }
    // Shows the editor just below and right of a global position, with the
    // whole label selected.
    void popUpAt(const QPoint &globalPos);

private:
    QLineEdit *m_edit;
};
