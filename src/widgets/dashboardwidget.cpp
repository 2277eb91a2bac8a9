#include "dashboardwidget.h"

#include <QEvent>
#include <QJsonArray>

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
    return QWidget::event(event);
}

QSize DashboardWidget::minimumItemSize() const
{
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
    const QStringList names = signalNames();
    m_baseNames.clear();
    m_baseNames.reserve(names.size());
    for (const QString &entry : names)
        m_baseNames.append(baseName(entry));
    emit signalNamesChanged();
}

void DashboardWidget::loadConfig(const QJsonObject &config)
{
    const auto it = config.constFind(u"signals");
    if (it == config.constEnd() || !it->isArray())
        return;
    QStringList names;
    const QJsonArray array = it->toArray();
    for (const QJsonValue &value : array) {
        if (value.isString())
            names.append(value.toString());
    }
    setSignalNames(names);
}

QJsonObject DashboardWidget::saveConfig() const
{
    return QJsonObject{{u"signals"_s, QJsonArray::fromStringList(m_signalNames)}};
}

void DashboardWidget::buildConfigForm(QFormLayout *, QWidget *) {}

void DashboardWidget::applyConfigForm() {}

QString DashboardWidget::baseName(const QString &entry)
{
    const qsizetype colon = entry.indexOf(u':');
    return (colon < 0 ? entry : entry.left(colon)).trimmed();
}
