#pragma once

#include "plots/trendhistory.h"
#include "plots/trendplotconfig.h"
#include "widgets/dashboardwidget.h"
#include "widgets/plots/itimestampedconsumer.h"
#include "widgets/plots/trendaxislabels.h"
#include "widgets/plots/trendcurvepainter.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QStaticText>

#include <limits>

class QCheckBox;
class QDoubleSpinBox;
class QFontMetrics;
class QPainter;
class QSpinBox;
class QTimer;
class TrendScale;

// Draws any number of signals against time over a window that ends at "now".
// Live, now is the wall clock and each value is stamped on arrival; during
// playback the main window switches it to an external clock and feeds the
// recording time, rewinding the history on seeks.
class TrendPlotWidget : public DashboardWidget, public ITimeStampedConsumer
{
    Q_OBJECT
    Q_INTERFACES(ITimeStampedConsumer)

public:
    using Marker = TrendPlotConfig::Marker;
    using Sample = TrendHistory::Sample;

    explicit TrendPlotWidget(QWidget *parent = nullptr);
    ~TrendPlotWidget() override;

    void setValue(double value) override;
    QString typeName() const override;
    void setValueForSignal(const QString &name, double value) override;
    // Serves DashboardWidget and ITimeStampedConsumer alike.
    void setValueForSignalAt(const QString &name, double value, double tSec) override;
    bool supportsMultipleSignals() const override;
    bool usesSignals() const override;
    void loadConfig(const QJsonObject &config) override;
    QJsonObject saveConfig() const override;
    void buildConfigForm(QFormLayout *form, QWidget *parent) override;
    void applyConfigForm() override;

    // Operations of the main window: playback clock, seeking, resets.
    void setExternalClock(bool on);
    void setExternalTimeMs(qint64 ms);
    void rewindTo(qint64 ms);
    void suspendRepaint();
    void resumeRepaint();
    void clearData();
    void clearDataMarkers();
    // The pop-up editor of the label of the marker at index; nothing for an
    // index outside the list. The editor keeps to its marker: should the
    // list change while it is open, Enter labels that marker or, once it is
    // gone, nothing.
    void openLabelEditor(int index, const QPoint &globalPos);
    int timeWindowMs() const { return m_config.timeWindowMs; }

    // Read access for the hit test and for inspection.
    const TrendHistory &history() const { return m_history; }
    const TrendPlotConfig &config() const { return m_config; }
    bool externalClock() const { return m_externalClock; }
    const QList<QPair<QRect, QString>> &legendHits() const { return m_legendHits; }
    const QSet<QString> &hiddenChannels() const { return m_hiddenChannels; }
    // The plot area as the last paint drew it: right of an axis band that is
    // leftAxis wide, or wider where the value labels need it.
    QRect plotRect() const;
    qint64 nowMs() const;

    // Colour of the curve of the signal entry at index in the signal list.
    static QColor seriesColor(qsizetype index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool acceptsSignal(const QString &base) const;
    QRect plotRectWithAxis(int leftAxis) const;
    int axisWidth() const;
    void fitAxisTo(const QList<TrendAxisLabels::Label> &valueLabels, const QFontMetrics &metrics);
    void stored(qint64 stampMs);
    void prune();
    void prune(qint64 now);
    void addMarker(const QPoint &pos, const QPoint &globalPos, bool labelled);
    // pos: where the press was, to offer deleting the marker under it.
    void runMarkerMenu(const QPoint &pos, const QPoint &globalPos);
    // The time axis markers are placed and found on, as the last paint drew it.
    TrendScale markerScale() const;
    void numberMarkers();
    // Where the marker of that identity is in the list, -1 once it is gone.
    qsizetype markerIndex(quint64 id) const;
    void refresh();

    void drawBackdrop(QPainter &painter, const TrendScale &scale, const QColor &background,
                      const QRect &visible, const QList<TrendAxisLabels::Label> &valueLabels);
    void drawStaticParts(QPainter &painter, const TrendScale &scale,
                         const QColor &background) const;
    void drawGrid(QPainter &painter, const TrendScale &scale) const;
    void drawAxes(QPainter &painter, const TrendScale &scale,
                  const QList<TrendAxisLabels::Label> &valueLabels) const;
    void drawCurves(QPainter &painter, const TrendScale &scale, const QStringList &bases,
                    const QRect &visible);
    void drawHover(QPainter &painter, const TrendScale &scale, const QStringList &bases) const;
    void drawLegend(QPainter &painter, const TrendScale &scale, const QStringList &bases);
    const QStaticText &legendText(const QString &text);

    // Height of the band above the plot area; not configurable.
    static constexpr int topPad = 24;
    // Without a new sample for this long the refresh timer repaints, so the
    // window keeps scrolling once the data stops.
    static constexpr qint64 idleRefreshMs = 200;
    static constexpr int refreshIntervalMs = 100;
    // Stored samples trim the history at most this often (see stored()).
    static constexpr qint64 pruneBatchMs = 50;

    TrendPlotConfig m_config;
    QFont m_font;
    TrendHistory m_history;
    bool m_repaintSuspended = false;
    bool m_externalClock = false;
    qint64 m_externalNowMs = 0;

    QPointer<QSpinBox> m_windowEdit;
    QPointer<QCheckBox> m_autoscaleEdit;
    QPointer<QDoubleSpinBox> m_yMinEdit;
    QPointer<QDoubleSpinBox> m_yMaxEdit;
    QPointer<QCheckBox> m_showGridEdit;
    QPointer<QSpinBox> m_gridLinesEdit;
    QPointer<QCheckBox> m_stepStyleEdit;

    bool m_mouseInside = false;
    QPoint m_hoverPos;
    QSet<QString> m_hiddenChannels;
    quint64 m_lastMarkerId = 0;
    QList<QPair<QRect, QString>> m_legendHits;
    QHash<QString, QStaticText> m_legendTexts;
    QFont m_legendFont;
    // Width of the axis band the value labels of the last paint needed; the
    // band is never narrower than leftAxis.
    int m_labelAxisWidth = 0;
    TrendCurvePainter m_curvePainter;
    QList<TrendCurvePainter::Curve> m_curves;
    // What the backdrop image was drawn for: the background, border, grid,
    // axis lines and time labels depend on nothing else, so a plot whose
    // size and settings stay the same copies them instead of drawing them.
    struct BackdropKey
    {
        QSize size;
        QRect visible;
        qreal ratio = 0;
        QRgb background = 0;
        QRect plot;
        bool showGrid = false;
        int gridLines = 0;
        int windowMs = 0;
        QFont font;
        bool operator==(const BackdropKey &other) const;
    };
    BackdropKey m_backdropKey;
    QImage m_backdrop;
    // What the axes drawn over a copy of the backdrop were drawn for.
    struct AxesKey
    {
        double lo = 0;
        double hi = 0;
        int axisWidth = 0;
        bool valid = false;
        bool operator==(const AxesKey &other) const
        {
            return valid == other.valid && lo == other.lo && hi == other.hi
                   && axisWidth == other.axisWidth;
        }
    };
    AxesKey m_axesKey;
    QImage m_axes;
    // The value labels of the last paint and what they were placed for.
    struct ValueLabelsKey
    {
        QRect plot;
        double lo = 0;
        double hi = 0;
        int gridLines = 0;
        QFont font;
        bool operator==(const ValueLabelsKey &other) const;
    };
    ValueLabelsKey m_valueLabelsKey;
    QList<TrendAxisLabels::Label> m_valueLabels;

    QTimer *m_refreshTimer = nullptr;
    qint64 m_lastSampleMs = 0;
    qint64 m_prunedAtMs = std::numeric_limits<qint64>::min();
};
