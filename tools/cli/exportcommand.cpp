// polaxis-cli export: the dashboard's signals and events CSV exports without
// the window, for scripts and CI. Same core code, so the same bytes.
#include "clicommands.h"

#include "export/csvfile.h"
#include "export/eventscsvexport.h"
#include "export/signalscsvexport.h"
#include "playback/recordingbuilder.h"
#include "playback/recordingreader.h"
#include "playback/recordingwriter.h"
#include "signals/signaldefinitions.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Exit status: bad options, and files that cannot be read or written.
constexpr int badOptions = 1;
// Also covers definitions that do not parse and a recording without recorded lines. A signal name
// missing from the recording counts as a bad option instead.
constexpr int fileProblem = 2;

const char usage[] =
    "Usage: polaxis-cli export signals [--signals A,B] [--rate HZ] [--max-rows N] [--mapped]\n"
    "                                  [--defs FILE | --recording-defs] [-o FILE] REC\n"
    "       polaxis-cli export events [--defs FILE | --recording-defs] [-o FILE] REC\n";

// One stream for the whole process, created at first use. It is a buffered QTextStream, so the
// text reaches standard error when the stream is flushed or destroyed at exit.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Prints the message with the command's prefix and hands the status back, so that a failed check
// can report and leave in a single return statement.
int fail(int status, const QString &message)
{
    err() << "polaxis-cli export: " << message << '\n';
    return status;
}

// The cells of one CSV line, as the exports quote a header cell: a cell in
// double quotes may hold commas, a doubled quote stands for one. Empty
// cells are dropped; nullopt when a quote is left open or text follows a
// closing quote.
std::optional<QStringList> splitCsvLine(const QString &line)
{
    // Three states drive the loop: outside quotes, inside quotes, and after a closing quote. For
    // a,"c,d" the first comma ends the cell a, the second is taken as text because quoted is set,
    // and the result is the two cells a and c,d.
    QStringList cells;
    QString cell;
    bool quoted = false;     // inside double quotes
    bool afterQuote = false; // the cell's closing quote was seen
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c != u'"') {
                // A quote inside quotes needs a look at the next character. In "a""b" the second
                // quote is followed by another, so one quote is added and the index skips its
                // partner, giving a"b. The last quote has no partner and closes the cell.
                cell += c;
            } else if (i + 1 < line.size() && line.at(i + 1) == u'"') {
                cell += line.at(++i);
            } else {
                quoted = false;
                afterQuote = true;
            }
        } else if (c == u',') {
            // The comma is tested before afterQuote, since it is the one character allowed after a
            // closing quote. Dropping empty cells makes "a,,b" and "a,b," give two names each.
            if (!cell.isEmpty())
                cells << cell;
            cell.clear();
            afterQuote = false;
        } else if (afterQuote) {
            // Even a space counts as text here, so "a" ,b with a blank before the comma is
            // refused.
            return std::nullopt;
        } else if (c == u'"' && cell.isEmpty()) {
            // A quote opens a quoted cell only at its start. In a"b the cell already holds a, so
            // the quote falls through to the last branch and is kept as an ordinary character.
            quoted = true;
        } else {
            cell += c;
        }
    }
    if (quoted)
        return std::nullopt;
    if (!cell.isEmpty())
        cells << cell;
    return cells;
}

} // namespace

// Checks run from cheap to costly: options first, then the recording, then the definitions, then
// the table size. Output is opened last, so none of these failures touches an existing output
// file.
int runExportCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Writes the signals or the events of a recording as CSV, byte for byte as the "
        "dashboard's Export toolbar does."_s);
    parser.addHelpOption();
    parser.addOption({u"signals"_s,
                      u"The columns, comma-separated, in this order (default: every signal, "
                      "ascending). A name holding a comma goes in double quotes: 'a,\"c,d\"'."_s,
                      u"A,B"_s});
    parser.addOption({u"rate"_s,
                      u"Resample with sample-and-hold at HZ rows per second (default: one row "
                      "per recorded line)."_s,
                      u"HZ"_s});
    parser.addOption({u"max-rows"_s,
                      u"Refuse a resampled table of more than N rows (default: %1)."_s.arg(
                          SignalsCsvExport::defaultMaxRows),
                      u"N"_s});
    parser.addOption({u"mapped"_s, u"Physical units and labels from the definitions."_s});
    parser.addOption({u"defs"_s, u"The definitions file to use."_s, u"FILE"_s});
    parser.addOption({u"recording-defs"_s,
                      u"Use the definitions copy kept beside the recording (<base>.signals.h)."_s});
    parser.addOption({{u"o"_s, u"output"_s},
                      u"Write to FILE, replacing it only once complete (default: standard "
                      "output)."_s,
                      u"FILE"_s});
    parser.addPositionalArgument(u"KIND"_s, u"signals or events"_s);
    parser.addPositionalArgument(u"REC"_s, u"The recording file."_s);
    // parse() only reports a problem, where process() would end the program with its own message.
    // This keeps the command's prefix, usage text and exit status, but leaves --help to be handled
    // by hand below.
    if (!parser.parse(QStringList{u"polaxis-cli export"_s} + arguments))
        return fail(badOptions, parser.errorText() + u'\n' + QString::fromLatin1(usage));
    if (parser.isSet(u"help"_s)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }

    const QStringList positional = parser.positionalArguments();
    // value() gives an empty string when no argument was passed, where at() would be out of range.
    // The size test that follows then rejects the call.
    const QString kind = positional.value(0);
    if (positional.size() != 2 || (kind != u"signals" && kind != u"events")) {
        err() << usage;
        return badOptions;
    }
    const bool signalsTable = kind == u"signals";
    if (!signalsTable) {
        // The events export takes definitions but none of these four options. They are refused
        // rather than ignored, so a script does not believe they had an effect.
        for (const QString &option : {u"signals"_s, u"rate"_s, u"max-rows"_s, u"mapped"_s}) {
            if (parser.isSet(option))
                return fail(badOptions, u"--%1 applies to signals only"_s.arg(option));
        }
    }
    if (parser.isSet(u"defs"_s) && parser.isSet(u"recording-defs"_s))
        return fail(badOptions, u"give --defs or --recording-defs, not both"_s);
    // Definitions without --mapped are accepted for signals: they are loaded and passed on, while
    // applyMappings stays false.
    const bool haveDefinitions = parser.isSet(u"defs"_s) || parser.isSet(u"recording-defs"_s);
    if (parser.isSet(u"mapped"_s) && !haveDefinitions)
        return fail(badOptions, u"--mapped needs --defs FILE or --recording-defs"_s);

    double rateHz = 0.0;
    if (parser.isSet(u"rate"_s)) {
        bool ok = false;
        rateHz = parser.value(u"rate"_s).toDouble(&ok);
        // The export dialog's range: rows per second up to a kilohertz.
        if (!ok || !(rateHz >= 0 && rateHz <= 1000))
            return fail(badOptions, u"--rate expects 0 to 1000 rows per second (0 for one row "
                                    "per recorded line), got '%1'"_s.arg(parser.value(u"rate"_s)));
    }
    // The limit matters only with a rate above 0. A --max-rows given without one is still checked
    // for form but then has no effect.
    qint64 maxRows = SignalsCsvExport::defaultMaxRows;
    if (parser.isSet(u"max-rows"_s)) {
        bool ok = false;
        maxRows = parser.value(u"max-rows"_s).toLongLong(&ok);
        if (!ok || maxRows < 1)
            return fail(badOptions, u"--max-rows expects a positive number of rows, got '%1'"_s.arg(
                                        parser.value(u"max-rows"_s)));
    }
    QStringList columns;
    if (parser.isSet(u"signals"_s)) {
        const std::optional<QStringList> names = splitCsvLine(parser.value(u"signals"_s));
        if (!names)
            return fail(badOptions, u"--signals: unbalanced double quotes in '%1'"_s.arg(
                                        parser.value(u"signals"_s)));
        columns = *names;
        // Reached by a value such as "," whose cells are all empty. Without this check the empty
        // list would later be taken as the option not given, and every signal would be exported.
        if (columns.isEmpty())
            return fail(badOptions, u"No signals selected."_s);
    }

    // A file size limit fails the write with a message, as a full disk does,
    // instead of killing the export without one.
    std::signal(SIGXFSZ, SIG_IGN);

    const QString recordingPath = positional.at(1);
    // A named pipe would block the open, a device like /dev/zero never ends.
    const QFileInfo recordingInfo(recordingPath);
    // A path that does not exist passes this test on purpose, so that open() below reports the
    // system's own reason for it.
    if (recordingInfo.exists() && !recordingInfo.isFile())
        return fail(fileProblem, u"cannot open %1: not a regular file"_s.arg(recordingPath));
    QFile recordingFile(recordingPath);
    if (!recordingFile.open(QIODevice::ReadOnly))
        return fail(fileProblem,
                    u"cannot open %1: %2"_s.arg(recordingPath, recordingFile.errorString()));
    const std::optional<Recording> recording = RecordingReader::read(recordingFile);
    if (!recording)
        return fail(fileProblem,
                    u"cannot read %1: %2"_s.arg(recordingPath, recordingFile.errorString()));
    // This notice and the next describe data left out of the recording, but the export goes on and
    // can still return 0. They come before the test for an empty recording, so a file of nothing
    // but overlong lines gets its explanation first.
    if (recording->longLinesSkipped() > 0)
        err() << "polaxis-cli export: skipped " << recording->longLinesSkipped()
              << " lines longer than " << RecordingReader::maxLineLength / (1024 * 1024)
              << " MiB in " << recordingPath << '\n';
    if (recording->droppedForNewNames() > 0)
        err() << "polaxis-cli export: " << recordingPath << " names more than "
              << RecordingBuilder::maxNames << " different signals or ids; "
              << recording->droppedForNewNames()
              << " values and events of the names after those were left out\n";
    if (recording->isEmpty())
        return fail(fileProblem, u"%1 holds no recorded lines"_s.arg(recordingPath));
    // Names are matched against the recording, not the definitions, since a column needs recorded
    // values. It happens before any output, so one misspelt name does not leave a partial table.
    for (const QString &name : std::as_const(columns)) {
        if (recording->signalIndex(name) < 0)
            return fail(badOptions, u"signal '%1' does not occur in %2"_s.arg(name, recordingPath));
    }

    // Stays null without definitions, and both exports are handed that null. The options below
    // keep a plain pointer to the object, so it has to live until the writer has run.
    std::unique_ptr<SignalDefinitions> definitions;
    if (haveDefinitions) {
        const QString path = parser.isSet(u"defs"_s)
                                 ? parser.value(u"defs"_s)
                                 : RecordingWriter::definitionsCopyPath(recordingPath);
        definitions = std::make_unique<SignalDefinitions>(path);
        if (!definitions->parse())
            return fail(fileProblem, definitions->lastError());
    }

    SignalsCsvExport::Options options;
    options.signalNames = columns.isEmpty() ? recording->signalNames() : columns;
    options.rateHz = rateHz;
    options.applyMappings = parser.isSet(u"mapped"_s);
    options.definitions = definitions.get();
    // Counting first refuses a table that is too large before a byte is written. One hour at 1000
    // Hz is about 3.6 million rows, however few lines were recorded. At rate 0 the table has one
    // row per recorded line, so no limit is needed.
    if (signalsTable && rateHz > 0) {
        const qint64 rows = SignalsCsvExport::rowCount(*recording, options);
        if (rows > maxRows)
            return fail(badOptions, u"at %1 Hz the table would have %2 rows, more than --max-rows "
                                    "%3; raise --max-rows or lower --rate"_s.arg(rateHz)
                                        .arg(rows)
                                        .arg(maxRows));
    }
    // One writer serves both destinations, which keeps file and standard output identical. It
    // holds references to the locals above and so must not outlive this function.
    const CsvFile::Writer write = [&](QIODevice &device) {
        return signalsTable ? SignalsCsvExport::write(*recording, options, device)
                            : EventsCsvExport::write(*recording, definitions.get(), device);
    };

    if (parser.isSet(u"output"_s)) {
        QString error;
        if (!CsvFile::save(parser.value(u"output"_s), write, &error))
            return fail(fileProblem, u"%1: %2"_s.arg(parser.value(u"output"_s), error));
        return 0;
    }
    // The order of the three steps matters: each runs only if the one before succeeded. The
    // explicit flush is part of the test because a full disk may show only when buffered bytes are
    // pushed out. Rows already sent to standard output cannot be taken back on failure.
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || !write(out) || !out.flush())
        return fail(fileProblem, u"could not write standard output: %1"_s.arg(out.errorString()));
    return 0;
}
