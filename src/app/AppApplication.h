#pragma once

#include <QGuiApplication>

// The application object. An exception that escapes an event handler is logged as an
// unhandled error and the event loop goes on, instead of the program ending.
class AppApplication : public QGuiApplication
{
public:
    AppApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
