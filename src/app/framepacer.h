#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Caps how often a top-level window repaints. A busy serial stream turns
// the event loop hundreds of times per second and each turn marks widgets
// dirty; without a cap every turn repaints the whole dashboard, and painting
// alone then starves the port. The pacer lets one repaint through per frame
// interval and holds the rest back until the frame is due, so changes made
// within one frame are drawn together. Nothing is dropped: a held-back
// repaint always follows, at most one interval later.
class FramePacer : public QObject
{
    Q_OBJECT

public:
    // Paces window, which must be a top-level widget; the pacer is its child.
    // Thirty frames a second scroll a plot smoothly and cost half of what
    // the display's sixty would: a dashboard at rest must stay quiet.
    explicit FramePacer(QWidget *window, int intervalMs = 33);

    int intervalMs() const { return m_interval; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void releaseFrame();

    QWidget *m_window;
    int m_interval;
    QElapsedTimer m_sinceFrame; // since the last repaint let through
    QTimer m_due;               // runs while a repaint is held back
};
