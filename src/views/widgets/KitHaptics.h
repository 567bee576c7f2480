#pragma once

#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The platform's tap feedback and haptic impact. A desktop has neither: both only count, so
// that the order of a tap's effects can be checked.
class KitHaptics : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(KitHaptics)
    QML_SINGLETON
    Q_PROPERTY(int feedbackCount READ feedbackCount NOTIFY changed)
    Q_PROPERTY(int impactCount READ impactCount NOTIFY changed)

public:
    // No default constructor: QML must take the registry's instance through create().
    explicit KitHaptics(QObject *parent);
    static KitHaptics *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void tapFeedback();
    Q_INVOKABLE void heavyImpact();

    int feedbackCount() const { return m_feedbackCount; }
    int impactCount() const { return m_impactCount; }

signals:
    void changed();

private:
    int m_feedbackCount = 0;
    int m_impactCount = 0;
};
