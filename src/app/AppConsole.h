#pragma once

#include <QString>

// Where the command line's answers go. On Linux: standard output and standard error. The
// Windows program is a window program without a console: its text goes to the streams when
// they are redirected (a script, a pipe), else to the console of whoever started it (attached
// for the purpose), else, started from Explorer or a shortcut, into a message box.
class AppConsole
{
public:
    // Writes both texts (either may be empty): `out` to standard output, `err` to standard
    // error; a message box shows them together.
    static void show(const QString &out, const QString &err);
};
