#pragma once

#include <QObject>
#include <QString>
#include <functional>

// What a screen does when one of its pictures fails: log it, record the address once in the
// context store, and redraw so that the store's getters leave the picture out.
class FailedImageFlow
{
public:
    // Where the failure was seen: the picture's builder (redraw after a zero-length delay, the
    // frame being built is not disturbed) or its loading (redraw at once).
    enum class Source { Builder, Loading };

    // Logs "errorWidget " / "Failed show " + `url` with `error`. When `active` and the address
    // is new to the store, records it and calls `redraw` (a delayed call is dropped once
    // `context` is gone). Returns whether the address was recorded.
    static bool handle(Source source, const QString &url, const QString &error, QObject *context,
                       bool active, std::function<void()> redraw);
};
