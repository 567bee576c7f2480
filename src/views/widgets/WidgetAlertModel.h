#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The alert's bookkeeping: every alert made writes one error line naming its texts.
class WidgetAlertModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit WidgetAlertModel(QObject *parent = nullptr);

    // "WidgetAlert: Создано окно ошибки. title[...] message[...] debugMessage[...]", an empty
    // title written as "null".
    Q_INVOKABLE static QString creationLine(const QString &title, const QString &message,
                                            const QString &debugMessage);
    Q_INVOKABLE void created(const QString &title, const QString &message,
                             const QString &debugMessage);
    // The texts of the translation catalogue the alert uses.
    Q_INVOKABLE static QString acceptText();
    Q_INVOKABLE static QString errorLabelText();
};
