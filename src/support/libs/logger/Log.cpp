#include "Log.h"

#include "Logger.h"
#include "LoggerTools.h"
#include "Registry.h"

#include <QtGlobal>

namespace Log {

QString callerFromFunction(const char *prettyFunction)
{
    QString text = QString::fromUtf8(prettyFunction);
    // MSVC writes "void __cdecl Foo::operator ()(void)" and "`anonymous namespace'::f": the
    // calling convention goes with the return type below; these two take GCC's spelling.
    text.replace(QStringLiteral("operator ()("), QStringLiteral("operator()("));
    text.replace(QStringLiteral("`anonymous namespace'"), QStringLiteral("{anonymous}"));
    // clang writes "(anonymous namespace)::f", whose blank and bracket would end the name.
    text.replace(QStringLiteral("(anonymous namespace)"), QStringLiteral("{anonymous}"));
    // A lambda reports itself inside its enclosing function; name the enclosing one
    // (GCC: "Foo::run()::<lambda(int)>", MSVC: "Foo::run::<lambda_1>::operator ()(int)",
    // clang: "auto Foo::run()::(anonymous class)::operator()(int) const").
    int lambda = text.indexOf(QStringLiteral("::<lambda"));
    if (lambda < 0)
        lambda = text.indexOf(QStringLiteral("::(anonymous class)"));
    if (lambda >= 0)
        text.truncate(lambda);
    // Cut at the parameter list: the first "(" outside template brackets.
    int depth = 0;
    int paren = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>') && depth > 0)
            --depth;
        else if (c == QLatin1Char('(') && depth == 0) {
            // "operator()" keeps its own brackets.
            if (text.mid(i - 8, 8) == QLatin1String("operator") && text.mid(i, 2) == "()") {
                i += 1;
                continue;
            }
            paren = i;
            break;
        }
    }
    if (paren >= 0)
        text.truncate(paren);
    // Drop the return type: the name starts after the last blank outside template brackets.
    depth = 0;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>') && depth > 0)
            --depth;
        else if (c == QLatin1Char(' ') && depth == 0)
            start = i + 1;
    }
    text = text.mid(start);
    // Keep the class and the method.
    QStringList parts;
    depth = 0;
    int from = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>') && depth > 0)
            --depth;
        else if (depth == 0 && c == QLatin1Char(':') && i + 1 < text.size()
                 && text.at(i + 1) == QLatin1Char(':')) {
            parts << text.mid(from, i - from);
            from = i + 2;
            ++i;
        }
    }
    parts << text.mid(from);
    if (parts.size() > 2)
        parts = parts.mid(parts.size() - 2);
    return parts.join(QLatin1Char('.'));
}

QString wrapMessage(const char *prettyFunction, const QString &message)
{
    return QLatin1Char('[') + callerFromFunction(prettyFunction) + QStringLiteral("] ")
        + LoggerTools::modifyLogMessage(message);
}

bool hasLogger()
{
    return Registry::instance().isRegistered<Logger>();
}

static void write(LogLevel level, const char *fn, const QString &message,
                  std::optional<QString> error = {})
{
    if (!hasLogger())
        return;
    di<Logger>().log(level, wrapMessage(fn, message), std::move(error));
}

void info(const char *fn, const QString &message)
{
    write(LogLevel::Info, fn, message);
}

void debug(const char *fn, const QString &message)
{
    write(LogLevel::Debug, fn, message);
}

void trace(const char *fn, const QString &message)
{
    write(LogLevel::Trace, fn, message);
}

void warning(const char *fn, const QString &message)
{
    write(LogLevel::Warning, fn, message);
}

void error(const char *fn, const QString &message)
{
    write(LogLevel::Error, fn, message);
}

void error(const char *fn, const QString &message, const QString &err)
{
    write(LogLevel::Error, fn, message, err);
}

void error(const char *fn, const QString &message, const std::exception &err)
{
    write(LogLevel::Error, fn, message, QString::fromUtf8(err.what()));
}

} // namespace Log
