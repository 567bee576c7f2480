/*
 * Passes page changes to the QML navigator item by calling its methods by name, so a renamed QML
 * function fails at run time, not at build. Both push variants go through pushWith and differ only
 * in the transition.
 */
#include "ToolsNavigator.h"

#include <QFileInfo>

QString ToolsNavigator::routeName(const QUrl &screen)
{
    // The name is the file name without its last suffix: "screens/Home.qml" gives "Home".
    return QFileInfo(screen.path()).completeBaseName();
}

bool ToolsNavigator::pushWith(const QUrl &screen, const QVariantMap &properties,
                              const QString &transition)
{
    if (!m_navigator)
        return false;
    QVariant ok;
    QMetaObject::invokeMethod(
        m_navigator, "pushScreen", Q_RETURN_ARG(QVariant, ok), Q_ARG(QVariant, QVariant(screen)),
        Q_ARG(QVariant, QVariant(properties)), Q_ARG(QVariant, QVariant(transition)),
        Q_ARG(QVariant, QVariant(routeName(screen))));
    // If the call fails, ok stays an invalid QVariant, which reads as false.
    return ok.toBool();
}

bool ToolsNavigator::push(const QUrl &screen, const QVariantMap &properties)
{
    return pushWith(screen, properties, QStringLiteral("fade"));
}

bool ToolsNavigator::pushCupertino(const QUrl &screen, const QVariantMap &properties)
{
    return pushWith(screen, properties, QStringLiteral("slide"));
}

int ToolsNavigator::depth() const
{
    return m_navigator ? m_navigator->property("depth").toInt() : 0;
}

void ToolsNavigator::pop()
{
    // The first route stays, so the window is never left without a page.
    if (m_navigator && depth() > 1)
        QMetaObject::invokeMethod(m_navigator, "popScreen");
}

void ToolsNavigator::clearBackStack()
{
    while (m_navigator && depth() > 1) {
        const int before = depth();
        QMetaObject::invokeMethod(m_navigator, "popScreen");
        if (depth() >= before)
            break; // the navigator refused; do not spin
    }
}
