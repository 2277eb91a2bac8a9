/*
 * Drives one libmosquitto handle on a thread of its own and reports to the thread the client lives
 * in. start() configures the handle completely and only then launches run(), which connects, turns
 * the library's loop and retries until stop() sets m_stopping. The library's callbacks get the
 * client back as their self pointer; they either queue a signal or leave a note under m_mutex that
 * failureReason() reads when the attempt ends. setSubscription() and setWill() belong before
 * start(), because their values are read without a lock.
 */
#include "mqttclient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <mosquitto.h>

#include <cerrno>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

constexpr int KeepAliveSeconds = 10;
constexpr qint64 ConnectTimeoutMs = 10000;
constexpr int LoopTimeoutMs = 100;
constexpr int Timeout = -1000; // the loop's own code for an attempt that got no answer

// The library is set up once for the process and released at its exit, so
// that a leak checker finds nothing of it left.
void ensureLibrary()
{
    struct Library
    {
        Library() { mosquitto_lib_init(); }
        ~Library() { mosquitto_lib_cleanup(); }
    };
    // A function-local static is built by the first call alone, so later starts do not initialise
    // the library again.
    static Library library;
}

} // namespace

// The id is made once, so a restart of this object uses the same one. Its 8 fixed characters and
// 14 hex digits make 22, within the 23 bytes every MQTT 3.1.1 broker has to accept.
MqttClient::MqttClient(const SourceAddress &broker, const MqttSecurity &security, QObject *parent)
    : QObject(parent)
    , m_broker(broker)
    , m_security(security)
    , m_clientId("polaxis-"
                 + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).replace('-', "").left(14))
{}

MqttClient::~MqttClient()
{
    stop();
}

void MqttClient::setSubscription(const QString &topic, int qos)
{
    // onConnect() reads this on the network thread, so it must not change while that thread runs.
    m_subscription = topic.toUtf8();
    m_subscriptionQos = qos;
}

void MqttClient::setWill(const QString &topic, const QByteArray &payload)
{
    m_willTopic = topic.toUtf8();
    m_willPayload = payload;
}

bool MqttClient::start(QString *error)
{
    // A restart must end the old thread first: assigning to a std::thread that is still joinable
    // terminates the program.
    stop();
    ensureLibrary();
    // The true asks for a clean session: the broker forgets subscriptions between connections,
    // which is why onConnect() subscribes each time.
    m_mosq = mosquitto_new(m_clientId.constData(), true, this);
    if (!m_mosq) {
        *error = u"cannot set up an MQTT client"_s;
        return false;
    }
    m_stopping = false;
    m_connected = false;
    m_pendingBytes = 0;
    // publish() uses the handle from the caller's thread while run() loops on it, so the library
    // has to be told of the second thread.
    mosquitto_threaded_set(m_mosq, true);
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Failures after mosquitto_new() leave through here, so that m_mosq is null again, which
    // stop() and publish() read as not started.
    const auto fail = [&](const QString &why) {
        *error = why;
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
        return false;
    };
    if (!m_broker.user.isEmpty() || m_security.password) {
        const QByteArray user = m_broker.user.toUtf8();
        if (mosquitto_username_pw_set(m_mosq, user.isEmpty() ? nullptr : user.constData(),
                                      m_security.password ? m_security.password->constData()
                                                          : nullptr)
            != MOSQ_ERR_SUCCESS)
            return fail(u"cannot use this user name or password"_s);
    }
    if (m_broker.tls) {
        int rc;
        if (m_security.caFile.isEmpty()) {
            rc = mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        } else {
            rc = mosquitto_tls_set(m_mosq, QFile::encodeName(m_security.caFile).constData(),
                                   nullptr, nullptr, nullptr, nullptr);
        }
        // rc keeps the code of whichever step failed, so the message below names the right cause.
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_opts_set(m_mosq, 1 /* verify the peer */, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            return fail(u"cannot set up TLS: %1"_s.arg(QString::fromUtf8(mosquitto_strerror(rc))));
    }
    // The will travels in the connect packet, so it has to be set before the first attempt. It is
    // sent with QoS 1 and retained; an empty topic means no will.
    if (!m_willTopic.isEmpty()
        && mosquitto_will_set(m_mosq, m_willTopic.constData(), int(m_willPayload.size()),
                              m_willPayload.constData(), 1, true)
               != MOSQ_ERR_SUCCESS)
        return fail(u"cannot set the last will"_s);
    mosquitto_connect_callback_set(m_mosq, &MqttClient::onConnect);
    mosquitto_message_callback_set(m_mosq, &MqttClient::onMessage);
    mosquitto_publish_callback_set(m_mosq, &MqttClient::onPublish);
    mosquitto_log_callback_set(m_mosq, &MqttClient::onLog);
    // Last on purpose: run() uses the handle, the callbacks and the flags set above from its first
    // moment.
    m_thread = std::thread([this] { run(); });
    return true;
}

void MqttClient::stop()
{
    if (!m_mosq)
        return;
    {
        // The flag changes under the mutex so that it cannot slip between the check and the sleep
        // in waitBeforeRetry(); the wake-up would then be missed and the pause run its full
        // second.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // run() uses the handle until it returns, so it is joined before the handle is destroyed. Its
    // goodbye can hold the caller here for about two seconds.
    if (m_thread.joinable())
        m_thread.join();
    mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
    m_connected = false;
}

int MqttClient::publish(const QString &topic, const QByteArray &payload, int qos, bool retain)
{
    if (!m_mosq || !m_connected)
        return -1;
    int messageId = 0;
    const QByteArray topicBytes = topic.toUtf8();
    // Success means that the library took the message, not that it arrived; published() brings the
    // same id later.
    const int rc = mosquitto_publish(m_mosq, &messageId, topicBytes.constData(),
                                     int(payload.size()), payload.constData(), qos, retain);
    return rc == MOSQ_ERR_SUCCESS ? messageId : -1;
}

// ---- the network thread -------------------------------------------------

void MqttClient::run()
{
    const QByteArray host = m_broker.host.toUtf8();
    bool first = true;
    while (!m_stopping) {
        {
            // Notes of the last attempt must go: after a refusal with code 5, a later timeout
            // would still be reported as a wrong password, since failureReason() looks at
            // m_refusal first.
            std::lock_guard lock(m_mutex);
            m_lastLibraryError.clear();
            m_refusal = 0;
        }
        // Successful calls do not reset errno, so it is cleared before each library call and
        // copied straight after, before anything else can change it.
        errno = 0;
        int rc = first ? mosquitto_connect_async(m_mosq, host.constData(), m_broker.port,
                                                 KeepAliveSeconds)
                       : mosquitto_reconnect_async(m_mosq);
        int errorNumber = errno;
        first = false;
        QElapsedTimer attempt;
        attempt.start();
        while (rc == MOSQ_ERR_SUCCESS && !m_stopping) {
            errno = 0;
            rc = mosquitto_loop(m_mosq, LoopTimeoutMs, 1);
            errorNumber = errno;
            // An open socket is not enough: until onConnect() sets m_connected, the attempt counts
            // as unanswered and is given up after 10000 ms.
            if (!m_connected && rc == MOSQ_ERR_SUCCESS && attempt.elapsed() > ConnectTimeoutMs)
                rc = Timeout;
        }
        if (m_stopping) {
            // Say goodbye after what is queued, so that the broker keeps
            // the last messages and does not publish the will.
            if (m_connected && mosquitto_disconnect(m_mosq) == MOSQ_ERR_SUCCESS) {
                QElapsedTimer grace;
                grace.start();
                // The limit is checked before each turn of up to 100 ms, so the goodbye may take
                // slightly more than 2000 ms.
                while (grace.elapsed() < 2000
                       && mosquitto_loop(m_mosq, LoopTimeoutMs, 1) == MOSQ_ERR_SUCCESS) {
                }
            }
            break;
        }
        m_connected = false;
        const QString reason = failureReason(rc, errorNumber);
        // The reason is copied into the call, and Qt discards the call if the client is destroyed
        // before it runs.
        QMetaObject::invokeMethod(
            this, [this, reason] { emit connectionFailed(reason); }, Qt::QueuedConnection);
        waitBeforeRetry();
    }
    m_connected = false;
}

void MqttClient::waitBeforeRetry()
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before sleeping and after each wake-up, so a stop already requested
    // skips the pause and a spurious wake-up does not shorten it.
    m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stopping.load(); });
}

QString MqttClient::failureReason(int rc, int errorNumber)
{
    QString libraryError;
    int refusal;
    {
        std::lock_guard lock(m_mutex);
        libraryError = m_lastLibraryError;
        refusal = m_refusal;
    }
    // In MQTT 3.1.1, code 4 is a bad user name or password and 5 is not authorized. A refusal is
    // looked at before rc, which then only tells that the loop ended.
    if (refusal == 4 || refusal == 5)
        return u"the broker refused the user name or password"_s;
    if (refusal != 0)
        return u"the broker refused the connection (%1)"_s.arg(
            QString::fromUtf8(mosquitto_connack_string(refusal)));
    if (rc == MOSQ_ERR_TLS) {
        // rc says no more than that TLS failed, so the cause is sought in the log text kept by
        // onLog().
        if (libraryError.contains(u"certificate verify failed"))
            return u"the broker's certificate could not be verified"_s;
        return u"TLS failed (%1)"_s.arg(libraryError.isEmpty() ? u"no reason given"_s
                                                               : libraryError);
    }
    if (rc == Timeout)
        return u"no answer within %1 s"_s.arg(ConnectTimeoutMs / 1000);
    if (rc == MOSQ_ERR_ERRNO && errorNumber != 0)
        return qt_error_string(errorNumber);
    if (rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_NO_CONN)
        return u"the connection was lost"_s;
    return QString::fromUtf8(mosquitto_strerror(rc));
}

void MqttClient::onConnect(mosquitto *mosq, void *self, int result)
{
    auto *client = static_cast<MqttClient *>(self);
    if (result != 0) {
        // m_connected stays false; the code is reported by run() once the loop returns an error.
        std::lock_guard lock(client->m_mutex);
        client->m_refusal = result;
        return;
    }
    client->m_connected = true;
    if (!client->m_subscription.isEmpty())
        mosquitto_subscribe(mosq, nullptr, client->m_subscription.constData(),
                            client->m_subscriptionQos);
    QMetaObject::invokeMethod(
        client, [client] { emit client->connected(); }, Qt::QueuedConnection);
}

void MqttClient::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *client = static_cast<MqttClient *>(self);
    const qint64 size = message->payloadlen;
    if (size > MaxMessageSize || client->m_pendingBytes.load() + size > MaxPendingBytes) {
        QMetaObject::invokeMethod(
            client, [client] { emit client->messageDropped(); }, Qt::QueuedConnection);
        return;
    }
    // This constructor copies the bytes, which is needed because the library frees the message
    // after the callback returns.
    QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    QMetaObject::invokeMethod(
        client, [client, payload] { emit client->messageReceived(payload); }, Qt::QueuedConnection);
}

void MqttClient::onPublish(mosquitto *, void *self, int messageId)
{
    auto *client = static_cast<MqttClient *>(self);
    QMetaObject::invokeMethod(
        client, [client, messageId] { emit client->published(messageId); }, Qt::QueuedConnection);
}

void MqttClient::onLog(mosquitto *, void *self, int level, const char *text)
{
    // Levels are bits of a mask. Other lines are skipped so that they do not overwrite the error
    // kept for failureReason().
    if (!(level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)))
        return;
    auto *client = static_cast<MqttClient *>(self);
    // The mutex is not recursive and the library may log during its calls, so it must not be held
    // while calling the library.
    std::lock_guard lock(client->m_mutex);
    client->m_lastLibraryError = QString::fromUtf8(text);
}
