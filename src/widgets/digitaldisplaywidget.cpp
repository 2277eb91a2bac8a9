#include "digitaldisplaywidget.h"

#include "layout/configvalues.h"
#include "signalcaption.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace ConfigValues;

namespace {
// Far beyond the precision of a double, and small enough that a layout file
// asking for millions of decimals cannot make the label allocate gigabytes.
constexpr int maxFormattedDecimals = 99;
constexpr qreal digitsPointSize = 28;
constexpr qreal smallestDigitsPointSize = 6;

QFont digitsFontFor(QFont font)
{
    font.setPointSizeF(digitsPointSize);
    return font;
}
} // namespace

DigitalDisplayWidget::DigitalDisplayWidget(QWidget *parent)
    : DashboardWidget(parent)
    , m_valueLabel(new QLabel(u"0"_s, this))
    , m_digitsFont(digitsFontFor(m_valueLabel->font()))
    , m_digitsMetrics(m_digitsFont)
{
    m_valueLabel->setFont(m_digitsFont);
    m_valueLabel->setAlignment(Qt::AlignCenter);
    // The digits fill the widget, whatever their text. Held at that size
    // (see resizeEvent) a label taking a new text does not ask for a new
    // layout, as it would once per value in a layout: that asks the canvas
    // to lay out and resize the widget's item once more.
    m_valueLabel->setFixedSize(size());
    m_valueLabel->installEventFilter(this);
    enableOpaquePainting();
}

void DigitalDisplayWidget::setValue(double value)
{
    // Values arrive at the device's line rate, many per event-loop turn;
    // the label takes only the last of them, once per turn, and only that
    // one is formatted.
    m_pendingValue = value;
    m_pendingDecimals = m_decimalPlaces;
    if (m_showQueued || m_waitingForDraw)
        return;
    if (m_labelDrawn || !m_valueLabel->isVisible())
        queueShow();
    else
        m_waitingForDraw = true;
}

void DigitalDisplayWidget::queueShow()
{
    m_showQueued = true;
    QMetaObject::invokeMethod(this, &DigitalDisplayWidget::showPendingValue, Qt::QueuedConnection);
}

bool DigitalDisplayWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_valueLabel && event->type() == QEvent::Paint) {
        m_labelDrawn = true;
        // The newest value follows on the next frame.
        if (m_waitingForDraw && !m_showQueued) {
            m_waitingForDraw = false;
            queueShow();
        }
    }
    return DashboardWidget::eventFilter(watched, event);
}

void DigitalDisplayWidget::showPendingValue()
{
    m_showQueued = false;
    m_waitingForDraw = false;
    const QString text = formatValue(m_pendingValue, m_pendingDecimals);
    if (text == m_valueLabel->text())
        return;
    m_valueLabel->setText(text);
    m_labelDrawn = !m_valueLabel->isVisible();
    fitDigits();
}

void DigitalDisplayWidget::fitDigits()
{
    const QString text = m_valueLabel->text();
    const int available = width() - 2;
    int needed = m_digitsMetrics.horizontalAdvance(text);
    if (needed <= available && m_valueLabel->font().pointSizeF() == digitsPointSize)
        return;
    QFont font = m_digitsFont;
    if (needed > available && available > 0) {
        qreal size = std::max(smallestDigitsPointSize, digitsPointSize * available / needed);
        font.setPointSizeF(size);
        // Hinted text does not shrink exactly in proportion; a few small
        // steps settle it.
        while ((needed = QFontMetrics(font).horizontalAdvance(text)) > available
               && size > smallestDigitsPointSize) {
            size = std::max(smallestDigitsPointSize, size * 0.95);
            font.setPointSizeF(size);
        }
    }
    if (font != m_valueLabel->font())
        m_valueLabel->setFont(font);
}

QString DigitalDisplayWidget::formatValue(double value, int decimalPlaces)
{
    return QString::number(value, 'f', std::min(decimalPlaces, maxFormattedDecimals));
}

QString DigitalDisplayWidget::typeName() const
{
    return u"DigitalDisplay"_s;
}

QString DigitalDisplayWidget::signalName() const
{
    return m_signalName;
}

void DigitalDisplayWidget::setSignalName(const QString &name)
{
    m_signalName = name;
}

void DigitalDisplayWidget::loadConfig(const QJsonObject &config)
{
    readString(config, "signal"_L1, m_signalName);
    // The exception: decimalPlaces present but not a whole number reads as
    // no decimals instead of keeping the current count.
    if (config.contains("decimalPlaces"_L1)) {
        m_decimalPlaces = 0;
        readInt(config, "decimalPlaces"_L1, m_decimalPlaces);
    }
}

QJsonObject DigitalDisplayWidget::saveConfig() const
{
    return QJsonObject{{u"signal"_s, m_signalName}, {u"decimalPlaces"_s, m_decimalPlaces}};
}

void DigitalDisplayWidget::buildConfigForm(QFormLayout *form, QWidget *parent)
{
    m_decimalsEdit = new QDoubleSpinBox(parent);
    m_decimalsEdit->setRange(0, 8);
    m_decimalsEdit->setDecimals(0);
    m_decimalsEdit->setValue(m_decimalPlaces);
    form->addRow(u"Decimal Places:"_s, m_decimalsEdit);
}

void DigitalDisplayWidget::applyConfigForm()
{
    // The digits keep their text until the next value arrives.
    if (m_decimalsEdit)
        m_decimalPlaces = qRound(m_decimalsEdit->value());
}

void DigitalDisplayWidget::resizeEvent(QResizeEvent *event)
{
    DashboardWidget::resizeEvent(event);
    m_valueLabel->setFixedSize(size());
    fitDigits();
}

void DigitalDisplayWidget::paintEvent(QPaintEvent *)
{
    const QStringList entries = signalNames();
    if (paintsOpaque()) {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), backdrop(painter.device()->devicePixelRatio(), entries));
        return;
    }
    if (entries.isEmpty())
        return;
    QPainter painter(this);
    drawCaption(painter, entries.first());
}

const QImage &DigitalDisplayWidget::backdrop(qreal ratio, const QStringList &entries)
{
    BackdropKey key{size(),
                    ratio,
                    palette().color(QPalette::Window).rgba(),
                    entries.isEmpty() ? QString() : entries.first(),
                    font(),
                    layoutDirection()};
    return keptBackdrop(m_backdrop, std::move(key), ratio, [&](QPainter &painter) {
        if (!entries.isEmpty())
            drawCaption(painter, entries.first());
    });
}

void DigitalDisplayWidget::drawCaption(QPainter &painter, const QString &entry) const
{
    const SignalCaption caption = SignalCaption::fromEntry(entry);
    QFont captionFont = painter.font();
    captionFont.setPointSize(10);
    painter.setFont(captionFont);
    painter.setPen(Qt::black);
    // Both lines sit below the digits; on low widgets they are clipped. A
    // line wider than the widget is elided rather than cut at both ends.
    const QFontMetrics metrics = painter.fontMetrics();
    painter.drawText(QRect(0, 25, width(), height() + 25), Qt::AlignCenter,
                     metrics.elidedText(caption.label, Qt::ElideRight, width()));
    painter.drawText(QRect(0, 35, width(), height() + 35), Qt::AlignCenter,
                     metrics.elidedText(caption.name, Qt::ElideRight, width()));
}
