#pragma once

#include "network/mqttsecurity.h"
#include "network/sourceaddress.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct mosquitto;
struct mosquitto_message;

// One connection to an MQTT broker through libmosquitto. The library's
// network loop runs in a thread of this client, which connects, reconnects
// about once a second after a refusal or a loss, and passes everything on
// to the client's own thread through queued calls: every signal arrives on
// the thread the client lives in (the GUI thread).
//
// A subscription, if set, is renewed on every connection. Messages over
// MaxMessageSize are not passed on, nor those that would make more than
// MaxPendingBytes wait for the client's thread (a publisher faster than the
// dashboard must not fill the memory); messageDropped() tells of each.
class MqttClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxMessageSize = 1024 * 1024;
    static constexpr qint64 MaxPendingBytes = 64 * 1024 * 1024;

    MqttClient(const SourceAddress &broker, const MqttSecurity &security,
               QObject *parent = nullptr);
    ~MqttClient() override;

    void setSubscription(const QString &topic, int qos);
    // A retained message the broker publishes when this client vanishes
    // without saying goodbye.
    void setWill(const QString &topic, const QByteArray &payload);

    // Starts connecting; false (with the reason) when the client cannot
    // even be set up.
    bool start(QString *error);
    // Disconnects cleanly, after what was already handed to publish()
    // has been written out, and ends the network thread.
    void stop();

    // The message id, or -1 when it was not accepted (not connected).
    int publish(const QString &topic, const QByteArray &payload, int qos, bool retain);
    bool isConnected() const { return m_connected.load(); }

signals:
    void connected();
    // An attempt failed or a connection ended; the client tries again.
    void connectionFailed(const QString &reason);
    void messageReceived(const QByteArray &payload);
    void messageDropped();
    void published(int messageId);

private:
    static void onConnect(mosquitto *, void *self, int result);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message);
    static void onPublish(mosquitto *, void *self, int messageId);
    static void onLog(mosquitto *, void *self, int level, const char *text);

    void run();
    QString failureReason(int rc, int errorNumber);
    void waitBeforeRetry();

    SourceAddress m_broker;
    MqttSecurity m_security;
    QByteArray m_clientId;
    QByteArray m_subscription;
    int m_subscriptionQos = 1;
    QByteArray m_willTopic;
    QByteArray m_willPayload;

    mosquitto *m_mosq = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_connected{false};
    std::atomic<qint64> m_pendingBytes{0}; // received, not yet handed on
    std::mutex m_mutex;                    // guards the two fields below and the wake-up
    std::condition_variable m_wake;
    QString m_lastLibraryError; // the library's last error log line
    int m_refusal = 0;          // the broker's refusal code of this attempt
};
