/*
 * Swaps in a Qt message handler that appends each message to process-wide lists under one mutex,
 * then may pass it to the handler it replaced. Nothing is recorded before install(). The readers
 * return copies, so a test can walk them while other threads keep logging.
 */
#include "AmqpLogCapture.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <cstring>

namespace {
QMutex g_mutex;
QStringList g_amqp;
QStringList g_all;
QtMessageHandler g_previous = nullptr;
bool g_installed = false;
bool g_verbose = false;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool amqp = context.category && std::strcmp(context.category, "AMQP") == 0;
    {
        // The lock ends before g_previous runs, so a handler that itself logs does not deadlock on
        // this non-recursive mutex.
        QMutexLocker lock(&g_mutex);
        g_all.append(message);
        if (amqp)
            g_amqp.append(message);
    }
    if (g_previous && (!amqp || g_verbose))
        g_previous(type, context, message);
}
} // namespace

void AmqpLogCapture::install()
{
    // A second install would make handler() its own g_previous and recurse without end.
    if (g_installed)
        return;
    g_installed = true;
    g_verbose = qEnvironmentVariableIsSet("GS_AMQP_VERBOSE");
    QLoggingCategory::setFilterRules(QStringLiteral("AMQP.debug=true\nAMQP.info=true"));
    g_previous = qInstallMessageHandler(handler);
}

void AmqpLogCapture::clear()
{
    QMutexLocker lock(&g_mutex);
    g_amqp.clear();
    g_all.clear();
}

QStringList AmqpLogCapture::amqpLines()
{
    QMutexLocker lock(&g_mutex);
    return g_amqp;
}

QStringList AmqpLogCapture::allLines()
{
    QMutexLocker lock(&g_mutex);
    return g_all;
}

int AmqpLogCapture::countContaining(const QString &needle)
{
    QMutexLocker lock(&g_mutex);
    int count = 0;
    for (const QString &line : std::as_const(g_amqp)) {
        if (line.contains(needle))
            ++count;
    }
    return count;
}
