#pragma once

#include "plots/trendhistory.h"
#include "plots/trendplotconfig.h"
#include "widgets/dashboardwidget.h"
#include "widgets/plots/itimestampedconsumer.h"
#include "widgets/plots/trendaxislabels.h"
#include "widgets/plots/trendbackdrop.h"
#include "widgets/plots/trendconfigform.h"
#include "widgets/plots/trendcurvepainter.h"
#include "widgets/plots/trendmarkerediting.h"
#include "widgets/plots/trendoverlay.h"
#include "widgets/plots/trendviewtools.h"

#include <QFont>
#include <QList>
#include <QPair>
#include <QRect>
#include <QSet>

#include <limits>
#include <utility>

class QFontMetrics;
class QPainter;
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

    // Held, the view stops where it is (Freeze, Pause, a seek) and the view
    // tools work on it (see TrendViewTools); values keep being stored, and
    // while held the plot keeps the last heldGatheringMs of each signal, at
    // most heldSamples, so that the view can reach back and releasing it
    // shows the live window with nothing missing. Held again, the view
    // stops at the new now.
    void setHeld(bool on);
    bool isHeld() const { return m_viewTools.held(); }
    // Escape: the cursors go, or without cursors the zoom; false when
    // there was neither.
    bool escapeView();
    const TrendViewTools &viewTools() const { return m_viewTools; }
    // The time the view ends at: now, unless held.
    qint64 viewEndMs() const { return m_viewTools.viewEndMs(nowMs()); }
    static constexpr qint64 heldGatheringMs = 10 * 60 * 1000;
    // Five minutes of a signal sent a thousand times a second: some 20 MB.
    static constexpr qsizetype heldSamples = 300'000;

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
    static QColor seriesColor(qsizetype index) { return TrendOverlay::seriesColor(index); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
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
    // The time axis markers are placed and found on, as the last paint drew it.
    TrendScale markerScale() const;
    // The value range the settings give for the window of view (autoscale
    // over what it shows), before any zoom.
    std::pair<double, double> configuredRange(const TrendScale &view) const;
    // The curves the cursors read: every shown signal, by its label.
    QList<TrendViewTools::Curve> cursorCurves(const QStringList &bases) const;
    // The window pruning keeps: the configured one, heldGatheringMs while held.
    qint64 keptWindowMs() const;
    void refresh();

    void drawCurves(QPainter &painter, const TrendScale &scale, const QStringList &bases,
                    const QRect &visible);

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

    TrendConfigForm m_form;

    bool m_mouseInside = false;
    QPoint m_hoverPos;
    QSet<QString> m_hiddenChannels;
    QList<QPair<QRect, QString>> m_legendHits;
    TrendOverlay m_overlay;
    // Width of the axis band the value labels of the last paint needed; the
    // band is never narrower than leftAxis.
    int m_labelAxisWidth = 0;
    TrendCurvePainter m_curvePainter;
    QList<TrendCurvePainter::Curve> m_curves;
    TrendBackdrop m_backdrop;
    TrendMarkerEditing m_markerEditing{this, m_config.markers};
    TrendViewTools m_viewTools;

    QTimer *m_refreshTimer = nullptr;
    qint64 m_lastSampleMs = 0;
    qint64 m_prunedAtMs = std::numeric_limits<qint64>::min();
};
