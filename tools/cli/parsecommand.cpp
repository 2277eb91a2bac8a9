// polaxis-cli parse: runs device lines through the dashboard's own framer and
// classifier and prints what the dashboard would make of them.
#include "clicommands.h"
#include "liverun.h"

#include "protocol/lineclassifier.h"
#include "protocol/lineframer.h"
#include "protocol/linesink.h"
#include "protocol/linesource.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

#include <charconv>
#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Turns device lines into events and sends them to one LineSink, which either prints each event or
// counts them. Bytes from a file or standard input pass through a LineFramer to a LineClassifier
// that writes to the sink; with --port, the signals of a LineSource are forwarded to the same
// sink. Either way a completed run prints the totals, if they were asked for, and then flushes
// standard output.
QByteArray formatNumber(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 0.1 stays 0.1 and 1000000 becomes 1e+06. The longest such text has 24
    // characters, so 32 bytes suffice and the result needs no error check. No terminating zero is
    // written, hence the length taken from result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer);
}

// JSON has no literal for infinities or NaN, so these become strings such as "nan"; a reader must
// expect either type.
QByteArray jsonNumber(double value)
{
    return std::isfinite(value) ? formatNumber(value) : '"' + formatNumber(value) + '"';
}

// Works on the UTF-8 bytes, and escapes only what JSON demands: the quote, the backslash and
// control characters. Bytes of multi-byte characters are 0x80 or more and are copied unchanged.
QByteArray jsonString(const QString &text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + '"';
}

// Prints every event as it comes, as text or as one JSON object per line.
class PrintingSink : public LineSink
{
public:
    PrintingSink(FILE *out, bool json)
        : m_out(out)
        , m_json(json)
    {}

    void rawLine(double t, const QString &raw) override
    {
        print(m_json ? head("raw", t) + ",\"text\":" + jsonString(raw) + '}'
                     : "raw " + formatNumber(t) + ' ' + raw.toUtf8());
    }
    void state(double t, const QString &groupId, const QString &stateId) override
    {
        print(m_json
                  ? head("state", t) + ",\"group\":" + jsonString(groupId)
                        + ",\"state\":" + jsonString(stateId) + '}'
                  : "state " + formatNumber(t) + ' ' + groupId.toUtf8() + ' ' + stateId.toUtf8());
    }
    void error(double t, const QString &errorId) override
    {
        print(m_json ? head("error", t) + ",\"id\":" + jsonString(errorId) + '}'
                     : "error " + formatNumber(t) + ' ' + errorId.toUtf8());
    }
    // One line for the whole frame, with the names in QMap's sorted order, not the order in which
    // the device sent them. At 1.5 s with a = 2 and b = NaN, the text is: values 1.5 a=2 b=nan.
    // The JSON form has "values":{"a":2,"b":"nan"} after the time.
    void values(double t, const QMap<QString, double> &values) override
    {
        QByteArray line =
            m_json ? head("values", t) + ",\"values\":{" : "values " + formatNumber(t);
        bool first = true;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (m_json)
                line += (first ? "" : ",") + jsonString(it.key()) + ':' + jsonNumber(it.value());
            else
                line += ' ' + it.key().toUtf8() + '=' + formatNumber(it.value());
            first = false;
        }
        // Closes two objects, the inner one of values and the one that head() opened.
        print(m_json ? line + "}}" : line);
    }
    void message(double t, const QString &text) override
    {
        print(m_json ? head("message", t) + ",\"text\":" + jsonString(text) + '}'
                     : "message " + formatNumber(t) + ' ' + text.toUtf8());
    }

private:
    // Leaves the JSON object open: each caller adds its own fields and the closing brace.
    static QByteArray head(const char *event, double t)
    {
        return QByteArray("{\"event\":\"") + event + "\",\"t\":" + jsonNumber(t);
    }
    // Writes by length, so a zero byte within a device's text does not cut the line short. The
    // output stays in the stdio buffer until it fills or someone flushes it.
    void print(const QByteArray &line)
    {
        std::fwrite(line.constData(), 1, size_t(line.size()), m_out);
        std::fputc('\n', m_out);
    }

    FILE *m_out;
    bool m_json;
};

// Keeps totals instead of printing, for --count. One call of values() is one frame but as many
// samples as it has names: a frame with three values adds 1 to frames and 3 to samples.
class CountingSink : public LineSink
{
public:
    void rawLine(double, const QString &) override { ++raw; }
    void state(double, const QString &, const QString &) override { ++states; }
    void error(double, const QString &) override { ++errors; }
    void values(double, const QMap<QString, double> &frame) override
    {
        ++frames;
        samples += frame.size();
    }
    void message(double, const QString &) override { ++messages; }

    qint64 raw = 0, states = 0, errors = 0, frames = 0, samples = 0, messages = 0;
};

// The line and dropped byte totals are passed in because a sink is told only of events; the file
// path takes them from its own counter and the framer, the live path from the source.
void printCounts(qint64 lines, const CountingSink &counter, qint64 droppedBytes)
{
    std::printf("lines %lld\nraw %lld\nstate %lld\nerror %lld\nvalues %lld\nsamples %lld\n"
                "message %lld\ndropped-bytes %lld\n",
                lines, counter.raw, counter.states, counter.errors, counter.frames, counter.samples,
                counter.messages, droppedBytes);
}

// parse --port: the events of a live source as they arrive, until the run
// is stopped.
int parseLiveSource(const QCommandLineParser &parser, LineSink &sink, bool countOnly,
                    const CountingSink &counter)
{
    LiveRun run(u"parse"_s, 0);
    QString problem;
    if (!run.readOptions(parser, &problem)) {
        run.err() << "polaxis-cli parse: " << problem << '\n';
        return LiveRun::BadOptions;
    }
    if (!run.installStopSignals())
        return LiveRun::CannotOpenOrWrite;
    // The optional holds a status only on failure, so an empty one means that the source is open.
    if (const auto failed = run.openSource())
        return *failed;
    // The run owns the source, so the pointer is valid only as long as run. The handlers below
    // capture the sink by reference, which works because it belongs to the caller and outlives the
    // run.
    LineSource *source = run.source();
    QObject::connect(source, &LineSource::rawLineReceived, source,
                     [&](double t, const QString &raw) { sink.rawLine(t, raw); });
    QObject::connect(
        source, &LineSource::stateParsed, source,
        [&](double t, const QString &group, const QString &state) { sink.state(t, group, state); });
    QObject::connect(source, &LineSource::errorParsed, source,
                     [&](double t, const QString &id) { sink.error(t, id); });
    QObject::connect(
        source, &LineSource::lineParsed, source,
        [&](double t, const QMap<QString, double> &values) { sink.values(t, values); });
    QObject::connect(source, &LineSource::unrecognizedParsed, source,
                     [&](double t, const QString &text) { sink.message(t, text); });
    // Printed events are flushed as they come, for a reader on a pipe.
    QObject::connect(
        source, &LineSource::rawLineReceived, source, [] { std::fflush(stdout); },
        Qt::QueuedConnection);
    return run.exec([&] { return u"%1 lines"_s.arg(source->linesReceived()); },
                    [&](LiveRun::ExitStatus &) {
                        // The totals wait until the source is closed, when the counter can no
                        // longer change.
                        if (countOnly)
                            printCounts(source->linesReceived(), counter, source->droppedBytes());
                        std::fflush(stdout);
                    });
}

} // namespace

int runParseCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Reads device lines from FILE (or standard input) and prints the events the "
        "dashboard makes of each line, in the order it emits them: raw, state, error, "
        "values, message. Lines without a time stamp get 0, as no port clock runs. A last "
        "line without a line feed is handled as if one followed. With --port, reads a live "
        "source instead until Ctrl+C or --duration, and lines without a time stamp get the "
        "seconds since it opened."_s);
    parser.addHelpOption();
    parser.addOption({u"json"_s, u"Print one JSON object per event."_s});
    parser.addOption({u"count"_s, u"Print only totals: lines, raw, state, error, values (frames), "
                                  "samples (single values), message, dropped-bytes."_s});
    LiveRun::addOptions(parser);
    parser.addPositionalArgument(u"FILE"_s,
                                 u"The log of device lines; standard input if absent."_s);
    parser.process(QStringList{u"polaxis-cli parse"_s} + arguments);

    QTextStream err(stderr);
    const QStringList positional = parser.positionalArguments();
    // A FILE and --port exclude each other, and at most one FILE is read.
    if (positional.size() > 1 || (parser.isSet(u"port"_s) && !positional.isEmpty())) {
        err << "Usage: polaxis-cli parse [--json | --count] [FILE | --port SOURCE]\n";
        return 1;
    }
    const bool countOnly = parser.isSet(u"count"_s);
    PrintingSink printer(stdout, parser.isSet(u"json"_s));
    CountingSink counter;
    // With both --json and --count, counting wins and the printer is never used. The cast is
    // needed because the two sinks are unrelated classes: it gives the conditional their common
    // base as its type.
    LineSink &sink = countOnly ? static_cast<LineSink &>(counter) : printer;
    if (parser.isSet(u"port"_s))
        return parseLiveSource(parser, sink, countOnly, counter);
    QFile input;
    // The comma expression sets the file name before opening; standard input has no name and is
    // opened through its FILE handle.
    const bool opened = positional.isEmpty() ? input.open(stdin, QIODevice::ReadOnly)
                                             : (input.setFileName(positional.first()),
                                                input.open(QIODevice::ReadOnly));
    if (!opened) {
        err << "polaxis-cli parse: cannot open " << input.fileName() << ": " << input.errorString()
            << '\n';
        return 2;
    }

    LineClassifier classifier(&sink);
    LineFramer framer;
    qint64 lines = 0;
    // Shared by feed() and finish(), so an unterminated last line is counted and classified like
    // the others.
    const auto onLine = [&](QByteArrayView line) {
        ++lines;
        classifier.classifyLine(line);
    };
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 n = 0;
    // Chunk ends need not fall on line ends; the framer is kept across reads to join the pieces.
    // The loop stops at 0, the end of input, or at -1, an error, and n is tested for the latter
    // below.
    while ((n = input.read(chunk.data(), chunk.size())) > 0)
        framer.feed(QByteArrayView(chunk.constData(), n), onLine);
    framer.finish(onLine);
    // Checked after finish(), so events from everything read before the error are already handed
    // on. With --count, no totals are printed in this case.
    if (n < 0) {
        err << "polaxis-cli parse: read error: " << input.errorString() << '\n';
        return 2;
    }

    if (countOnly)
        printCounts(lines, counter, framer.droppedBytes());
    std::fflush(stdout);
    return 0;
}
