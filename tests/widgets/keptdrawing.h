#pragma once

// Widgets that keep parts of their drawing between paints must look exactly
// as when they draw everything afresh. A kept widget is taken through a
// series of changes, rendered after each; a fresh widget brought through the
// same changes and drawn the plain way (setKeepsDrawing(false)) must render
// the same pixels every time.

#include <QImage>
#include <QPalette>
#include <QTest>

#include <functional>
#include <vector>

template<typename W>
class KeptDrawing
{
public:
    using Change = std::function<void(W &)>;

    W &kept() { return m_kept; }

    // Applies change (if any) to the kept widget and compares its rendering
    // with a plain one's. opaque: whether the kept widget is expected to
    // paint every pixel itself, as it does while its palette is opaque.
    void check(const char *step, const Change &change = {}, bool opaque = true)
    {
        if (change) {
            m_changes.push_back(change);
            change(m_kept);
        }
        W plain;
        plain.setKeepsDrawing(false);
        for (const Change &c : m_changes)
            c(plain);
        QVERIFY2(m_kept.testAttribute(Qt::WA_OpaquePaintEvent) == opaque, step);
        QVERIFY2(!plain.testAttribute(Qt::WA_OpaquePaintEvent), step);
        QVERIFY2(render(m_kept) == render(plain), step);
    }

    static QImage render(W &widget)
    {
        return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // A change to the palette's window colour.
    static Change windowColour(const QColor &colour)
    {
        return [colour](W &widget) {
            QPalette palette = widget.palette();
            palette.setColor(QPalette::Window, colour);
            widget.setPalette(palette);
        };
    }

private:
    W m_kept;
    std::vector<Change> m_changes;
};
