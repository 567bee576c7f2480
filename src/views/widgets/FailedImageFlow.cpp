/*
 * Logs each picture failure first, then lets the context store decide whether a redraw is worth
 * making.
 */
#include "FailedImageFlow.h"

#include "Log.h"
#include "Registry.h"
#include "ServiceAppContext.h"

#include <QTimer>

bool FailedImageFlow::handle(Source source, const QString &url, const QString &error,
                             QObject *context, bool active, std::function<void()> redraw)
{
    logE((source == Source::Builder ? QStringLiteral("errorWidget ")
                                    : QStringLiteral("Failed show "))
             + url,
         error);
    if (!active || url.isEmpty() || !context
        || !Registry::instance().isRegistered<ServiceAppContext>())
        return false;
    // An address already recorded ends here, so a picture that keeps failing cannot start one
    // redraw after another.
    if (!di<ServiceAppContext>().addFailedImageUrl(url))
        return false;
    if (!redraw)
        return true;
    if (source == Source::Builder)
        QTimer::singleShot(0, context, std::move(redraw));
    else
        redraw();
    return true;
}
