#pragma once

#include "SecretBackend.h"

#include <QObject>
#include <QString>

// The platform's credential storage through QtKeychain (Secret Service, Windows credential
// manager). Never falls back to plain-text storage of its own.
class SecretKeychainBackend : public SecretBackend
{
public:
    explicit SecretKeychainBackend(QString service);

    void read(const QString &key, Callback done) override;
    void write(const QString &key, const QString &value, Callback done) override;
    void remove(const QString &key, Callback done) override;

private:
    QString m_service;
    // Jobs report to this; once the backend is gone a late job answers nobody.
    QObject m_receiver;
};
