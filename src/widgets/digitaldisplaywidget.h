#pragma once

#include "dashboardwidget.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPointer>

#include <tuple>

class QDoubleSpinBox;
class QLabel;

// One signal's newest value in big digits, always with the configured
// decimal places so the text does not jump as the value changes; label and
// name sit below it.
class DigitalDisplayWidget : public DashboardWidget
{
    Q_OBJECT

public:
    explicit DigitalDisplayWidget(QWidget *parent = nullptr);

    void setValue(double value) override;
    QString typeName() const override;

    QString signalName() const override;
    void setSignalName(const QString &name) override;

    void loadConfig(const QJsonObject &config) override;
    QJsonObject saveConfig() const override;

    void buildConfigForm(QFormLayout *form, QWidget *parent) override;
    void applyConfigForm() override;

    int decimalPlaces() const { return m_decimalPlaces; }
    // The text shown for value with the given number of decimal places.
    static QString formatValue(double value, int decimalPlaces);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Shrinks the digits below their 28 points only while the text would not
    // fit the width, so that no digit of a long value is cut off.
    void fitDigits();
    void showPendingValue();
    void queueShow();
    void drawCaption(QPainter &painter, const QString &entry) const;
    const QImage &backdrop(qreal ratio, const QStringList &entries);

    QLabel *m_valueLabel;
    QFont m_digitsFont; // the digits at their full size
    QFontMetrics m_digitsMetrics;
    // The latest value and its decimals, shown on the next event-loop turn.
    double m_pendingValue = 0;
    int m_pendingDecimals = 0;
    bool m_showQueued = false;
    // A shown label takes a new text only once it has drawn the one before:
    // a device sends far more values than a display has frames, and each
    // new text lays the widget out again.
    bool m_labelDrawn = true;
    bool m_waitingForDraw = false;
    // Kept and saved with the layout; display and routing use the signal list.
    QString m_signalName;
    int m_decimalPlaces = 1;
    QPointer<QDoubleSpinBox> m_decimalsEdit;
    // While painting opaque: the background and the caption in one image,
    // so that a paint for new digits lays down one copy instead of filling
    // the background and eliding and shaping both caption lines again.
    // Keyed on everything it shows: size, device pixel ratio, background
    // colour, caption entry, font and direction.
    using BackdropKey = std::tuple<QSize, qreal, QRgb, QString, QFont, Qt::LayoutDirection>;
    Kept<BackdropKey> m_backdrop;
};
