#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// One text size for a set of auto-sizing texts: every member reports the size it needs and
// all of them draw at the smallest reported size.
class WidgetAutoSizeGroup : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double size READ size NOTIFY sizeChanged FINAL)

public:
    explicit WidgetAutoSizeGroup(QObject *parent = nullptr);

    // The smallest size any member needs; 0 while none has reported.
    double size() const { return m_size; }
    int memberCount() const { return int(m_sizes.size()); }

    // A member's needed size, replacing its earlier report.
    Q_INVOKABLE void report(QObject *member, double size);
    Q_INVOKABLE void remove(QObject *member);

signals:
    void sizeChanged();

private:
    void update();

    QHash<QObject *, double> m_sizes;
    double m_size = 0;
};
