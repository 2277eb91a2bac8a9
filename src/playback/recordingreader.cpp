#include "recordingreader.h"

#include "playback/recordingbuilder.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 ChunkSize = 1 << 20;

} // namespace

std::optional<Recording> RecordingReader::readFile(const QString &path, const Progress &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return read(file, progress);
}

std::optional<Recording> RecordingReader::read(QIODevice &device, const Progress &progress)
{
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (!device.isReadable())
        return std::nullopt;
    const qint64 total = device.isSequential() ? 0 : device.size();

    RecordingBuilder builder;
    QByteArray buffer;
    qint64 bytesRead = 0;
    for (;;) {
        const qsizetype kept = buffer.size();
        buffer.resize(kept + ChunkSize);
        const qint64 n = device.read(buffer.data() + kept, ChunkSize);
        if (n < 0)
            return std::nullopt;
        buffer.resize(kept + n);
        if (n == 0 && !(device.isSequential() && device.waitForReadyRead(30000)))
            break;
        bytesRead += n;

        qsizetype begin = 0;
        for (qsizetype end; (end = buffer.indexOf('\n', begin)) >= 0; begin = end + 1)
            readLine(QString::fromUtf8(QByteArrayView(buffer).sliced(begin, end - begin)), builder);
        buffer.remove(0, begin);

        if (progress && !progress(bytesRead, total))
            return std::nullopt;
    }
    if (!buffer.isEmpty())
        readLine(QString::fromUtf8(buffer), builder);
    return builder.finish();
}

void RecordingReader::readLine(const QString &line, RecordingBuilder &builder)
{
    const QString text = line.trimmed();
    if (text.isEmpty() || text.startsWith(u'#'))
        return;
    static const QRegularExpression whiteSpace(u"\\s+"_s);
    const QStringList tokens = text.split(whiteSpace, Qt::SkipEmptyParts);

    bool hasTime = false;
    const double time = tokens.constFirst().toDouble(&hasTime);
    const qsizetype payload = hasTime ? 1 : 0;
    // A "nan" or "inf" time field (what a device's own such time stamp is
    // recorded as) would hold every later frame back for ever in playback:
    // the line counts as one without a time.
    const double frameTime = hasTime && std::isfinite(time) ? time : 0.0;

    if (payload < tokens.size() && tokens[payload] == u"RAW"_s) {
        builder.addFrame(frameTime, hasTime);
        const QString message = tokens.sliced(payload + 1).join(u' ');
        if (!message.isEmpty())
            builder.addMessage(message);
        return;
    }

    builder.addFrame(frameTime);
    for (qsizetype i = payload; i < tokens.size(); ++i) {
        const QString &token = tokens[i];
        const qsizetype eq = token.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = token.first(eq).trimmed();
        const QString value = token.sliced(eq + 1).trimmed();
        if (key.startsWith(u"ST_"_s)) {
            const QString group = key.sliced(3);
            if (!group.isEmpty() && !value.isEmpty())
                builder.addState(group, value);
        } else if (key == u"ERR"_s) {
            if (!value.isEmpty())
                builder.addError(value);
        } else {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (ok)
                builder.setValue(key, number);
        }
    }
}
