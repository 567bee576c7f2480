#pragma once

#include <QColor>

// The support library's start-up step and the toast colours.
class AppSupport
{
public:
    static QColor &color_flushbar_error();
    static QColor &color_flushbar_message();

    // Opens the persistent store; nothing reads a stored value before this.
    static void init();
};
