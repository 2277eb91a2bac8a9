#include "framepacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

FramePacer::FramePacer(QWidget *window, int intervalMs)
    : QObject(window)
    , m_window(window)
    , m_interval(intervalMs)
{
    m_due.setSingleShot(true);
    m_due.setTimerType(Qt::PreciseTimer);
    connect(&m_due, &QTimer::timeout, this, &FramePacer::releaseFrame);
    window->installEventFilter(this);
}

bool FramePacer::eventFilter(QObject *watched, QEvent *event)
{
    // The window's backing store asks for a repaint with one UpdateRequest
    // and asks again only after that repaint, so holding the request back
    // holds back every pending change of the window until it is re-sent.
    if (watched != m_window || event->type() != QEvent::UpdateRequest)
        return false;
    if (m_sinceFrame.isValid() && m_sinceFrame.elapsed() < m_interval) {
        if (!m_due.isActive())
            m_due.start(int(m_interval - m_sinceFrame.elapsed()));
        return true;
    }
    m_due.stop();
    m_sinceFrame.start();
    return false;
}

void FramePacer::releaseFrame()
{
    QCoreApplication::postEvent(m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
