#pragma once

#include "network/mqttclient.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <memory>

// The publishing side of a bench gateway: hands every line a source reads
// to a broker topic, batched into messages of whole lines at most about
// 20 ms apart. A line without its own time stamp gets the one the source
// gave it in front (6 decimals), so that subscribers time it by the bench
// and a recording made from the broker equals the bench's own.
//
// The broker may come and go: lines read while it is away, or beyond what
// it has still to acknowledge, are counted as not published and never hold
// up the caller. TOPIC/status holds a retained "online" while the gateway
// runs and "offline" after it, also when it vanishes (its last will).
class LinePublisher : public QObject
{
    Q_OBJECT

public:
    LinePublisher(const SourceAddress &broker, const MqttSecurity &security, int qos,
                  QObject *parent = nullptr);
    ~LinePublisher() override;

    bool start(QString *error);
    // Publishes what is batched, waits up to waitMs for the broker to take
    // it, then leaves "offline" behind and disconnects.
    void stop(int waitMs);

    // One line as the source read it (trimmed) with its time stamp.
    void publishLine(double timestamp, const QString &raw);

    bool isConnected() const { return m_client->isConnected(); }
    qint64 linesPublished() const { return m_linesPublished; }
    // Lines read but not (or not yet) taken by the broker.
    qint64 linesNotPublished() const { return m_linesNotPublished + m_linesInFlight; }

    // Whether the line starts with the time stamp token a device may send.
    static bool hasTimestamp(const QString &raw);

signals:
    void connected();
    void connectionFailed(const QString &reason);

private:
    void flush();
    void onPublished(int messageId);
    void announce();

    std::unique_ptr<MqttClient> m_client;
    QString m_topic;
    int m_qos;
    QTimer m_flushTimer;
    QByteArray m_batch;
    qint64 m_batchLines = 0;
    struct InFlight
    {
        qint64 lines;
        qint64 bytes;
    };
    QHash<int, InFlight> m_inFlight; // by message id, until the broker acknowledges
    qint64 m_linesInFlight = 0;
    qint64 m_bytesInFlight = 0;
    qint64 m_linesPublished = 0;
    qint64 m_linesNotPublished = 0;
};
