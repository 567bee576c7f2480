#pragma once

// Registrations of the widget kit: the QML faces of the design and the display scale, the
// kit's style and haptics, the dialog navigator and the alert presenters used by the request
// framework and the terminal session. Only what is not registered yet is added, so calling it
// again (the QML singletons do, on first use) changes nothing.
class WidgetsDI
{
public:
    static void setup();
};
