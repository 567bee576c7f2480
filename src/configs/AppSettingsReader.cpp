/*
 * Parses INI bytes against a list of known keys and returns usable values together with numbered
 * problems. read() walks the lines once, carrying the current section and whether it is known;
 * each key line is joined to its section, looked up and passed to normalized(), which accepts,
 * rewrites or refuses the value according to its kind. A refused line adds a problem, worded with
 * expected(), and the walk goes on. Nothing is kept between calls, and supplying defaults is left
 * to the caller.
 */
#include "AppSettingsReader.h"

#include "SentryDsn.h"

#include <QSet>
#include <QStringDecoder>
#include <QUrl>

namespace {
// Key names are shown in problems; a long one is cut so that a pasted text stays short.
QString shownName(const QString &name)
{
    constexpr qsizetype kMax = 40;
    // A name of 41 characters is shown as its first 40 and an ellipsis.
    return name.size() <= kMax ? name : name.left(kMax) + QStringLiteral("…");
}

// The index points into the caller's list, so that list must outlive it and stay unchanged
// meanwhile.
QHash<QString, const AppSettingsReader::Key *> indexOf(const QList<AppSettingsReader::Key> &keys)
{
    QHash<QString, const AppSettingsReader::Key *> index;
    for (const AppSettingsReader::Key &key : keys)
        index.insert(key.name, &key);
    return index;
}

QSet<QString> sectionsOf(const QList<AppSettingsReader::Key> &keys)
{
    QSet<QString> sections;
    for (const AppSettingsReader::Key &key : keys) {
        // "auth/password" yields "auth"; a name without a slash belongs to the root and adds no
        // section.
        const qsizetype slash = key.name.indexOf(QLatin1Char('/'));
        if (slash > 0)
            sections.insert(key.name.left(slash));
    }
    return sections;
}
} // namespace

// An empty optional means refused, while an optional holding an empty text is a valid empty value;
// callers must not mix the two.
std::optional<QString> AppSettingsReader::normalized(const Key &key, const QString &value)
{
    switch (key.kind) {
    case Kind::Text:
        // Not even trimmed, because a blank may be part of a password.
        return value;
    case Kind::Url: {
        // Empty is allowed only where the default is empty (an optional service).
        if (value.isEmpty())
            return key.defaultValue.isEmpty() ? std::optional<QString>(value) : std::nullopt;
        const QUrl url(value, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // The host test catches addresses that parse but lead nowhere: "localhost:8765" is read
        // with "localhost" as its scheme and is refused. The accepted text is returned as written,
        // not as QUrl would rewrite it.
        if (!url.isValid() || url.host().isEmpty()
            || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return std::nullopt;
        return value;
    }
    case Kind::Number: {
        bool ok = false;
        const qint64 number = value.trimmed().toLongLong(&ok);
        // With limits 1 and 86400, " 1800 " comes back as "1800", while "0", "90000" and "30.5"
        // are refused.
        if (!ok || number < key.min || number > key.max)
            return std::nullopt;
        return QString::number(number);
    }
    case Kind::Dsn:
        if (value.isEmpty() || SentryDsn::parse(value))
            return value;
        return std::nullopt;
    case Kind::Boolean: {
        // Case and outer blanks do not matter, so " Yes" becomes "true" and users of the value
        // compare with one spelling.
        const QString word = value.trimmed().toLower();
        if (word == QLatin1String("true") || word == QLatin1String("yes")
            || word == QLatin1String("on") || word == QLatin1String("1"))
            return QStringLiteral("true");
        if (word == QLatin1String("false") || word == QLatin1String("no")
            || word == QLatin1String("off") || word == QLatin1String("0"))
            return QStringLiteral("false");
        return std::nullopt;
    }
    }
    return std::nullopt;
}

// The wording mirrors the tests in normalized(); a rule changed there needs its text changed here.
QString AppSettingsReader::expected(const Key &key)
{
    switch (key.kind) {
    case Kind::Text:
        return QStringLiteral("text");
    case Kind::Url:
        return key.defaultValue.isEmpty() ? QStringLiteral("an http(s) address or nothing")
                                          : QStringLiteral("an http(s) address");
    case Kind::Number:
        return QStringLiteral("a whole number from %1 to %2").arg(key.min).arg(key.max);
    case Kind::Boolean:
        return QStringLiteral("true or false");
    case Kind::Dsn:
        return QStringLiteral("a Sentry DSN (scheme://key@host/project) or nothing");
    }
    return {};
}

AppSettingsReader::Result AppSettingsReader::read(const QByteArray &text, const QList<Key> &keys)
{
    Result result;
    const auto known = indexOf(keys);
    const QSet<QString> knownSections = sectionsOf(keys);
    // Appending while the lines are walked from the top is what keeps the problems in line order.
    auto problem = [&result](int line, const QString &message) {
        result.problems.append({ line, message });
    };

    QString section;
    bool sectionKnown = true; // keys before any section header stand at the root
    // Split as bytes before decoding, so a bad byte spoils one line only; in UTF-8 a line feed
    // byte is never part of another character. A final line feed yields one more, empty line,
    // which is skipped.
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i + 1);
        QByteArray raw = lines.at(i);
        if (i == 0 && raw.startsWith("\xEF\xBB\xBF")) // the mark some Windows editors write
            raw.remove(0, 3);
        // With Windows line ends the carriage return would otherwise become the last character of
        // the value.
        if (raw.endsWith('\r'))
            raw.chop(1);
        // A fresh decoder for each line, so an error in one cannot mark the next. The conversion
        // happens on assignment to the QString, so hasError() has to be asked after it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder(raw);
        if (decoder.hasError()) {
            problem(lineNumber, QStringLiteral("not UTF-8 text; line ignored"));
            continue;
        }
        // Used only to recognise blank lines, comments and headers; key lines are cut from the
        // untrimmed text to keep a value's trailing blanks.
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))
            || trimmed.startsWith(QLatin1Char('#')))
            continue;

        if (trimmed.startsWith(QLatin1Char('['))) {
            QString name;
            bool repaired = false;
            if (trimmed.endsWith(QLatin1Char(']'))) {
                // Blanks inside the brackets are dropped too: "[ auth ]" names "auth".
                name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            } else {
                // Read as the section it names, so that the keys below it are not lost.
                const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
                // Both "[auth" and "[auth] note" give "auth".
                name = (close > 0 ? trimmed.mid(1, close - 1) : trimmed.mid(1)).trimmed();
                // The name is not repeated: a broken line may be a pasted secret.
                problem(lineNumber,
                        QStringLiteral("section header not closed with \"]\"; read "
                                       "as the section it names"));
                repaired = true;
            }
            // Qt writes keys that have no section under [General].
            section = name.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ? QString()
                                                                                       : name;
            // The empty section is the root and is always accepted, so a bad name there is
            // reported key by key.
            sectionKnown = section.isEmpty() || knownSections.contains(section);
            if (!sectionKnown)
                problem(lineNumber,
                        repaired ? QStringLiteral("unknown section; its keys are ignored")
                                 : QStringLiteral("unknown section [%1]; its keys are ignored")
                                       .arg(shownName(section)));
            continue;
        }

        // The first "=" divides the line, so "password=a=b" has the value "a=b".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            problem(lineNumber, QStringLiteral("line without \"=\"; ignored"));
            continue;
        }
        // Blanks around the name go but those of the value stay: "user = bob" sets " bob".
        const QString name = line.left(equals).trimmed();
        // Every character after "=" is the value: blanks, ";", "," and "=" included.
        const QString value = line.mid(equals + 1);
        if (name.isEmpty()) {
            problem(lineNumber, QStringLiteral("line without a key before \"=\"; ignored"));
            continue;
        }
        // Silent, because the header was already reported; malformed lines above this point are
        // reported even in an unknown section.
        if (!sectionKnown)
            continue;
        // At the root the name is used alone, so "loki/user=x" before any header reaches the same
        // key as "user=x" under [loki].
        const QString fullName = section.isEmpty() ? name : section + QLatin1Char('/') + name;
        const auto keyIt = known.constFind(fullName);
        if (keyIt == known.cend()) {
            problem(lineNumber, QStringLiteral("unknown key %1; ignored").arg(shownName(fullName)));
            continue;
        }
        const Key &key = *keyIt.value();
        const std::optional<QString> usable = normalized(key, value);
        if (!usable) {
            // A secret leaves this part empty, so the problem names the key without its value;
            // other values are cut to 80 characters.
            const QString shown
                = key.secret ? QString() : QStringLiteral(" \"%1\"").arg(value.left(80));
            // One arg() call with three texts fills the markers in a single pass, so a "%3" typed
            // in the value is not replaced.
            problem(lineNumber,
                    QStringLiteral("%1%2 is not %3; the default is used")
                        .arg(key.name, shown, expected(key)));
            continue;
        }
        const auto previous = result.values.constFind(key.name);
        // Must come before the insert, which overwrites the earlier line number that the message
        // quotes.
        if (previous != result.values.cend())
            problem(lineNumber,
                    QStringLiteral("%1 given again (first at line %2); this line wins")
                        .arg(key.name)
                        .arg(previous->line));
        result.values.insert(key.name, { *usable, lineNumber });
    }
    return result;
}
