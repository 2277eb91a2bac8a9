/*
 * Converts dashboard items to layout records and back, for single JSON objects as well as for the
 * whole canvas. Reading goes through recordOf() and building through itemFromRecord(), so both
 * uses treat an item's fields alike. A newly built item is in no scene; apply() adds it, gives it
 * the scene's design mode and stacks its grip once all the others are in place. updateItem()
 * changes an existing item instead of building one.
 */
#include "scenelayout.h"

#include "dashboarditem.h"
#include "designscene.h"
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetfactory.h"

#include <algorithm>

namespace {

LayoutItemRecord recordOf(const DashboardItem *item)
{
    const DashboardWidget *widget = item->dashboardWidget();
    LayoutItemRecord record;
    record.type = widget->typeName();
    record.signalEntries = widget->signalNames();
    record.x = item->pos().x();
    record.y = item->pos().y();
    record.width = item->itemSize().width();
    record.height = item->itemSize().height();
    record.config = widget->saveConfig();
    record.z = item->zValue();
    return record;
}

DashboardItem *itemFromRecord(const LayoutItemRecord &record)
{
    DashboardWidget *widget = DashboardWidgetFactory::instance().create(record.type);
    if (!widget)
        return nullptr;
    widget->setSignalNames(record.signalEntries);
    widget->loadConfig(record.config);
    auto *item = new DashboardItem(widget);
    // Stored positions are taken as they are, even off the grid.
    item->setPos(record.x, record.y);
    // Comes after loadConfig() because setSize() raises the size to a minimum that may depend on
    // the configuration. It also rounds up: a stored width of 93 becomes 100 if the minimum is no
    // larger.
    item->setSize(QSizeF(record.width, record.height));
    item->setZValue(record.z);
    return item;
}

} // namespace

namespace SceneLayout {

QJsonObject itemToJson(const DashboardItem *item)
{
    return LayoutFile::itemToJson(recordOf(item));
}

DashboardItem *itemFromJson(const QJsonObject &object)
{
    return itemFromRecord(LayoutFile::itemFromJson(object));
}

void updateItem(DashboardItem *item, const QJsonObject &object)
{
    const LayoutItemRecord wanted = LayoutFile::itemFromJson(object);
    DashboardWidget *widget = item->dashboardWidget();
    if (widget->signalNames() != wanted.signalEntries)
        widget->setSignalNames(wanted.signalEntries);
    if (widget->saveConfig() != wanted.config)
        widget->loadConfig(wanted.config);
    // After the configuration, on which the widget's minimum size may depend.
    item->setSize(QSizeF(wanted.width, wanted.height));
    item->setPos(wanted.x, wanted.y);
    // The record's z is a plain number that cannot show whether it was stored, so the object
    // itself is asked.
    if (object.contains(u"z"))
        item->setZValue(wanted.z);
}

void normalizeZOrder(DesignScene *scene)
{
    QList<DashboardItem *> items = scene->dashboardItems(Qt::AscendingOrder);
    std::stable_sort(
        items.begin(), items.end(),
        [](const DashboardItem *a, const DashboardItem *b) { return a->zValue() < b->zValue(); });
    // The highest z-value once the loop is done, known beforehand so that no grip needs a walk
    // through the scene. Items at 5, 5 and 9 become 0, 1 and 2, with top 2; an empty canvas gives
    // 0.
    const qreal top = qMax<qreal>(0, qreal(items.size() - 1));
    for (qsizetype i = 0; i < items.size(); ++i) {
        items.at(i)->setZValue(qreal(i));
        items.at(i)->restackHandle(top);
    }
}

QList<LayoutItemRecord> capture(DesignScene *scene)
{
    normalizeZOrder(scene);
    return records(scene);
}

QList<LayoutItemRecord> records(const DesignScene *scene)
{
    QList<LayoutItemRecord> result;
    const QList<DashboardItem *> items = scene->dashboardItems(Qt::DescendingOrder);
    for (const DashboardItem *item : items)
        result.append(recordOf(item));
    return result;
}

void apply(DesignScene *scene, const QList<LayoutItemRecord> &records)
{
    // Only parentless items are listed, so deleting one cannot destroy another entry of the list.
    const QList<DashboardItem *> old = scene->dashboardItems();
    for (DashboardItem *item : old)
        delete item;
    QList<DashboardItem *> added;
    for (const LayoutItemRecord &record : records) {
        DashboardItem *item = itemFromRecord(record);
        if (!item)
            continue;
        scene->addItem(item);
        item->setDesignMode(scene->designMode());
        added.append(item);
    }
    // Taken after the last addItem(), since a later item could lie higher.
    const qreal top = DashboardItem::topZValue(scene);
    for (DashboardItem *item : std::as_const(added))
        item->restackHandle(top);
    scene->update();
}

} // namespace SceneLayout
