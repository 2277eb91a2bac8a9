/*
 * Gathers lines into one batch and publishes it over MQTT when the timer fires or the batch is
 * large enough. flush() settles each batch as published, not published or, above QoS 0, in flight
 * until onPublished() sees its message id. The line and byte counters move together with that
 * table.
 */
#include "linepublisher.h"

#include "protocol/asciitext.h"
#include "protocol/lineclassifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int FlushIntervalMs = 20;
// A batch is sent early when it grows this large, well below what a
// subscriber takes in one message.
constexpr qsizetype MaxBatchSize = 256 * 1024;
// What may wait for the broker's acknowledgement before new lines are
// counted as not published instead of queued without bound.
constexpr qint64 MaxBytesInFlight = 64 * 1024 * 1024;

} // namespace

LinePublisher::LinePublisher(const SourceAddress &broker, const MqttSecurity &security, int qos,
                             QObject *parent)
    : QObject(parent)
    , m_client(std::make_unique<MqttClient>(broker, security))
    , m_topic(broker.topic)
    , m_qos(qos)
{
    // Set before start(), because MQTT hands the will to the broker while connecting.
    m_client->setWill(m_topic + u"/status"_s, "offline");
    // Connected ahead of the forwarded signal, as Qt calls slots in connection order: "online" is
    // handed over before listeners hear of the connection.
    connect(m_client.get(), &MqttClient::connected, this, &LinePublisher::announce);
    connect(m_client.get(), &MqttClient::connected, this, &LinePublisher::connected);
    connect(m_client.get(), &MqttClient::connectionFailed, this, &LinePublisher::connectionFailed);
    connect(m_client.get(), &MqttClient::published, this, &LinePublisher::onPublished);
    m_flushTimer.setInterval(FlushIntervalMs);
    m_flushTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_flushTimer, &QTimer::timeout, this, &LinePublisher::flush);
}

LinePublisher::~LinePublisher() = default;

bool LinePublisher::start(QString *error)
{
    if (!m_client->start(error))
        return false;
    m_flushTimer.start();
    return true;
}

void LinePublisher::stop(int waitMs)
{
    m_flushTimer.stop();
    flush();
    QElapsedTimer waited;
    waited.start();
    // Acknowledgements arrive through the event loop, so it must run while waiting. At QoS 0
    // nothing is in flight and the wait ends at once.
    while (!m_inFlight.isEmpty() && m_client->isConnected() && waited.elapsed() < waitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A broker discards the will on a normal disconnect, so "offline" is published explicitly,
    // before the client stops.
    m_client->publish(m_topic + u"/status"_s, "offline", 1, true);
    m_client->stop();
}

bool LinePublisher::hasTimestamp(const QString &raw)
{
    // The classifier's rule: a first token that is a finite number.
    qsizetype end = 0;
    while (end < raw.size() && !raw.at(end).isSpace())
        ++end;
    const QByteArray first = raw.left(end).toLatin1();
    if (!isAscii(first) || first.size() != end)
        return false;
    const auto number = LineClassifier::toNumber(first);
    return number && std::isfinite(*number);
}

void LinePublisher::publishLine(double timestamp, const QString &raw)
{
    // At time 0.25 the line "T=5" goes out as "0.250000 T=5".
    if (!hasTimestamp(raw)) {
        char stamp[40];
        const int n = std::snprintf(stamp, sizeof stamp, "%.6f ", timestamp);
        m_batch.append(stamp, n);
    }
    m_batch.append(raw.toUtf8());
    m_batch.append('\n');
    ++m_batchLines;
    if (m_batch.size() >= MaxBatchSize)
        flush();
}

void LinePublisher::flush()
{
    if (m_batchLines == 0)
        return;
    const qint64 lines = m_batchLines;
    m_batchLines = 0;
    int messageId = -1;
    // With the limit reached messageId stays -1, and the batch is counted as not published and
    // dropped, not retried.
    if (m_bytesInFlight + m_batch.size() <= MaxBytesInFlight)
        messageId = m_client->publish(m_topic, m_batch, m_qos, false);
    if (messageId < 0) {
        m_linesNotPublished += lines;
    } else if (m_qos == 0) {
        // QoS 0 has no acknowledgement, so handing over counts as published.
        m_linesPublished += lines;
    } else {
        m_inFlight.insert(messageId, InFlight{lines, m_batch.size()});
        m_linesInFlight += lines;
        m_bytesInFlight += m_batch.size();
    }
    m_batch.resize(0);
}

void LinePublisher::onPublished(int messageId)
{
    // Status messages have ids too but no entry here, so theirs are ignored.
    const auto it = m_inFlight.constFind(messageId);
    if (it == m_inFlight.cend())
        return;
    m_linesPublished += it->lines;
    m_linesInFlight -= it->lines;
    m_bytesInFlight -= it->bytes;
    m_inFlight.erase(it);
}

void LinePublisher::announce()
{
    // Retained for later subscribers, and repeated on every connect to replace an "offline" left
    // by the will.
    m_client->publish(m_topic + u"/status"_s, "online", 1, true);
}
