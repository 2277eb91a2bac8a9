// Writes arbitrary bytes to a real definitions file, parses it and makes
// every lookup: each declared name must resolve to the declaration the
// lookup rules promise (first for signals and mappings, last for groups,
// states and errors), toPhysical must apply exactly that mapping, every
// ignored line must declare nothing and carry its reason, and a second parse must give the same
// model.
#include "fuzzsupport.h"

#include "signals/signaldefinitions.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>

namespace {

// Compares the bits, so 0.0 and -0.0 count as different, which the -0.0 probe below relies on. Two
// nans are equal whatever bits they carry.
bool sameNumber(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

bool sameMapping(const SignalMapping &a, const SignalMapping &b)
{
    return a.name == b.name && sameNumber(a.offset, b.offset) && sameNumber(a.scale, b.scale);
}

// The key is a pointer to member such as &SignalInfo::name, so one scan serves several record
// types. With duplicates the earliest entry is returned, as a copy.
template<typename T, typename Key>
std::optional<T> firstWith(const QList<T> &list, Key key, const QString &value)
{
    for (const T &entry : list) {
        if (entry.*key == value)
            return entry;
    }
    return std::nullopt;
}

// Scans from the back, so of two groups with the same id the later declaration is the one
// returned.
template<typename T, typename Key>
std::optional<T> lastWith(const QList<T> &list, Key key, const QString &value)
{
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if ((*it).*key == value)
            return *it;
    }
    return std::nullopt;
}

// The whole model as text, to compare two parses.
QString describe(const SignalDefinitions &defs)
{
    // The marks \1 and \2 end fields and records, so that "ab" followed by "c" does not read like
    // "a" followed by "bc".
    QString text;
    for (const SignalInfo &s : defs.signalList())
        text += s.name + u'\1' + s.label + u'\1' + s.mapping + u'\2';
    // 17 significant digits keep any two different finite doubles apart in the text.
    for (const SignalMapping &m : defs.mappingList())
        text += m.name + u'\1' + QString::number(m.offset, 'g', 17) + u'\1'
                + QString::number(m.scale, 'g', 17) + u'\2';
    for (const StateGroupInfo &g : defs.groupList())
        text += g.id + u'\1' + g.label + u'\2';
    for (const StateInfo &s : defs.stateList())
        text += s.key + u'\1' + s.label + u'\2';
    for (const ErrorInfo &e : defs.errorList())
        text += e.name + u'\1' + QString::number(e.code) + u'\1' + e.text + u'\2';
    for (const IgnoredLine &line : defs.ignoredLines())
        text += QString::number(line.line) + u'\1' + line.text + u'\1'
                + QString::number(line.tooLong) + u'\2';
    return text;
}

// Works for undeclared names too: these must give raw back unchanged, and so must a signal whose
// mapping is not declared. With offset -40 and scale 0.5, raw 3.5 must become 3.5 * 0.5 - 40 =
// -38.25.
void checkSignal(const SignalDefinitions &defs, const QString &name, double raw)
{
    const auto info = defs.signalInfo(name);
    const auto first = firstWith(defs.signalList(), &SignalInfo::name, name);
    // Has to come before first is dereferenced: once this holds, info having a value means first
    // has one.
    check(info.has_value() == first.has_value());
    double expected = raw;
    if (info) {
        check(info->label == first->label && info->mapping == first->mapping);
        const auto mapping = defs.signalMapping(info->mapping);
        if (mapping)
            expected = raw * mapping->scale + mapping->offset;
    }
    // The bits must match, so expected has to be computed in the same order as the real code,
    // scale before offset.
    check(sameNumber(defs.toPhysical(name, raw), expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeInputFile(data, size, ".def");

    SignalDefinitions defs(path);
    // No input may make parse() fail: lines it cannot use belong in ignoredLines().
    check(defs.parse());
    check(defs.lastError().isEmpty());

    for (const SignalInfo &s : defs.signalList()) {
        check(!s.name.isEmpty() && !s.label.isEmpty() && !s.mapping.isEmpty());
        checkSignal(defs, s.name, 3.5);
        // Reveals a mapping applied where there is none: even scale 1 and offset 0 would turn -0.0
        // into 0.0.
        checkSignal(defs, s.name, -0.0);
    }
    for (const SignalMapping &m : defs.mappingList()) {
        check(std::isfinite(m.offset) && std::isfinite(m.scale));
        const auto found = defs.signalMapping(m.name);
        // A repeated name comes up once for each of its entries, and each time the lookup must
        // give the first. The scan cannot come back empty, since m itself is in the list.
        check(found
              && sameMapping(*found, *firstWith(defs.mappingList(), &SignalMapping::name, m.name)));
    }
    const QStringList groupIds = defs.stateGroupIds();
    check(groupIds.size() == defs.groupList().size());
    for (const StateGroupInfo &g : defs.groupList()) {
        const auto found = defs.stateGroup(g.id);
        check(found
              && found->label == lastWith(defs.groupList(), &StateGroupInfo::id, g.id)->label);
    }
    for (const StateInfo &s : defs.stateList()) {
        check(s.key == SignalDefinitions::stateKey(s.groupId, s.stateId));
        // Holds for a state whose group has no declaration of its own as well: the group must
        // still be found.
        check(defs.stateGroup(s.groupId).has_value());
        const auto found = defs.stateInfo(s.groupId, s.stateId);
        check(found && found->label == lastWith(defs.stateList(), &StateInfo::key, s.key)->label);
    }
    for (const ErrorInfo &e : defs.errorList()) {
        const auto found = defs.errorInfo(e.name);
        const auto last = lastWith(defs.errorList(), &ErrorInfo::name, e.name);
        check(found && found->code == last->code && found->text == last->text);
    }
    int previousLine = 0;
    for (const IgnoredLine &line : defs.ignoredLines()) {
        // Starting from 0, this demands line numbers from 1 upwards, in file order, with no line
        // reported twice.
        check(line.line > previousLine);
        previousLine = line.line;
        check(!line.text.isEmpty() || line.tooLong);
        // Every skip is explained, and only directives go unreported.
        check(!line.reason.isEmpty());
        check(line.tooLong || line.preprocessor == line.text.startsWith(u'#'));
        if (!line.tooLong) {
            // A fresh object for each line, so the refusal cannot depend on what other lines
            // declared.
            SignalDefinitions scratch(QString{});
            check(!scratch.parseLine(line.text));
        }
    }

    // Names that appear anywhere in the file, declared or not, looked up
    // every way: misses must stay misses, case and all.
    static const QRegularExpression word(QStringLiteral("\\w+"));
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    int words = 0;
    // The cap bounds the cost of an input, since each word scans all the lists.
    for (auto it = word.globalMatch(text); it.hasNext() && words < 64; ++words) {
        const QString name = it.next().captured();
        checkSignal(defs, name, 2.0);
        // Comparing presence is enough here, because the content of declared entries was checked
        // above.
        check(defs.signalMapping(name).has_value()
              == firstWith(defs.mappingList(), &SignalMapping::name, name).has_value());
        check(defs.stateGroup(name).has_value()
              == lastWith(defs.groupList(), &StateGroupInfo::id, name).has_value());
        check(defs.errorInfo(name).has_value()
              == lastWith(defs.errorList(), &ErrorInfo::name, name).has_value());
        check(
            defs.stateInfo(name, name).has_value()
            == lastWith(defs.stateList(), &StateInfo::key, SignalDefinitions::stateKey(name, name))
                   .has_value());
    }

    // Taken before the second parse() on the same object, which must replace the model: appending
    // to it would list each entry twice.
    const QString first = describe(defs);
    check(defs.parse());
    check(describe(defs) == first);
    return 0;
}
