#pragma once

#include <QString>

// The outcome of one protected-storage operation. A read that finds nothing is NotFound,
// not an error; an error never carries a value.
struct SecretResult
{
    enum class Status { Ok, NotFound, Error };

    Status status = Status::Ok;
    QString value; // the secret, for a successful read
    QString error; // what went wrong; never contains a secret

    bool isOk() const { return status == Status::Ok; }
    bool isNotFound() const { return status == Status::NotFound; }
    bool isError() const { return status == Status::Error; }

    static SecretResult ok(const QString &value = QString()) { return { Status::Ok, value, {} }; }
    static SecretResult notFound() { return { Status::NotFound, {}, {} }; }
    static SecretResult failed(const QString &error) { return { Status::Error, {}, error }; }
};
