#pragma once

#include <QJsonObject>
#include <QString>

class DashboardItem;
class DesignScene;
class QMainWindow;

// Saves the dashboard and the main window's state to a layout file and
// loads it back, with the window's file dialogs and messages. The window's
// Save Layout and Load Layout slots call saveLayout and loadLayout.
class LayoutController
{
public:
    LayoutController() = delete;

    static QJsonObject itemToJson(const DashboardItem *item);
    // A new item hosting a widget of the object's type, not yet in a scene;
    // nullptr when the type is missing or unknown.
    static DashboardItem *itemFromJson(const QJsonObject &object);

    // Renumbers the items' z-values 0, 1, 2, ... from bottom to top; equal
    // values keep their stacking order.
    static void normalizeZOrder(DesignScene *scene);

    // Asks for a file in projectDir/layouts and writes the layout; a failed
    // write leaves any existing file as it was and says so.
    static void saveLayout(QMainWindow *window, DesignScene *scene, const QString &projectDir);
    // Asks for a file in projectDir/layouts and replaces the dashboard and
    // the window state with its contents. New items take the scene's design
    // mode, which the window keeps in step with its own.
    static void loadLayout(QMainWindow *window, DesignScene *scene, const QString &projectDir);
    // Loads the named file as loadLayout does after its dialog; false (after
    // the warning) when the file cannot be read or is not a layout.
    static bool loadLayoutFile(QMainWindow *window, DesignScene *scene, const QString &path);
};
