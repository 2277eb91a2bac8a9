#pragma once

// Small helpers for checking offscreen renderings of dashboard widgets.

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

namespace PixelProbe {

using Predicate = std::function<bool(QRgb)>;

// Text metrics must not depend on the machine running the tests.
inline void useFixedFont()
{
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
}

inline QImage render(QWidget &widget, const QSize &size)
{
    widget.resize(size);
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline bool isDark(QRgb c)
{
    return qGray(c) < 110;
}

inline Predicate isColour(const QColor &colour, int tolerance = 12)
{
    return [colour, tolerance](QRgb c) {
        return qAbs(qRed(c) - colour.red()) <= tolerance
               && qAbs(qGreen(c) - colour.green()) <= tolerance
               && qAbs(qBlue(c) - colour.blue()) <= tolerance;
    };
}

// Pixels of area (the whole image when empty) that satisfy the predicate.
inline int count(const QImage &image, const Predicate &match, QRect area = QRect())
{
    area = area.isNull() ? image.rect() : area.intersected(image.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += match(image.pixel(x, y)) ? 1 : 0;
    }
    return n;
}

// The smallest rectangle holding every matching pixel of area.
inline QRect bounds(const QImage &image, const Predicate &match, QRect area = QRect())
{
    area = area.isNull() ? image.rect() : area.intersected(image.rect());
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (match(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace PixelProbe
