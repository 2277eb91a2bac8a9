/*
 * Renders a canvas view to a PNG or SVG file and finds unused names for such files. setUpView()
 * has to come first, since grab() and write() take the view as it stands, at its viewport's size.
 * PNG goes through grab(), while SVG replays the drawing through a painter.
 */
#include "dashboardpicture.h"

#include "canvas/designscene.h"

#include <QFileInfo>
#include <QGraphicsView>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

using namespace Qt::StringLiterals;

void DashboardPicture::setUpView(QGraphicsView *view, DesignScene *scene)
{
    view->setScene(scene);
    view->setRenderHint(QPainter::Antialiasing);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scene->prepareView(view);
}

QImage DashboardPicture::grab(QGraphicsView *view)
{
    return view->viewport()->grab().toImage();
}

DashboardPicture::Format DashboardPicture::formatOf(const QString &path)
{
    // Only the part after the last dot counts, in either case: "a.png.SVG" gives Svg, and a name
    // without a suffix gives Png.
    return QFileInfo(path).suffix().compare(u"svg"_s, Qt::CaseInsensitive) == 0 ? Format::Svg
                                                                                : Format::Png;
}

bool DashboardPicture::write(QGraphicsView *view, const QString &path, Format format)
{
    // Through a temporary file: a failed write leaves no half picture and
    // no earlier file of that name damaged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QSize size = view->viewport()->size();
    if (format == Format::Png) {
        if (!grab(view).save(&file, "PNG"))
            return false;
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        // One unit a pixel at the 96 dots an inch that SVG viewers take.
        svg.setResolution(96);
        svg.setTitle(u"Polaxis dashboard"_s);
        QPainter painter;
        if (!painter.begin(&svg))
            return false;
        // Source and target rectangles have the same size, so the drawing is not scaled.
        view->render(&painter, QRectF(QPointF(0, 0), size), QRect(QPoint(0, 0), size));
        // The drawing must be complete in the file before commit() below.
        painter.end();
    }
    // Only commit() puts the file under its final name; the early returns above leave the
    // temporary file to be discarded.
    return file.commit();
}

QString DashboardPicture::freePath(const QString &folder, const QDateTime &when, Format format)
{
    const QString stem = folder + u"/dashboard_"_s + when.toString(u"yyyyMMdd_HHmmss"_s);
    const QString suffix = format == Format::Svg ? u".svg"_s : u".png"_s;
    QString path = stem + suffix;
    // Counting starts at 2 because the plain name is the first. The file is not created here, so a
    // second call before writing can return the same path.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + u'_' + QString::number(n) + suffix;
    return path;
}
