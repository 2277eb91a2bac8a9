#pragma once

#include "plots/viewrange.h"
#include "plots/xyplotconfig.h"
#include "plots/xypoints.h"
#include "plots/xyscale.h"
#include "widgets/dashboardwidget.h"
#include "widgets/plots/itimestampedconsumer.h"
#include "widgets/plots/xypointpainter.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>

#include <array>
#include <optional>
#include <tuple>
#include <utility>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPainter;
class QSpinBox;

// One signal drawn against another as a trail of recent dots (XYPoints holds
// them), older dots fainter and the newest largest. The two signals are its
// own settings; signalNames() names them so that live routing and playback
// both feed them.
class XYPlotWidget : public DashboardWidget, public ITimeStampedConsumer
{
    Q_OBJECT
    Q_INTERFACES(ITimeStampedConsumer)

public:
    explicit XYPlotWidget(QWidget *parent = nullptr);
    ~XYPlotWidget() override;

    void setValue(double value) override;
    QString typeName() const override;
    // With the wall-clock time of the call.
    void setValueForSignal(const QString &name, double value) override;
    bool supportsMultipleSignals() const override;
    bool usesSignals() const override;
    // xSignal, then ySignal unless it is empty or the same.
    QStringList signalNames() const override;
    void loadConfig(const QJsonObject &config) override;
    QJsonObject saveConfig() const override;
    void buildConfigForm(QFormLayout *form, QWidget *parent) override;
    void applyConfigForm() override;

    // Drops the points on new settings; the latest X and Y stay.
    void clearPoints();
    // Drops the points and the latest X and Y (the window's plot reset), so
    // that a new run never pairs with the last one's values.
    void resetPoints();

    // Frozen, the plot keeps drawing the points it held at that moment
    // while new ones keep arriving in the ring, and the wheel zooms and pans
    // its axes within what those points span (see wheelEvent); frozen again,
    // it draws those it holds then, keeping the zoom. Released, it shows the
    // live ring again at its configured ranges.
    void setFrozen(bool on);
    bool isFrozen() const { return m_frozenPoints.has_value(); }
    // Back to the unzoomed ranges; false when there was nothing to undo.
    bool resetView();
    bool isZoomed() const { return m_xView || m_yView; }

    const XYPlotConfig &config() const { return m_config; }
    const XYPoints &points() const { return m_points; }
    // "<X label> vs <Y label>", each the signal's label in the project's
    // definitions or else its name; empty when neither signal is set.
    QString title() const;
    // The font of the title and the labels.
    const QFont &titleFont() const { return m_font; }
    // The area inside the frame for the current size and ranges; empty when
    // the widget is too small to draw one.
    QRect plotRect() const;
    // The ranges the next paint uses.
    XYScale scale() const;

public slots:
    // Serves DashboardWidget and ITimeStampedConsumer alike.
    void setValueForSignalAt(const QString &name, double value, double tSec) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // While frozen: the wheel zooms X about the pointer, Ctrl+wheel Y,
    // Shift+wheel pans X and Ctrl+Shift+wheel pans Y. Otherwise ignored, so
    // that the canvas gets it as before.
    void wheelEvent(QWheelEvent *event) override;

private:
    // The X and Y ranges of the next paint, and those it would have unzoomed.
    std::pair<XYScale::Range, XYScale::Range> ranges() const;
    std::pair<XYScale::Range, XYScale::Range> unzoomedRanges() const;
    // The points drawn: those held when frozen, else the live ring.
    const XYPoints &shownPoints() const { return m_frozenPoints ? *m_frozenPoints : m_points; }
    QRect plotRectFor(const XYScale::Range &x, const XYScale::Range &y) const;
    QRect plotRectMeasured(const XYScale::Range &x, const XYScale::Range &y, bool titled) const;
    // The Y labels top to bottom: one per grid row, or the two ends.
    QStringList yLabels(const XYScale::Range &y) const;
    void drawBackdrop(QPainter &painter, const XYScale &scale, const QColor &background);
    void drawStaticParts(QPainter &painter, const XYScale &scale, const QColor &background) const;
    void drawGrid(QPainter &painter, const XYScale &scale) const;
    void drawEndLabels(QPainter &painter, const XYScale &scale) const;
    void settingsChanged();

    static constexpr int gridDivisions = 5;
    static constexpr int margin = 8;
    // Room left of the plot area for the Y labels, where they fit in it.
    static constexpr int axisLabelWidth = 40;
    // Device pixels of the largest widget whose backdrop is kept as an image.
    static constexpr double largestBackdrop = 4096.0 * 4096.0;

    XYPlotConfig m_config;
    // Base names of the two signals, which values are matched against.
    QString m_xBase;
    QString m_yBase;
    QFont m_font;
    XYPoints m_points;
    std::optional<XYPoints> m_frozenPoints; // while frozen: the points shown
    std::optional<ViewRange> m_xView;       // zoomed X range, while frozen
    std::optional<ViewRange> m_yView;
    XYPointPainter m_pointPainter;
    // What the backdrop image was drawn for: everything but the points
    // depends on nothing else.
    struct BackdropKey
    {
        QSize size;
        qreal ratio = 0;
        QRgb background = 0;
        QRect plot;
        std::array<double, 4> ranges{};
        bool showGrid = false;
        QString title;
        QFont font;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const BackdropKey &other) const;
    };
    Kept<BackdropKey> m_backdrop;
    // The plot area of the last paint and what it was measured for: size,
    // the ranges the labels show, grid and whether there is a title.
    using PlotRectKey = std::tuple<QSize, double, double, double, bool, bool>;
    mutable PlotRectKey m_plotRectKey;
    mutable QRect m_plotRect;
    mutable bool m_plotRectValid = false;

    QPointer<QComboBox> m_xSignalEdit;
    QPointer<QComboBox> m_ySignalEdit;
    QPointer<QCheckBox> m_autoScaleXEdit;
    QPointer<QDoubleSpinBox> m_xMinEdit;
    QPointer<QDoubleSpinBox> m_xMaxEdit;
    QPointer<QCheckBox> m_autoScaleYEdit;
    QPointer<QDoubleSpinBox> m_yMinEdit;
    QPointer<QDoubleSpinBox> m_yMaxEdit;
    QPointer<QSpinBox> m_maxPointsEdit;
    QPointer<QCheckBox> m_drawLinesEdit;
    QPointer<QCheckBox> m_showGridEdit;
};
