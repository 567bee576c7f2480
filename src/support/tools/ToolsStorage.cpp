/*
 * Keeps all values in one JSON object in memory and mirrors it to a file. init must run first,
 * since the getters and setters throw std::logic_error without it. Reads are answered from memory;
 * a change updates memory, marks it dirty and starts a timer whose time-out calls flush. flush
 * writes the whole object and clears the mark only on success, otherwise the same timer is set for
 * a retry.
 */
#include "ToolsStorage.h"

#include "AppPaths.h"
#include "Logger.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <stdexcept>

namespace {
QString &pathOverride()
{
    // Built on first use, so the override can be set whatever the order in which other statics are
    // initialised.
    static QString path;
    return path;
}
const QString kTag = QStringLiteral("ToolsStorage");
} // namespace

ToolsStorage::ToolsStorage()
{
    m_saveTimer.setSingleShot(true);
    // A zero interval fires once control returns to the event loop, so several changes made in one
    // go end in a single save.
    m_saveTimer.setInterval(0);
    QObject::connect(&m_saveTimer, &QTimer::timeout, [this] { flush(); });
}

ToolsStorage::~ToolsStorage()
{
    flush();
}

QString ToolsStorage::defaultFilePath()
{
    if (!pathOverride().isEmpty())
        return pathOverride();
    return QDir(AppPaths::dataFolder()).filePath(kFileName);
}

void ToolsStorage::setFilePathOverride(const QString &path)
{
    pathOverride() = path;
}

void ToolsStorage::log(const QString &text) const
{
    // The logger is optional: without one registered the store works the same, only silently.
    if (Registry::instance().isRegistered<Logger>())
        di<Logger>().infoTag(kTag, text);
}

void ToolsStorage::init()
{
    if (m_ready)
        return;
    m_path = defaultFilePath();
    // Set before the file is read, so a missing or broken file still leaves a usable, empty store.
    m_ready = true;
    QFile file(m_path);
    if (!file.exists())
        return;
    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError)
            problem = error.errorString();
        else if (!document.isObject())
            problem = QStringLiteral("not an object");
        else
            m_values = document.object();
        // Closed before the rename below, because Windows does not rename a file that is held
        // open.
        file.close();
    }
    if (!problem.isEmpty()) {
        if (Registry::instance().isRegistered<Logger>())
            di<Logger>().errorTag(kTag,
                                  QStringLiteral("init[") + m_path + QStringLiteral("] ") + problem
                                      + QStringLiteral(", starting empty"));
        const QString aside = m_path + QStringLiteral(".corrupt");
        // QFile::rename does not overwrite, so an earlier copy has to go first. Only the latest
        // broken file is kept.
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        m_values = {};
    }
}

void ToolsStorage::requireReady() const
{
    if (!m_ready)
        throw std::logic_error("ToolsStorage used before init");
}

QString ToolsStorage::getString(const QString &key) const
{
    requireReady();
    log(QStringLiteral("getString[") + key + QLatin1Char(']'));
    const QJsonValue value = m_values.value(key);
    // A missing key and a value of another type both give an empty string; getStringNullable tells
    // them from a stored empty one.
    return value.isString() ? value.toString() : QString();
}

std::optional<QString> ToolsStorage::getStringNullable(const QString &key) const
{
    requireReady();
    log(QStringLiteral("getString[") + key + QLatin1Char(']'));
    const QJsonValue value = m_values.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

void ToolsStorage::putString(const QString &key, const QString &value)
{
    requireReady();
    log(QStringLiteral("putString[") + key + QLatin1Char(']'));
    m_values.insert(key, value);
    scheduleSave();
}

bool ToolsStorage::getBool(const QString &key, bool withLogs) const
{
    requireReady();
    if (withLogs)
        log(QStringLiteral("getBool[") + key + QLatin1Char(']'));
    const QJsonValue value = m_values.value(key);
    return value.isBool() && value.toBool();
}

void ToolsStorage::putBool(const QString &key, bool value)
{
    requireReady();
    log(QStringLiteral("putBool[") + key + QLatin1Char(']'));
    m_values.insert(key, value);
    scheduleSave();
}

void ToolsStorage::remove(const QString &key)
{
    requireReady();
    log(QStringLiteral("remove[") + key + QLatin1Char(']'));
    m_values.remove(key);
    scheduleSave();
}

void ToolsStorage::scheduleSave()
{
    m_dirty = true;
    // The explicit 0 matters: a failed save leaves the timer's interval at kRetryMs, and a new
    // change should not wait that long.
    m_saveTimer.start(0);
}

void ToolsStorage::flush()
{
    if (!m_dirty || !m_ready)
        return;
    // An early call, such as from the destructor, makes the waiting time-out needless.
    m_saveTimer.stop();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    bool saved = file.open(QIODevice::WriteOnly);
    if (saved) {
        // Set before any content is written, so the values are not readable by other users even in
        // the temporary file.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QJsonDocument(m_values).toJson(QJsonDocument::Compact));
        // commit also fails when an earlier write did, so the result of write needs no check of
        // its own.
        saved = file.commit();
    }
    if (saved) {
        m_dirty = false;
        return;
    }
    if (Registry::instance().isRegistered<Logger>())
        di<Logger>().errorTag(
            kTag, QStringLiteral("save[") + m_path + QStringLiteral("] ") + file.errorString());
    // The changes stay pending: a full disk or a locked file may well pass.
    m_saveTimer.start(kRetryMs);
}
