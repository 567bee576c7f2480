#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh HOME (and XDG folders) for one test process, so no test sees another's files
// or the developer's own.
class TestHome
{
public:
    TestHome();
    QString path() const { return m_dir.path(); }
    QString documents() const;

private:
    QTemporaryDir m_dir;
};
