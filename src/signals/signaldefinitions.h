#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct SignalInfo
{
    QString name;
    QString label;
    QString mapping; // name of a SignalMapping; need not be declared
};

struct SignalMapping
{
    QString name;
    double offset = 0.0;
    double scale = 1.0;
};

struct StateGroupInfo
{
    QString id;
    QString label;
};

struct StateInfo
{
    QString groupId;
    QString stateId;
    QString label;
    QString key; // "ST_<group>_<state>"
};

struct ErrorInfo
{
    QString name;
    qint32 code = 0;
    QString text;
};

// A line of the file that is neither blank nor a comment and declared
// nothing. Such lines are skipped; the window and the command-line tool
// report them with their reason.
struct IgnoredLine
{
    int line = 0;         // 1-based
    QString text;         // trimmed; of an over-long line only its start
    bool tooLong = false; // longer than SignalDefinitions::MaxLineLength, skipped unread
    QString reason;       // why it declared nothing, in a few words
    // A preprocessor line ("#pragma once"): at home in a file kept as a C
    // header, so no sign of a mistake.
    bool preprocessor = false;
};

// The signals, unit mappings, state groups, states and error codes declared
// in a dashboard_signals.def file. Filled by parse() and read-only after
// that: the window replaces a model wholesale rather than editing it.
//
// Lookups are exact and case-sensitive. Signals and mappings resolve to the
// first declaration of a name; groups, states and errors to the last.
class SignalDefinitions
{
public:
    // Lines longer than this many characters are skipped without being held
    // in memory: no declaration comes near it, and a file without line feeds
    // must not be read into one string.
    static constexpr qsizetype MaxLineLength = 64 * 1024;

    explicit SignalDefinitions(const QString &filePath);

    // Reads filePath from scratch. False when it is not a regular file (a
    // device, FIFO or terminal may never end, and a FIFO blocks the open)
    // or cannot be opened; malformed lines are skipped.
    bool parse();
    void clear();

    QString filePath() const { return m_filePath; }
    QString lastError() const { return m_lastError; }

    std::optional<SignalInfo> signalInfo(const QString &name) const;
    std::optional<SignalMapping> signalMapping(const QString &name) const;
    std::optional<StateInfo> stateInfo(const QString &groupId, const QString &stateId) const;
    std::optional<StateGroupInfo> stateGroup(const QString &groupId) const;
    std::optional<ErrorInfo> errorInfo(const QString &name) const;

    // What the dashboard and the exports show for a name: its declared label
    // (an error's text), else the name itself, so that whatever the device
    // sends stays readable without a declaration. signalLabel() falls back to
    // otherwise instead when that is given.
    QString signalLabel(const QString &name, const QString &otherwise = {}) const;
    QString groupLabel(const QString &groupId) const;
    QString stateLabel(const QString &groupId, const QString &stateId) const;
    QString errorText(const QString &errorId) const;

    QList<SignalInfo> signalList() const { return m_signals; }
    QStringList stateGroupIds() const;
    QList<SignalMapping> mappingList() const { return m_mappings; }
    QList<StateGroupInfo> groupList() const { return m_groups; }
    QList<StateInfo> stateList() const { return m_states; }
    QList<ErrorInfo> errorList() const { return m_errors; }
    QList<IgnoredLine> ignoredLines() const { return m_ignored; }
    // The ignored lines that look like mistakes: all but preprocessor lines.
    QList<IgnoredLine> problemLines() const;

    static QString stateKey(const QString &groupId, const QString &stateId);

    // raw * scale + offset of the signal's mapping; the raw value when the
    // signal or its mapping is not declared.
    double toPhysical(const QString &name, double raw) const;

    // Parses one trimmed, non-comment line into the model. Returns false
    // when the line declares nothing.
    bool parseLine(const QString &line);

private:
    QString m_filePath;
    QString m_lastError;

    QList<SignalInfo> m_signals;
    QList<SignalMapping> m_mappings;
    QList<StateGroupInfo> m_groups;
    QMap<QString, int> m_groupIndex;
    QList<StateInfo> m_states;
    QMap<QString, int> m_stateIndex;
    QList<ErrorInfo> m_errors;
    QMap<QString, int> m_errorIndex;
    QList<IgnoredLine> m_ignored;

    // First declaration of each signal and mapping name, so that the lookups
    // made for every routed value are not linear scans.
    QHash<QString, int> m_firstSignal;
    QHash<QString, int> m_firstMapping;
};
