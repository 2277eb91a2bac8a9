/*
 * Carries the canvas and the main window's state to a layout file and back by way of plain
 * records. recordOf reads an item into a record and itemFromRecord builds an item from one; the
 * JSON functions and the file functions share this pair, so a single item and a whole layout carry
 * the same fields. Saving renumbers the stacking order, collects the records, asks for a path and
 * then writes. Loading reads the file before it touches the scene, then replaces the items and
 * restores the window.
 */
#include "layoutcontroller.h"

#include "dashboarditem.h"
#include "designscene.h"
#include "layout/layoutfile.h"
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString fileFilter = u"Layouts (*.json)"_s;

QString layoutsFolder(const QString &projectDir)
{
    return projectDir + u"/layouts"_s;
}

LayoutItemRecord recordOf(const DashboardItem *item)
{
    const DashboardWidget *widget = item->dashboardWidget();
    LayoutItemRecord record;
    record.type = widget->typeName();
    record.signalEntries = widget->signalNames();
    record.x = item->pos().x();
    record.y = item->pos().y();
    record.width = item->boundingRect().width();
    record.height = item->boundingRect().height();
    record.config = widget->saveConfig();
    record.z = item->zValue();
    return record;
}

DashboardItem *itemFromRecord(const LayoutItemRecord &record)
{
    DashboardWidget *widget = DashboardWidgetFactory::instance().create(record.type);
    // An unknown type stops here, before any item exists, so callers must check for null.
    if (!widget)
        return nullptr;
    widget->setSignalNames(record.signalEntries);
    widget->loadConfig(record.config);
    auto *item = new DashboardItem(widget);
    // Stored positions are taken as they are, even off the grid.
    item->setPos(record.x, record.y);
    item->setSize(QSizeF(record.width, record.height));
    item->setZValue(record.z);
    return item;
}
} // namespace

QJsonObject LayoutController::itemToJson(const DashboardItem *item)
{
    return LayoutFile::itemToJson(recordOf(item));
}

DashboardItem *LayoutController::itemFromJson(const QJsonObject &object)
{
    return itemFromRecord(LayoutFile::itemFromJson(object));
}

void LayoutController::normalizeZOrder(DesignScene *scene)
{
    QList<DashboardItem *> items = scene->dashboardItems(Qt::AscendingOrder);
    // The stable sort keeps the scene's order among equal z-values: items A, B and C at 4, 4 and 9
    // become 0, 1 and 2, with A still below B.
    std::stable_sort(
        items.begin(), items.end(),
        [](const DashboardItem *a, const DashboardItem *b) { return a->zValue() < b->zValue(); });
    for (qsizetype i = 0; i < items.size(); ++i) {
        items.at(i)->setZValue(qreal(i));
        items.at(i)->restackHandle();
    }
}

void LayoutController::saveLayout(QMainWindow *window, DesignScene *scene,
                                  const QString &projectDir)
{
    normalizeZOrder(scene);
    LayoutDocument document;
    const QList<DashboardItem *> items = scene->dashboardItems(Qt::DescendingOrder);
    for (const DashboardItem *item : items)
        document.items.append(recordOf(item));

    const QString folder = layoutsFolder(projectDir);
    // Creates missing parent folders too and does nothing when the folder exists, so the dialog
    // has a place to start in.
    QDir().mkpath(folder);
    const QString path = QFileDialog::getSaveFileName(window, u"Save Layout"_s,
                                                      folder + u"/layout.json"_s, fileFilter);
    if (path.isEmpty())
        return;

    document.windowGeometry = window->saveGeometry();
    document.windowState = window->saveState(0);
    document.isMaximized = window->isMaximized();
    document.isFullScreen = window->isFullScreen();
    if (!LayoutFile::write(path, document))
        QMessageBox::warning(window, u"Error"_s, u"Could not save layout."_s);
}

void LayoutController::loadLayout(QMainWindow *window, DesignScene *scene,
                                  const QString &projectDir)
{
    const QString path = QFileDialog::getOpenFileName(window, u"Load Layout"_s,
                                                      layoutsFolder(projectDir), fileFilter);
    if (path.isEmpty())
        return;
    loadLayoutFile(window, scene, path);
}

bool LayoutController::loadLayoutFile(QMainWindow *window, DesignScene *scene, const QString &path)
{
    LayoutDocument document;
    // Both failures return before an item is deleted, so a bad file leaves the canvas and the
    // window as they were.
    switch (LayoutFile::read(path, &document)) {
    case LayoutFile::ReadStatus::CannotOpen:
        QMessageBox::warning(window, u"Error"_s, u"Could not load layout."_s);
        return false;
    case LayoutFile::ReadStatus::InvalidFormat:
        QMessageBox::warning(window, u"Error"_s, u"Invalid layout format."_s);
        return false;
    case LayoutFile::ReadStatus::Ok:
        break;
    }

    // The pointers are gathered first because deleting a graphics item also takes it out of its
    // scene.
    const QList<DashboardItem *> old = scene->dashboardItems();
    for (DashboardItem *item : old)
        delete item;
    for (const LayoutItemRecord &record : std::as_const(document.items)) {
        DashboardItem *item = itemFromRecord(record);
        // A record of an unknown type is skipped and the rest of the layout still loads.
        if (!item)
            continue;
        scene->addItem(item);
        item->setDesignMode(scene->designMode());
        item->restackHandle();
    }

    if (!document.windowGeometry.isEmpty())
        window->restoreGeometry(document.windowGeometry);
    // The version number 0 must equal the one given to saveState, or Qt refuses the state.
    if (!document.windowState.isEmpty())
        window->restoreState(document.windowState, 0);
    // Comes after the geometry, which would otherwise override the mode; full screen wins when
    // both flags are set.
    if (document.isFullScreen)
        window->showFullScreen();
    else if (document.isMaximized)
        window->showMaximized();
    scene->update();
    return true;
}
