/*
 * Opens the registered ToolsStorage, so registration must come first, and holds two shared colours
 * that callers can reassign.
 */
#include "AppSupport.h"

#include "Registry.h"
#include "ToolsStorage.h"

QColor &AppSupport::color_flushbar_error()
{
    static QColor color(0xE7, 0x4C, 0x3C);
    return color;
}

QColor &AppSupport::color_flushbar_message()
{
    static QColor color(0x3C, 0xB6, 0x70);
    return color;
}

void AppSupport::init()
{
    di<ToolsStorage>().init();
}
