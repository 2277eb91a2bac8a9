/*
 * Re-reads a line the parser turned down and words the first fault it finds.
 * definitionLineProblem() takes the leading word, looks it up in the table from macros(), splits
 * what follows the parenthesis into arguments, and hands each one with its table entry to
 * argumentProblem(). The checks go from the outer shape of the line inwards, so each may rely on
 * what the earlier ones settled. Only the constant table and the compiled patterns outlive a call.
 */
#include "definitionlineproblem.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

enum class Kind { Name, Number, Code, Text };

struct Argument
{
    Kind kind;
    const char16_t *what;
};

// The arguments stand in the order the line must give them, and the length of the list is the
// count the line is held to. A macro without an entry here is reported as unknown.
struct Macro
{
    const char16_t *name;
    QList<Argument> arguments;
};

const QList<Macro> &macros()
{
    // Static because definitionLineProblem() holds a pointer to an entry while it checks the line.
    static const QList<Macro> known{
        {u"DASHBOARD_MAPPING",
         {{Kind::Name, u"name"}, {Kind::Number, u"offset"}, {Kind::Number, u"scale"}}},
        {u"DASHBOARD_SIGNAL",
         {{Kind::Name, u"name"}, {Kind::Text, u"label"}, {Kind::Name, u"mapping"}}},
        {u"DASHBOARD_STATE_GROUP", {{Kind::Name, u"group"}, {Kind::Text, u"label"}}},
        {u"DASHBOARD_STATE",
         {{Kind::Name, u"group"}, {Kind::Name, u"state"}, {Kind::Text, u"label"}}},
        {u"DASHBOARD_ERROR", {{Kind::Name, u"name"}, {Kind::Code, u"code"}, {Kind::Text, u"text"}}},
    };
    return known;
}

// The same classes of characters as the parser's patterns.
bool isName(const QString &text)
{
    static const QRegularExpression re(u"^\\w+$"_s, QRegularExpression::UseUnicodePropertiesOption);
    return re.match(text).hasMatch();
}

bool isNumber(const QString &text)
{
    // Accepts "-5", "0.1" and "3."; refuses ".5", "+1" and "1e3".
    static const QRegularExpression re(u"^-?[0-9]+\\.?[0-9]*$"_s);
    return re.match(text).hasMatch();
}

bool isCode(const QString &text)
{
    static const QRegularExpression re(u"^-?[0-9]+$"_s);
    return re.match(text).hasMatch();
}

// Two words with only blanks between them: what a forgotten comma leaves.
bool looksLikeTwoArguments(const QString &text)
{
    // Matches MODE "Idle" but not "Board temperature" in its quotes: a quoted text counts as one
    // word, blanks included.
    static const QRegularExpression re(u"^(\"[^\"]*\"|[^\\s\"]+)\\s+(\"[^\"]*\"|[^\\s\"]+)$"_s);
    return re.match(text).hasMatch();
}

// An argument as a reason quotes it: a huge number cut short.
QString quoted(const QString &text)
{
    constexpr qsizetype shown = 40;
    // 41 characters or more become the first 39 and an ellipsis, 40 in all.
    return text.size() > shown ? text.left(shown - 1) + u'\u2026' : text;
}

QString argumentProblem(const Argument &argument, const QString &text)
{
    const QString what = QString::fromUtf16(argument.what);
    if (text.isEmpty())
        return u"missing %1"_s.arg(what);
    switch (argument.kind) {
    case Kind::Name:
        if (!isName(text))
            return u"%1 is not a name: %2"_s.arg(what, quoted(text));
        break;
    case Kind::Number:
        if (!isNumber(text))
            return u"%1 is not a number: %2"_s.arg(what, quoted(text));
        {
            // The pattern sets no limit on the digits, so a 1 followed by 400 zeros gets this far
            // and fails only in the conversion, as it does in the parser.
            bool ok = false;
            text.toDouble(&ok);
            if (!ok)
                return u"%1 is out of range: %2"_s.arg(what, quoted(text));
        }
        break;
    case Kind::Code:
        if (!isCode(text))
            return u"%1 is not a whole number: %2"_s.arg(what, quoted(text));
        break;
    case Kind::Text:
        // The length test catches a lone double quote, which both starts and ends with one.
        if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"'))
            return u"%1 is not in double quotes: %2"_s.arg(what, quoted(text));
        if (text.size() == 2)
            return u"empty %1"_s.arg(what);
        // Reached by "a""b": its four quotes balance, so the splitting below lets it through as
        // one argument.
        if (text.mid(1, text.size() - 2).contains(u'"'))
            return u"%1 holds a double quote, which cannot be written"_s.arg(what);
        break;
    }
    return {};
}

} // namespace

bool isPreprocessorLine(const QString &line)
{
    return line.startsWith(u'#');
}

QString definitionLineProblem(const QString &line)
{
    if (isPreprocessorLine(line))
        return u"preprocessor line"_s;
    // The inside and the end of a block comment: a comment only on the
    // line where it starts.
    if (line.startsWith(u'*'))
        return u"not a comment: only lines starting with // or /* are"_s;
    static const QRegularExpression head(u"^(\\w+)\\s*(\\(?)"_s,
                                         QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = head.match(line);
    if (!m.hasMatch())
        return u"not a declaration"_s;
    const QString name = m.captured(1);
    const bool open = !m.captured(2).isEmpty();
    const Macro *macro = nullptr;
    for (const Macro &candidate : macros()) {
        if (name == QString::fromUtf16(candidate.name))
            macro = &candidate;
    }
    // Only a word followed by a parenthesis looks like a macro call; without one the line may be
    // plain prose.
    if (!macro)
        return open ? u"unknown macro %1"_s.arg(name) : u"not a declaration"_s;
    if (!open)
        return u"missing opening parenthesis"_s;

    // The arguments up to the closing parenthesis; commas and parentheses
    // inside double quotes belong to a text.
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool closed = false;
    // Starts right behind the opening parenthesis. The quotes stay in the argument for the later
    // text check: (MODE, IDLE, "Idle, cold") gives MODE, IDLE and "Idle, cold". Whatever follows
    // the closing parenthesis is not looked at.
    for (qsizetype i = m.capturedEnd(); i < line.size() && !closed; ++i) {
        const QChar c = line.at(i);
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && c == u',') {
            arguments << current.trimmed();
            current.clear();
        } else if (!quoted && c == u')') {
            closed = true;
        } else {
            current += c;
        }
    }
    if (!closed)
        return quoted ? u"unclosed double quote"_s : u"unclosed parenthesis"_s;
    // No comma follows the last argument, so it is added here; empty parentheses give one empty
    // argument.
    arguments << current.trimmed();

    const qsizetype expected = macro->arguments.size();
    if (arguments.size() < expected) {
        // (A 0, 1) for a mapping splits into "A 0" and "1", and the first of these gives the
        // forgotten comma away.
        for (const QString &argument : std::as_const(arguments)) {
            if (looksLikeTwoArguments(argument))
                return u"missing comma"_s;
        }
        if (name == u"DASHBOARD_SIGNAL" && arguments.size() == 2)
            return u"the signal names no mapping"_s;
    }
    if (arguments.size() != expected)
        return u"%1 takes %2 arguments, not %3"_s.arg(name).arg(expected).arg(arguments.size());
    for (qsizetype i = 0; i < expected; ++i) {
        const QString problem = argumentProblem(macro->arguments.at(i), arguments.at(i));
        if (!problem.isEmpty())
            return problem;
    }
    return u"declares nothing"_s;
}
