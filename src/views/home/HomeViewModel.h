#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// What the home screen shows. Its content (idle view, order layout, panels) comes from the
// context store and the design; until those exist it is the design's empty background.
class HomeViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY rebuilt FINAL)
public:
    explicit HomeViewModel(QObject *parent = nullptr);

    QColor backgroundColor() const;

signals:
    // Emitted on every context, design or scale change.
    void rebuilt();
};
