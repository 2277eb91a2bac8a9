#pragma once

#include "network/sourceaddress.h"
#include "protocol/linesource.h"

#include <QTimer>

// The common life of the network sources. open() starts connecting and
// returns at once; the source then stays open until close(), reaching its
// peer again about once a second whenever it is refused or loses it.
// errorOccurred reports the first failure after open() and each loss of a
// working connection, not every failed retry, so that a peer that stays
// away is said once. connected() follows each success, with
// connectionText() saying what was reached.
class NetworkSource : public LineSource
{
    Q_OBJECT

public:
    NetworkSource(const SourceAddress &address, QObject *parent);

    // False when the source cannot even start (an address that cannot be
    // listened on, unreadable TLS settings): errorOccurred said why.
    virtual bool open() = 0;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool isConnected() const override { return m_connected; }
    QString address() const override { return m_address.text; }

    const SourceAddress &sourceAddress() const { return m_address; }
    // Whether the peer was reached since open(); until then a failure is a
    // failed open.
    bool hasConnected() const { return m_everConnected; }
    // "connected to HOST:PORT", "reconnected to HOST:PORT", ...
    QString connectionText() const { return m_connectionText; }
    // Attempts that failed since the peer was last reached (or since
    // open()), for a read-out that shows the source is still trying.
    int failedAttempts() const { return m_failedAttempts; }

protected:
    // One attempt to reach the peer; its outcome comes back through
    // reportConnected() or reportFailure().
    virtual void connectNow() = 0;
    virtual void disconnectNow() = 0;
    // What a working connection is called: "connected to 127.0.0.1:5000",
    // or "reconnected to ..." when it is not the first since open().
    virtual QString reachedText(bool again) const;

    // Marks the source open and makes the first attempt.
    void beginOpen();
    void reportConnected();
    // retry: whether this class tries again; false when the transport
    // retries by itself.
    void reportFailure(const QString &reason, bool retry = true);

private:
    SourceAddress m_address;
    QTimer m_retryTimer;
    QString m_connectionText;
    bool m_open = false;
    bool m_connected = false;
    bool m_everConnected = false;
    bool m_failureReported = false; // since the last success
    int m_failedAttempts = 0;
};
