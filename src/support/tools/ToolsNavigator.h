#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// Page navigation on the root navigator. The root QML registers its navigator item here
// once it exists; until then there is no context and every operation does nothing.
// The navigator item provides: pushScreen(url, properties, transition, name),
// popScreen(), depth, and currentName.
class ToolsNavigator
{
public:
    void setNavigator(QObject *navigator) { m_navigator = navigator; }
    QObject *navigator() const { return m_navigator; }
    bool hasContext() const { return !m_navigator.isNull(); }

    // Pushes the screen with a 300 ms fade; the route's name is the screen's name.
    bool push(const QUrl &screen, const QVariantMap &properties = {});
    // Pushes the screen with a horizontal slide.
    bool pushCupertino(const QUrl &screen, const QVariantMap &properties = {});
    // Pops the top route when there is one above the first.
    void pop();
    // Pops until only the first route is left.
    void clearBackStack();
    int depth() const;

    static QString routeName(const QUrl &screen);

private:
    bool pushWith(const QUrl &screen, const QVariantMap &properties, const QString &transition);

    QPointer<QObject> m_navigator;
};
