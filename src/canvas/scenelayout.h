#pragma once

#include "layout/layoutfile.h"

#include <QJsonObject>

class DashboardItem;
class DesignScene;

// Turns the canvas into layout records and back. No dialogs: the window's
// layout controller asks for the file and reports failures.
namespace SceneLayout {

QJsonObject itemToJson(const DashboardItem *item);
// A new item hosting a widget of the object's type, not yet in a scene;
// nullptr when the type is missing or unknown.
DashboardItem *itemFromJson(const QJsonObject &object);
// Brings an item of the object's type to the object's signals,
// configuration, size and position, and its z-value when the object has
// one. The widget is reconfigured only where it differs, so that it keeps
// what it shows.
void updateItem(DashboardItem *item, const QJsonObject &object);

// Renumbers the items' z-values 0, 1, 2, ... from bottom to top; equal
// values keep their stacking order.
void normalizeZOrder(DesignScene *scene);

// The top-level dashboard items, topmost first, after normalizeZOrder.
QList<LayoutItemRecord> capture(DesignScene *scene);
// The top-level dashboard items, topmost first, as they stand.
QList<LayoutItemRecord> records(const DesignScene *scene);
// Replaces every top-level dashboard item with the records' items; records of
// unknown types are skipped. New items take the scene's design mode.
void apply(DesignScene *scene, const QList<LayoutItemRecord> &records);

} // namespace SceneLayout
