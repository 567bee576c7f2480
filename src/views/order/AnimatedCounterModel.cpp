/*
 * Keeps the start and end of a number's animation and formats numbers for display. Both ends are
 * set before valueChanged(), so a listener reads a matching pair.
 */
#include "AnimatedCounterModel.h"

#include <QRegularExpression>
#include <algorithm>

AnimatedCounterModel::AnimatedCounterModel(QObject *parent)
    : QObject(parent)
{
}

void AnimatedCounterModel::setValue(double value)
{
    if (!m_hasValue) {
        m_hasValue = true;
        m_begin = value;
        m_value = value;
        emit valueChanged();
        return;
    }
    if (m_value == value)
        return;
    // The start is the previous target, not the number on screen at that moment: 10, then 20, then
    // 30 ends with begin 20.
    m_begin = m_value;
    m_value = value;
    emit valueChanged();
}

void AnimatedCounterModel::start(double value)
{
    m_hasValue = true;
    m_begin = value;
    m_value = value;
    emit valueChanged();
}

QString AnimatedCounterModel::format(double number, int decimals, const QString &separator,
                                     const QString &prefix, const QString &suffix)
{
    static const QRegularExpression groups(QStringLiteral("(\\d{1,3})(?=(\\d{3})+(?!\\d))"));
    // Digits are held within 0 to 20. For example, 1234567.5 with 2 decimals and a blank as
    // separator gives "1 234 567.50".
    QString text = QString::number(number, 'f', std::clamp(decimals, 0, 20));
    if (!separator.isEmpty())
        text.replace(groups,
                     QStringLiteral("\\1")
                         + QString(separator).replace(QLatin1Char('\\'), QStringLiteral("\\\\")));
    return prefix + text + suffix;
}
