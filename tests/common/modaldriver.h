#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers modal dialogs that the code under test opens with exec(): once a
// modal widget of type T that was not handled before is active, the handler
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
        QWidget *modal = QApplication::activeModalWidget();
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
