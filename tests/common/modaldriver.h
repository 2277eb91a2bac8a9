#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// The popup menu or modal dialog the code under test is showing, if any.
inline QWidget *shownModalWidget()
{
    QWidget *shown = QApplication::activePopupWidget();
    if (!shown)
        shown = QApplication::activeModalWidget();
    return shown && shown->isVisible() ? shown : nullptr;
}

// Runs action once on the first shown popup or modal widget of type T. The
// returned watcher may be deleted to give up waiting.
template<typename T>
QTimer *whenShown(std::function<void(T *)> action)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        T *shown = qobject_cast<T *>(shownModalWidget());
        if (!shown)
            return;
        timer->stop();
        timer->deleteLater();
        action(shown);
    });
    timer->start();
    return timer;
}

// Answers the modal dialogs and popup menus that the code under test opens
// with their own event loops: once one of type T that was not handled before
// is shown, the handler
// runs on it. Handlers queue up, so a test can script a whole sequence of
// dialogs before triggering the code that shows them.
class ModalDriver : public QObject
{
public:
    explicit ModalDriver(QObject *parent = nullptr)
        : QObject(parent)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    }

    template<typename T>
    void expect(std::function<void(T *)> handler)
    {
        m_steps.push_back([handler](QWidget *w) {
            T *typed = qobject_cast<T *>(w);
            if (!typed)
                return false;
            handler(typed);
            return true;
        });
        m_timer.start();
    }

    bool done() const { return m_steps.empty(); }
    QStringList seen() const { return m_seen; }

private:
    void poll()
    {
        QWidget *modal = shownModalWidget();
        if (!modal || modal == m_last || m_steps.empty())
            return;
        if (m_steps.front()(modal)) {
            m_seen << QString::fromLatin1(modal->metaObject()->className());
            m_last = modal;
            m_steps.erase(m_steps.begin());
            if (m_steps.empty())
                m_timer.stop();
        }
    }

    QTimer m_timer;
    std::vector<std::function<bool(QWidget *)>> m_steps;
    QPointer<QWidget> m_last;
    QStringList m_seen;
};

// Puts path into a file dialog as if the user had picked it. selectFile
// alone leaves the file name box as it is while that box has the keyboard
// focus, taking the user to be typing in it, and whether it has the focus
// by the time a test answers depends on when the dialog's window became
// active; the focus is taken away first so the pick always lands.
inline void chooseFile(QFileDialog *dialog, const QString &path)
{
    if (QWidget *focus = QApplication::focusWidget(); focus && dialog->isAncestorOf(focus))
        focus->clearFocus();
    dialog->selectFile(path);
}
