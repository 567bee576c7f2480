/*
 * Adds up taps and heavy impacts in two separate counters that share one change signal, on a
 * single instance owned by the registry.
 */
#include "KitHaptics.h"

#include "Registry.h"
#include "WidgetsDI.h"

KitHaptics::KitHaptics(QObject *parent)
    : QObject(parent)
{
}

KitHaptics *KitHaptics::create(QQmlEngine *, QJSEngine *)
{
    WidgetsDI::setup();
    KitHaptics *instance = &di<KitHaptics>();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void KitHaptics::tapFeedback()
{
    ++m_feedbackCount;
    emit changed();
}

void KitHaptics::heavyImpact()
{
    ++m_impactCount;
    emit changed();
}
