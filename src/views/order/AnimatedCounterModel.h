#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The state of a count-up number: where the animation starts. A new counter starts at its
// value (shown at once); a changed value starts from the previous one.
class AnimatedCounterModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(double begin READ begin NOTIFY valueChanged)

public:
    explicit AnimatedCounterModel(QObject *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    double begin() const { return m_begin; }
    // Shows `value` at once (a counter newly on screen).
    Q_INVOKABLE void start(double value);

    // prefix + the number in fixed-point form with `decimals` digits, `separator` put after
    // every run of 1-3 digits followed by whole groups of three digits and a non-digit
    // ("(\d{1,3})(?=(\d{3})+(?!\d))"), + suffix.
    Q_INVOKABLE static QString format(double number, int decimals, const QString &separator,
                                      const QString &prefix, const QString &suffix);

signals:
    // Begin or end changed: the animation starts over.
    void valueChanged();

private:
    double m_value = 0;
    double m_begin = 0;
    bool m_hasValue = false;
};
