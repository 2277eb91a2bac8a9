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

// Answers the modal dialogs and popup menus that the code under test opens
// with their own event loops: once one of type T that was not handled before
// is shown, the handler runs on it. Handlers queue up, so a test can script
// a whole sequence of dialogs before triggering the code that shows them.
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
        m_steps.push_back({[](QWidget *w) { return qobject_cast<T *>(w) != nullptr; },
                           [handler](QWidget *w) { handler(static_cast<T *>(w)); }});
        m_timer.start();
    }

    bool done() const { return m_steps.empty(); }
    QStringList seen() const { return m_seen; }

private:
    struct Step
    {
        std::function<bool(QWidget *)> matches;
        std::function<void(QWidget *)> run;
    };

    void poll()
    {
        QWidget *modal = shownModalWidget();
        if (!modal || modal == m_last || m_steps.empty() || !m_steps.front().matches(modal))
            return;
        // Taken off the queue before it runs: a handler that leads to the
        // next dialog, inside its own event loop, gets the next step for it.
        const Step step = std::move(m_steps.front());
        m_steps.erase(m_steps.begin());
        m_seen << QString::fromLatin1(modal->metaObject()->className());
        m_last = modal;
        if (m_steps.empty())
            m_timer.stop();
        step.run(modal);
    }

    QTimer m_timer;
    std::vector<Step> m_steps;
    QPointer<QWidget> m_last;
    QStringList m_seen;
};

// A driver for one dialog or menu of type T, on its own: runs action on the
// first one shown, then goes away. Deleting it first gives up waiting.
template<typename T>
ModalDriver *whenShown(std::function<void(T *)> action)
{
    auto *driver = new ModalDriver(QCoreApplication::instance());
    driver->expect<T>([driver, action](T *shown) {
        driver->deleteLater(); // not at once: the driver is still answering
        action(shown);
    });
    return driver;
}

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
