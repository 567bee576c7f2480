#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

TestHome::TestHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/gs-test-home-XXXXXX"))
{
    const QString home = m_dir.path();
    const auto set = [](const char *name, const QString &value) {
        qputenv(name, value.toLocal8Bit());
    };
    set("HOME", home);
    set("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    set("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    set("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    set("XDG_DOCUMENTS_DIR", home + QStringLiteral("/Documents"));
    const QString runtime = home + QStringLiteral("/.runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    set("XDG_RUNTIME_DIR", runtime);
    // The program's own seam (AppPaths), which works where HOME and XDG mean nothing (Windows):
    // every folder it writes under this home, documents() among them.
    set("GUEST_SCREEN_HOME", home);
    QDir().mkpath(home + QStringLiteral("/.cache"));
    qunsetenv("GUEST_SCREEN_SETTINGS");
}

QString TestHome::documents() const
{
    return m_dir.path() + QStringLiteral("/Documents");
}
