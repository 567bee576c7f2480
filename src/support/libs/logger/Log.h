#pragma once

#include <QString>
#include <exception>
#include <optional>

// The logging functions every part of the program uses. The caller, "[Class.method]", is
// taken from the function name at the call site, so use the macros logI/logD/logT/logW/logE.
namespace Log {

// "void Foo::bar(int)" -> "Foo.bar"; "Foo::bar()::<lambda()>" -> "Foo.bar"; "main" stays.
QString callerFromFunction(const char *prettyFunction);
QString wrapMessage(const char *prettyFunction, const QString &message);

void info(const char *fn, const QString &message);
void debug(const char *fn, const QString &message);
void trace(const char *fn, const QString &message);
void warning(const char *fn, const QString &message);
void error(const char *fn, const QString &message);
void error(const char *fn, const QString &message, const QString &error);
void error(const char *fn, const QString &message, const std::exception &error);

// Whether a logger is registered (logging before that point is dropped).
bool hasLogger();

} // namespace Log

#define logI(message) ::Log::info(Q_FUNC_INFO, message)
#define logD(message) ::Log::debug(Q_FUNC_INFO, message)
#define logT(message) ::Log::trace(Q_FUNC_INFO, message)
#define logW(message) ::Log::warning(Q_FUNC_INFO, message)
#define logE(...) ::Log::error(Q_FUNC_INFO, __VA_ARGS__)
