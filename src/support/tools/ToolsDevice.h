#pragma once

// Device set-up asked for at start. A desktop window has no orientation lock and no
// status bar, so both are deliberate no-ops here.
class ToolsDevice
{
public:
    void lockScreenLandscape() { }
    void setStatusBarDark() { }
};
