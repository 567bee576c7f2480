/*
 * Wraps Qt's event delivery in a try block: an exception thrown by a handler is handed to
 * AppErrorHooks, with the receiver's class name when known, and the event counts as unhandled.
 */
#include "AppApplication.h"

#include "AppErrorHooks.h"

AppApplication::AppApplication(int &argc, char **argv)
    : QGuiApplication(argc, argv)
{
}

bool AppApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        AppErrorHooks::reportUnhandled(
            QString::fromUtf8(error.what()),
            receiver ? QString::fromUtf8(receiver->metaObject()->className()) : QString());
    } catch (...) {
        AppErrorHooks::reportUnhandled(QStringLiteral("unknown exception"), QString());
    }
    return false;
}
