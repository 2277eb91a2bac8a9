#include "dashboardwidget.h"

#include "layout/configvalues.h"

#include <QEvent>
#include <QJsonArray>
#include <QPainter>
#include <QPalette>

#include <cmath>

using namespace Qt::StringLiterals;

DashboardWidget::DashboardWidget(QWidget *parent)
    : QWidget(parent)
{}

DashboardWidget::~DashboardWidget() = default;

void DashboardWidget::requestRepaint()
{
    if (m_repaintRequested)
        return;
    m_repaintRequested = true;
    update();
}

bool DashboardWidget::event(QEvent *event)
{
    // Shown or not, painted or not, the next request asks again.
    if (event->type() == QEvent::Paint || event->type() == QEvent::Show
        || event->type() == QEvent::Hide)
        m_repaintRequested = false;
    // Dispatched after the flag is cleared, so a request made inside paintEvent() still schedules
    // another paint.
    return QWidget::event(event);
}

void DashboardWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        updateOpaquePainting();
    QWidget::changeEvent(event);
}

void DashboardWidget::setKeepsDrawing(bool on)
{
    m_keepsDrawing = on;
    updateOpaquePainting();
    // Called directly because the drawing method changed, even if a request is already pending.
    update();
}

void DashboardWidget::enableOpaquePainting()
{
    m_opaquePainting = true;
    updateOpaquePainting();
}

void DashboardWidget::updateOpaquePainting()
{
    // Widgets that did not ask manage the attribute themselves, if at all.
    if (!m_opaquePainting)
        return;
    // A translucent background lets what lies below show through, and a
    // patterned one is laid down by the toolkit's own rules: either way the
    // toolkit fills it first, and the widget draws over it.
    const QPalette &colours = palette();
    bool opaque = m_keepsDrawing;
    // All three groups count, since activating or disabling the widget switches groups without a
    // palette change. An alpha of 254 in the disabled group alone keeps the toolkit's fill on.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QBrush &window = colours.brush(group, QPalette::Window);
        opaque = opaque && window.style() == Qt::SolidPattern && window.color().alpha() == 255;
    }
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void DashboardWidget::resetOpaqueImage(QImage &image, qreal ratio) const
{
    // Reused while the size stays: a fresh image of this size is a fresh
    // mapping of memory, whose every page faults in on first use.
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (image.size() != pixels || image.format() != QImage::Format_RGB32)
        image = QImage(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // Dots per inch become dots per metre, 96 giving 3780, so fonts sized in points come out as
    // large as on the widget.
    image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    image.fill(palette().color(QPalette::Window));
}

void DashboardWidget::startAsWidget(QPainter &painter) const
{
    painter.setPen(QPen(palette().brush(foregroundRole()), 1));
    painter.setFont(font());
    painter.setLayoutDirection(layoutDirection());
}

QSize DashboardWidget::minimumItemSize() const
{
    // Each dimension is raised separately: a hint of 50 x 100 gives 80 x 100, and an invalid hint
    // gives 80 x 60.
    return minimumSizeHint().expandedTo(QSize(80, 60));
}

void DashboardWidget::setValueForSignal(const QString &, double value)
{
    setValue(value);
}

void DashboardWidget::setValueForSignalAt(const QString &name, double value, double)
{
    setValueForSignal(name, value);
}

bool DashboardWidget::supportsMultipleSignals() const
{
    return false;
}

bool DashboardWidget::usesSignals() const
{
    return true;
}

QString DashboardWidget::signalName() const
{
    return m_signalNames.isEmpty() ? QString() : m_signalNames.first();
}

QStringList DashboardWidget::signalNames() const
{
    return m_signalNames;
}

void DashboardWidget::setSignalName(const QString &name)
{
    setSignalNames(QStringList{name});
}

void DashboardWidget::setSignalNames(const QStringList &names)
{
    m_signalNames = names;
    updateBaseNames();
}

void DashboardWidget::updateBaseNames()
{
    // Read through the virtual getter, so a subclass that supplies its own names gets base names
    // for those. Entries and base names share their indexes, duplicates included.
    const QStringList names = signalNames();
    m_baseNames.clear();
    m_baseNames.reserve(names.size());
    for (const QString &entry : names)
        m_baseNames.append(baseName(entry));
    emit signalNamesChanged();
}

void DashboardWidget::loadConfig(const QJsonObject &config)
{
    QStringList names;
    if (ConfigValues::readStringList(config, "signals"_L1, names))
        setSignalNames(names);
}

QJsonObject DashboardWidget::saveConfig() const
{
    return QJsonObject{{u"signals"_s, QJsonArray::fromStringList(m_signalNames)}};
}

void DashboardWidget::buildConfigForm(QFormLayout *, QWidget *) {}

void DashboardWidget::applyConfigForm() {}

QString DashboardWidget::signalEntry(const QString &name, const QString &label)
{
    return u"%1 : %2"_s.arg(name, label);
}

QString DashboardWidget::baseName(const QString &entry)
{
    // Only the first colon splits: "speed : a:b" gives "speed", and an entry starting with a colon
    // gives an empty name.
    const qsizetype colon = entry.indexOf(u':');
    return (colon < 0 ? entry : entry.left(colon)).trimmed();
}
