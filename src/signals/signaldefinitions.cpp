/*
 * Reads a definitions file into lists of declarations and answers lookups by name from them.
 * parse() empties the model, reads the file in bounded pieces and passes each trimmed line that is
 * neither blank nor a comment to parseLine(), which tries one pattern per macro; a refused line is
 * kept with its number and a reason. Each list has a companion index from name to position, and
 * the lookups go through it. Positions stay valid because the lists only grow until clear()
 * empties lists and indexes together.
 */
#include "signaldefinitions.h"

#include "definitionlineproblem.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Numbers are ASCII digits: with Unicode properties on (which identifiers
// need), \d would also match digits of other scripts that no conversion
// reads.
const QRegularExpression &mappingPattern()
{
    // Static, so the pattern is compiled once. Like the four patterns below it is tied to the
    // start of the line but not to its end: text after the closing parenthesis, such as a trailing
    // comment, is accepted.
    static const QRegularExpression re(
        uR"re(^\s*DASHBOARD_MAPPING\s*\(\s*(\w+)\s*,\s*(-?[0-9]+\.?[0-9]*)\s*,\s*(-?[0-9]+\.?[0-9]*)\s*\))re"_s,
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &signalPattern()
{
    // The label needs at least one character and cannot contain a double quote.
    static const QRegularExpression re(
        uR"re(^\s*DASHBOARD_SIGNAL\s*\(\s*(\w+)\s*,\s*"([^"]+)"\s*,\s*(\w+)\s*\))re"_s,
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &groupPattern()
{
    static const QRegularExpression re(
        uR"re(^\s*DASHBOARD_STATE_GROUP\s*\(\s*(\w+)\s*,\s*"([^"]+)"\s*\))re"_s,
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &statePattern()
{
    // After the macro name only blanks and a parenthesis may follow, so a DASHBOARD_STATE_GROUP
    // line does not match here and the order in which parseLine() tries the patterns does not
    // matter.
    static const QRegularExpression re(
        uR"re(^\s*DASHBOARD_STATE\s*\(\s*(\w+)\s*,\s*(\w+)\s*,\s*"([^"]+)"\s*\))re"_s,
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &errorPattern()
{
    static const QRegularExpression re(
        uR"re(^\s*DASHBOARD_ERROR\s*\(\s*(\w+)\s*,\s*(-?[0-9]+)\s*,\s*"([^"]+)"\s*\))re"_s,
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Turns the -1 that the lookups use for an unknown name into an empty result. The entry is
// returned as a copy, so it stays usable after the model is gone.
template<typename T>
std::optional<T> entryAt(const QList<T> &list, int index)
{
    if (index < 0 || index >= list.size())
        return std::nullopt;
    return list.at(index);
}

} // namespace

SignalDefinitions::SignalDefinitions(const QString &filePath)
    : m_filePath(filePath)
{}

// Lists and indexes must be emptied together, or an index would point past the end of its list.
// The file path and the last error stay.
void SignalDefinitions::clear()
{
    m_signals.clear();
    m_mappings.clear();
    m_groups.clear();
    m_groupIndex.clear();
    m_states.clear();
    m_stateIndex.clear();
    m_errors.clear();
    m_errorIndex.clear();
    m_ignored.clear();
    m_firstSignal.clear();
    m_firstMapping.clear();
}

bool SignalDefinitions::parse()
{
    // Comes before the checks, so a failed parse leaves an empty model and not the previous
    // content.
    clear();
    const QFileInfo info(m_filePath);
    // A missing file passes this test and is reported by the failed open below.
    if (info.exists() && !info.isFile()) {
        m_lastError = u"Not a regular file: %1"_s.arg(m_filePath);
        return false;
    }
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_lastError = u"Could not open file: %1"_s.arg(m_filePath);
        return false;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    // What an over-long line keeps for its warning.
    constexpr qsizetype KeptStart = 60;
    // Read at most one character past the bound: a piece that long is the
    // start of an over-long line, and the rest of it is read and dropped in
    // pieces of that size until one comes back shorter (its end).
    constexpr qsizetype Piece = MaxLineLength + 1;
    int lineNumber = 0;
    QString line;
    while (in.readLineInto(&line, Piece)) {
        ++lineNumber;
        // A line of exactly 65536 characters is still parsed; one more fills the piece and marks
        // the line as too long.
        if (line.size() == Piece) {
            m_ignored.append({lineNumber, line.left(KeptStart).trimmed(), true,
                              u"longer than %1 characters"_s.arg(MaxLineLength)});
            // A line of 200000 characters comes as three full pieces and a rest of 3389, and
            // counts as one line in lineNumber. The second condition ends the loop when the file
            // stops right after a full piece.
            while (line.size() == Piece && in.readLineInto(&line, Piece)) {
            }
            continue;
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u"//") || trimmed.startsWith(u"/*"))
            continue;
        if (!parseLine(trimmed))
            m_ignored.append({lineNumber, trimmed, false, definitionLineProblem(trimmed),
                              isPreprocessorLine(trimmed)});
    }
    return true;
}

bool SignalDefinitions::parseLine(const QString &line)
{
    QRegularExpressionMatch m = mappingPattern().match(line);
    if (m.hasMatch()) {
        // A number too large for a double does not convert: such a mapping
        // would turn every value of its signals into inf or nan.
        bool offsetOk = false;
        bool scaleOk = false;
        // The file gives the offset before the scale: (DECI_DEG_C, 0, 0.1) means offset 0 and
        // scale 0.1.
        SignalMapping mapping{m.captured(1), m.captured(2).toDouble(&offsetOk),
                              m.captured(3).toDouble(&scaleOk)};
        if (!offsetOk || !scaleOk)
            return false;
        // The size before the append is the position the new entry gets, so the index is written
        // first. A repeated name is still listed, but lookups keep finding the first one.
        if (!m_firstMapping.contains(mapping.name))
            m_firstMapping.insert(mapping.name, int(m_mappings.size()));
        m_mappings.append(mapping);
        return true;
    }
    m = signalPattern().match(line);
    if (m.hasMatch()) {
        SignalInfo info{m.captured(1), m.captured(2), m.captured(3)};
        if (!m_firstSignal.contains(info.name))
            m_firstSignal.insert(info.name, int(m_signals.size()));
        m_signals.append(info);
        return true;
    }
    m = groupPattern().match(line);
    if (m.hasMatch()) {
        // insert() replaces an earlier position, so the last declaration of a group wins, unlike
        // for signals and mappings.
        m_groupIndex.insert(m.captured(1), int(m_groups.size()));
        m_groups.append({m.captured(1), m.captured(2)});
        return true;
    }
    m = statePattern().match(line);
    if (m.hasMatch()) {
        const QString groupId = m.captured(1);
        // A state may come before its group or without one. The group is then added with its id as
        // label, and a later DASHBOARD_STATE_GROUP line takes over the index entry.
        if (!m_groupIndex.contains(groupId)) {
            m_groupIndex.insert(groupId, int(m_groups.size()));
            m_groups.append({groupId, groupId});
        }
        const QString key = stateKey(groupId, m.captured(2));
        m_stateIndex.insert(key, int(m_states.size()));
        m_states.append({groupId, m.captured(2), m.captured(3), key});
        return true;
    }
    m = errorPattern().match(line);
    if (m.hasMatch()) {
        bool ok = false;
        qint32 code = m.captured(2).toInt(&ok, 10);
        // Too many digits for an int, as in 99999999999: the error keeps its name and text and
        // gets code 0.
        if (!ok)
            code = 0;
        m_errorIndex.insert(m.captured(1), int(m_errors.size()));
        m_errors.append({m.captured(1), code, m.captured(3)});
        return true;
    }
    return false;
}

std::optional<SignalInfo> SignalDefinitions::signalInfo(const QString &name) const
{
    return entryAt(m_signals, m_firstSignal.value(name, -1));
}

std::optional<SignalMapping> SignalDefinitions::signalMapping(const QString &name) const
{
    return entryAt(m_mappings, m_firstMapping.value(name, -1));
}

std::optional<StateInfo> SignalDefinitions::stateInfo(const QString &groupId,
                                                      const QString &stateId) const
{
    return entryAt(m_states, m_stateIndex.value(stateKey(groupId, stateId), -1));
}

std::optional<StateGroupInfo> SignalDefinitions::stateGroup(const QString &groupId) const
{
    return entryAt(m_groups, m_groupIndex.value(groupId, -1));
}

std::optional<ErrorInfo> SignalDefinitions::errorInfo(const QString &name) const
{
    return entryAt(m_errors, m_errorIndex.value(name, -1));
}

// With the template's definitions, "temperature" gives "Board temperature [degC]"; an undeclared
// "rpm" gives "Speed" if that is passed as otherwise, and "rpm" if nothing is.
QString SignalDefinitions::signalLabel(const QString &name, const QString &otherwise) const
{
    const std::optional<SignalInfo> info = signalInfo(name);
    if (info && !info->label.isEmpty())
        return info->label;
    return otherwise.isEmpty() ? name : otherwise;
}

QString SignalDefinitions::groupLabel(const QString &groupId) const
{
    const std::optional<StateGroupInfo> group = stateGroup(groupId);
    return group && !group->label.isEmpty() ? group->label : groupId;
}

QString SignalDefinitions::stateLabel(const QString &groupId, const QString &stateId) const
{
    const std::optional<StateInfo> info = stateInfo(groupId, stateId);
    return info && !info->label.isEmpty() ? info->label : stateId;
}

QString SignalDefinitions::errorText(const QString &errorId) const
{
    const std::optional<ErrorInfo> info = errorInfo(errorId);
    return info && !info->text.isEmpty() ? info->text : errorId;
}

QList<IgnoredLine> SignalDefinitions::problemLines() const
{
    QList<IgnoredLine> problems;
    for (const IgnoredLine &line : m_ignored) {
        // Over-long lines count as problems even if they start with #, because parse() leaves
        // their preprocessor flag false.
        if (!line.preprocessor)
            problems.append(line);
    }
    return problems;
}

QStringList SignalDefinitions::stateGroupIds() const
{
    QStringList ids;
    ids.reserve(m_groups.size());
    // One id per list entry in file order, so an id declared twice appears twice.
    for (const StateGroupInfo &group : m_groups)
        ids.append(group.id);
    return ids;
}

QString SignalDefinitions::stateKey(const QString &groupId, const QString &stateId)
{
    // Group MODE and state RUN give ST_MODE_RUN. parseLine() and stateInfo() both build the key
    // here, which keeps storing and finding in step.
    return u"ST_%1_%2"_s.arg(groupId, stateId);
}

double SignalDefinitions::toPhysical(const QString &name, double raw) const
{
    // Works on positions instead of calling signalInfo() and signalMapping(), which would copy
    // whole entries for each value.
    const int signalIndex = m_firstSignal.value(name, -1);
    if (signalIndex < 0)
        return raw;
    const int mappingIndex = m_firstMapping.value(m_signals.at(signalIndex).mapping, -1);
    if (mappingIndex < 0)
        return raw;
    const SignalMapping &mapping = m_mappings.at(mappingIndex);
    // A raw 235 with scale 0.1 and offset 0 becomes 23.5.
    return raw * mapping.scale + mapping.offset;
}
