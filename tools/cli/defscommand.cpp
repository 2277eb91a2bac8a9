// polaxis-cli defs: prints the model the dashboard builds from a definitions
// file, and every line it ignores, to answer "why doesn't my signal show up?".
#include "clicommands.h"

#include "signals/signaldefinitions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// One --to-physical request. The text output echoes rawText as it was typed, so 0x or
// trailing-zero spellings are not rewritten, while the conversion and the JSON output use the
// parsed raw.
struct PhysicalQuery
{
    QString name;
    QString rawText;
    double raw = 0.0;
};

// Shared by the text listing and, for values JSON has no number for, by jsonNumber(). Non-finite
// values get fixed spellings here, so both outputs name them alike.
QString formatNumber(double value)
{
    if (std::isnan(value))
        return u"nan"_s;
    if (std::isinf(value))
        return value > 0 ? u"inf"_s : u"-inf"_s;
    // Twelve significant digits hide binary rounding noise: 0.30000000000000004 prints as 0.3.
    // From 1e12 upwards the 'g' format switches to an exponent, so 1000000000000 prints as 1e+12.
    return QString::number(value, 'g', 12);
}

// JSON has no NaN or infinity, and QJsonDocument would write null for them. Such a value becomes
// the string "nan", "inf" or "-inf" instead, so a reader of the JSON must accept a number or a
// string here.
QJsonValue jsonNumber(double value)
{
    if (std::isfinite(value))
        return value;
    return formatNumber(value);
}

// Builds the whole object before anything is printed. A list without entries still appears as an
// empty array, so scripts can rely on all six keys. The caller may add a seventh, "physical".
QJsonObject modelToJson(const SignalDefinitions &defs)
{
    QJsonArray signalArray;
    for (const SignalInfo &s : defs.signalList())
        signalArray.append(
            QJsonObject{{u"name"_s, s.name}, {u"label"_s, s.label}, {u"mapping"_s, s.mapping}});
    QJsonArray mappingArray;
    for (const SignalMapping &m : defs.mappingList())
        mappingArray.append(QJsonObject{{u"name"_s, m.name},
                                        {u"offset"_s, jsonNumber(m.offset)},
                                        {u"scale"_s, jsonNumber(m.scale)}});
    QJsonArray groupArray;
    for (const StateGroupInfo &g : defs.groupList())
        groupArray.append(QJsonObject{{u"id"_s, g.id}, {u"label"_s, g.label}});
    QJsonArray stateArray;
    for (const StateInfo &s : defs.stateList())
        stateArray.append(QJsonObject{{u"groupId"_s, s.groupId},
                                      {u"stateId"_s, s.stateId},
                                      {u"label"_s, s.label},
                                      {u"key"_s, s.key}});
    QJsonArray errorArray;
    for (const ErrorInfo &e : defs.errorList())
        errorArray.append(
            QJsonObject{{u"name"_s, e.name}, {u"code"_s, e.code}, {u"text"_s, e.text}});
    QJsonArray ignoredArray;
    for (const IgnoredLine &line : defs.ignoredLines()) {
        QJsonObject entry{
            {u"line"_s, line.line}, {u"text"_s, line.text}, {u"reason"_s, line.reason}};
        // The key is present only on lines marked too long, so its absence means false. The text
        // output marks the same lines with a trailing "...".
        if (line.tooLong)
            entry.insert(u"tooLong"_s, true);
        ignoredArray.append(entry);
    }
    return QJsonObject{{u"signals"_s, signalArray}, {u"mappings"_s, mappingArray},
                       {u"groups"_s, groupArray},   {u"states"_s, stateArray},
                       {u"errors"_s, errorArray},   {u"ignored"_s, ignoredArray}};
}

// Writes the declared model only. The ignored lines are left to the caller, which sends them to
// standard error so that they stay out of a redirected listing.
void printModel(QTextStream &out, const SignalDefinitions &defs)
{
    const auto signalList = defs.signalList();
    out << "Signals (" << signalList.size() << "):\n";
    for (const SignalInfo &s : signalList) {
        out << "  " << s.name << "  \"" << s.label << "\"  mapping " << s.mapping;
        // A signal may name a mapping that the file never declares. That does not stop the listing
        // or change the exit status, so it is pointed out on the signal's own line.
        if (!defs.signalMapping(s.mapping))
            out << " (not declared: values shown unconverted)";
        out << '\n';
    }
    const auto mappings = defs.mappingList();
    out << "Mappings (" << mappings.size() << "):\n";
    for (const SignalMapping &m : mappings)
        out << "  " << m.name << "  offset " << formatNumber(m.offset) << "  scale "
            << formatNumber(m.scale) << '\n';
    const auto groups = defs.groupList();
    out << "State groups (" << groups.size() << "):\n";
    for (const StateGroupInfo &g : groups)
        out << "  " << g.id << "  \"" << g.label << "\"\n";
    const auto states = defs.stateList();
    out << "States (" << states.size() << "):\n";
    for (const StateInfo &s : states)
        out << "  " << s.key << "  \"" << s.label << "\"\n";
    const auto errors = defs.errorList();
    out << "Errors (" << errors.size() << "):\n";
    for (const ErrorInfo &e : errors)
        out << "  " << e.name << "  " << e.code << "  \"" << e.text << "\"\n";
}

} // namespace

// Returns 0 on success, 1 for bad arguments, 2 when the definitions cannot be parsed and 3 when
// the model was printed but a --to-physical signal is not declared. Ignored lines alone leave the
// status at 0.
int runDefsCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Parses a dashboard_signals.def exactly as the dashboard does and prints the "
        "signals, mappings, state groups, states and errors it declares, followed by "
        "every line that declared nothing and why."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({u"json"_s, u"Print one JSON object instead of text."_s});
    parser.addOption({u"to-physical"_s,
                      u"Print the physical value of RAW for signal NAME (repeatable)."_s,
                      u"NAME=RAW"_s});
    parser.addPositionalArgument(u"FILE"_s, u"The definitions file."_s);
    // process() takes the first list entry as the program name, which is why one is put in front
    // of the arguments. It ends the process itself on an unknown option, --help or --version, so
    // the code below sees accepted options only.
    parser.process(QStringList{u"polaxis-cli defs"_s} + arguments);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        err << "Usage: polaxis-cli defs [--json] [--to-physical NAME=RAW]... FILE\n";
        return 1;
    }

    // Every pair is checked before the file is opened, so a mistyped number is reported as a bad
    // argument even when the file is missing too.
    QList<PhysicalQuery> queries;
    for (const QString &pair : parser.values(u"to-physical"_s)) {
        // The last '=' splits the pair, because a number cannot contain one but a name might:
        // "a=b=3" asks for signal "a=b" with the raw value 3.
        const qsizetype eq = pair.lastIndexOf(u'=');
        bool ok = false;
        PhysicalQuery query;
        // An '=' at position 0 means an empty name and -1 means no '=' at all. Both leave ok false
        // and end in the same message as a bad number such as "speed=fast".
        if (eq > 0) {
            query.name = pair.left(eq);
            query.rawText = pair.mid(eq + 1);
            query.raw = query.rawText.toDouble(&ok);
        }
        if (!ok) {
            err << "polaxis-cli defs: --to-physical expects NAME=RAW with a number, got '" << pair
                << "'\n";
            return 1;
        }
        queries.append(query);
    }

    SignalDefinitions defs(positional.first());
    if (!defs.parse()) {
        err << defs.lastError() << '\n';
        return 2;
    }

    // A value for a signal the file does not declare would be the raw value
    // passed through: a result that looks right and is not.
    bool allDeclared = true;
    // The index moves on only when an entry is kept. After removeAt(i) the next query sits at i,
    // and stepping forward would skip it. With queries A, X, B and X undeclared, i stays 1 and B
    // is looked at next.
    for (qsizetype i = 0; i < queries.size();) {
        if (defs.signalInfo(queries.at(i).name)) {
            ++i;
            continue;
        }
        err << "polaxis-cli defs: signal '" << queries.at(i).name << "' is not declared in "
            << defs.filePath() << '\n';
        queries.removeAt(i);
        allDeclared = false;
    }
    // The model and the remaining queries are still printed after an undeclared name, and the
    // status is what tells a script that some answers are missing.
    const int status = allDeclared ? 0 : 3;

    if (parser.isSet(u"json"_s)) {
        QJsonObject root = modelToJson(defs);
        // "physical" is left out when no query was given and also when every one was dropped as
        // undeclared.
        if (!queries.isEmpty()) {
            QJsonArray physical;
            for (const PhysicalQuery &q : queries)
                physical.append(
                    QJsonObject{{u"name"_s, q.name},
                                {u"raw"_s, jsonNumber(q.raw)},
                                {u"value"_s, jsonNumber(defs.toPhysical(q.name, q.raw))}});
            root.insert(u"physical"_s, physical);
        }
        // The JSON path returns without warnings on standard error, since the "ignored" array
        // already carries the lines and their reasons.
        out << QJsonDocument(root).toJson(QJsonDocument::Indented);
        return status;
    }

    printModel(out, defs);
    for (const PhysicalQuery &q : queries)
        out << q.name << ' ' << q.rawText << " -> " << formatNumber(defs.toPhysical(q.name, q.raw))
            << '\n';
    // Pushes the buffered listing out before the first warning is written, so that on a terminal,
    // where both streams meet, the warnings follow the model.
    out.flush();
    // The reason in the words the window's status bar uses.
    for (const IgnoredLine &line : defs.ignoredLines()) {
        err << defs.filePath() << ':' << line.line << ": warning: " << line.reason << ": "
            << line.text << (line.tooLong ? "...\n" : "\n");
    }
    return status;
}
