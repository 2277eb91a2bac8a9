#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

class DesignScene;
class QGraphicsView;

// Pictures of the dashboard for reports: what a view of the canvas shows,
// as a PNG image or as an SVG drawing. The window's "Save Picture" and
// polaxis-cli snapshot both draw through here, so that a picture taken
// without a display equals the window's for the same view size.
class DashboardPicture
{
public:
    enum class Format { Png, Svg };

    // Sets a view of the canvas up as the window shows it: antialiased, no
    // scroll bars, the scene's top left corner at the view's.
    static void setUpView(QGraphicsView *view, DesignScene *scene);

    // The view's viewport, as it is shown.
    static QImage grab(QGraphicsView *view);
    // Writes what the view shows to path in the format; false when the file
    // cannot be written.
    static bool write(QGraphicsView *view, const QString &path, Format format);
    // The format a file name asks for by its suffix (".svg", else PNG).
    static Format formatOf(const QString &path);

    // A path in folder that names no file yet: "dashboard_20250317_142530.png",
    // then "_2", "_3" ... for more than one in a second.
    static QString freePath(const QString &folder, const QDateTime &when, Format format);
};
