/*
 * Keeps the open, connected and failed state that the network sources share. beginOpen() resets it
 * and calls connectNow(); the subclass answers through reportConnected() or reportFailure(), which
 * emit the signals and start the one-shot retry timer if asked.
 */
#include "networksource.h"

using namespace Qt::StringLiterals;

NetworkSource::NetworkSource(const SourceAddress &address, QObject *parent)
    : LineSource(parent)
    , m_address(address)
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(1000);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_open && !m_connected)
            connectNow();
    });
}

void NetworkSource::close()
{
    m_retryTimer.stop();
    if (!m_open)
        return;
    // Cleared before disconnectNow(), so that failures reported during the teardown are ignored.
    m_open = false;
    m_connected = false;
    disconnectNow();
}

QString NetworkSource::reachedText(bool again) const
{
    return (again ? u"reconnected to %1"_s : u"connected to %1"_s).arg(m_address.hostAndPort());
}

void NetworkSource::beginOpen()
{
    m_open = true;
    m_connected = false;
    m_everConnected = false;
    m_failureReported = false;
    m_failedAttempts = 0;
    stopClock();
    connectNow();
}

void NetworkSource::reportConnected()
{
    if (!m_open)
        return;
    // Built before m_everConnected is set, so the first success reads "connected to" and later
    // ones "reconnected to".
    m_connectionText = reachedText(m_everConnected);
    m_connected = true;
    m_everConnected = true;
    m_failureReported = false;
    m_failedAttempts = 0;
    startSession();
    emit connected();
}

void NetworkSource::reportFailure(const QString &reason, bool retry)
{
    if (!m_open)
        return;
    const bool wasConnected = m_connected;
    m_connected = false;
    ++m_failedAttempts;
    if (!m_failureReported) {
        m_failureReported = true;
        emit errorOccurred(
            wasConnected || m_everConnected
                ? u"Lost %1: %2; trying again every second"_s.arg(m_address.text, reason)
                : u"Cannot connect to %1: %2"_s.arg(m_address.text, reason));
    }
    // m_open is tested again because a handler of errorOccurred may have closed the source. A
    // timer already running is left alone, so a second report of the same loss does not postpone
    // the retry.
    if (retry && m_open && !m_retryTimer.isActive())
        m_retryTimer.start();
}
