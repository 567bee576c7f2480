#pragma once

#include <QObject>
#include <QPointer>

class ServiceDisplayScale;

// The display scale for QML. The factors are NOTIFY properties, so a binding that reads one
// (`100 * DisplayScale.widthFactor`) follows every change of the window. The invokables
// w/h/f are for imperative code and for bindings that also read `revision` or a factor:
// a bare invokable call records no dependency, so such a binding would not re-run.
class DisplayScale : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double widthFactor READ widthFactor NOTIFY changed)
    Q_PROPERTY(double heightFactor READ heightFactor NOTIFY changed)
    Q_PROPERTY(double fontFactor READ fontFactor NOTIFY changed)
    Q_PROPERTY(bool isWideScreen READ isWideScreen NOTIFY changed)
    Q_PROPERTY(double defaultWidth READ defaultWidth NOTIFY changed)
    Q_PROPERTY(double defaultHeight READ defaultHeight NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit DisplayScale(ServiceDisplayScale &service, QObject *parent = nullptr);

    double widthFactor() const;
    double heightFactor() const;
    double fontFactor() const;
    bool isWideScreen() const;
    double defaultWidth() const;
    double defaultHeight() const;
    int revision() const { return m_revision; }

    Q_INVOKABLE double w(double value) const;
    Q_INVOKABLE double h(double value) const;
    Q_INVOKABLE double f(double value) const;

signals:
    void changed();

private:
    QPointer<ServiceDisplayScale> m_service;
    int m_revision = 0;
};
