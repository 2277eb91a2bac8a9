// Feeds arbitrary bytes, cut into chunks at positions taken from the input,
// through the framer and classifier. Checks that the events do not depend on
// the chunking and that the byte classifier agrees with the decoded path.
#include "protocol/lineclassifier.h"
#include "protocol/lineframer.h"
#include "protocol/linesink.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

struct Log : LineSink
{
    void rawLine(double t, const QString &raw) override { add('r', t, raw); }
    void state(double t, const QString &g, const QString &s) override
    {
        add('s', t, g + QChar(0) + s);
    }
    void error(double t, const QString &e) override { add('e', t, e); }
    void values(double t, const QMap<QString, double> &v) override
    {
        QString text;
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            text += it.key() + QChar(0) + QString::number(it.value(), 'g', 17) + QChar(0);
        add('v', t, text);
    }
    void message(double t, const QString &text) override { add('m', t, text); }
    void add(char kind, double t, const QString &text)
    {
        events << QString(QChar::fromLatin1(kind)) + QString::number(t, 'g', 17) + QChar(0) + text;
    }
    QStringList events;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the chunk size and the line bound.
    const size_t chunk = 1 + data[0] % 17;
    const qsizetype bound = 8 + data[0] % 64;
    const QByteArrayView input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    Log whole, chunked, decoded;
    LineClassifier wholeClassifier(&whole), chunkedClassifier(&chunked);
    LineFramer wholeFramer(bound), chunkedFramer(bound);
    wholeFramer.feed(input, [&](QByteArrayView line) {
        wholeClassifier.classifyLine(line);
        LineClassifier::classifyText(QString::fromUtf8(line).trimmed(), 0.0, decoded);
    });
    for (qsizetype at = 0; at < input.size(); at += qsizetype(chunk)) {
        chunkedFramer.feed(
            input.sliced(at, std::min<qsizetype>(qsizetype(chunk), input.size() - at)),
            [&](QByteArrayView line) { chunkedClassifier.classifyLine(line); });
        if (chunkedFramer.pendingBytes() > bound)
            std::abort();
    }
    if (whole.events != chunked.events || whole.events != decoded.events
        || wholeFramer.droppedBytes() != chunkedFramer.droppedBytes())
        std::abort();
    return 0;
}
