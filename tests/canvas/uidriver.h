#pragma once

// Drives the modal boxes, dialogs and popup menus that the canvas opens with
// their own event loops: a watcher polls for the first visible one of the
// wanted type and hands it to the test.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

template<typename T>
QTimer *whenShown(std::function<void(T *)> action)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        T *shown = qobject_cast<T *>(QApplication::activePopupWidget());
        if (!shown)
            shown = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(shown);
    });
    timer->start();
    return timer;
}
