#pragma once

#include "AppBuilderException.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class BuildConfig;
class QNetworkAccessManager;

// Makes the font families named by the design available to the text renderer.
// - download: during a back-end load of the build configuration, fetch every font file that
//   the reply names by path or link and save it in the documents folder.
// - loadFonts: once the configuration is in force, register every family it uses from the
//   shipped font assets ("assets/fonts/...") or, failing that, from the saved files.
// Families the program declares itself (FontFamilies) are left to the font substitutions.
class FontsLoader : public QObject
{
    Q_OBJECT

public:
    using Error = std::optional<AppBuilderException>;
    using Done = std::function<void(const Error &error)>;
    using FileResult = std::function<void(const QByteArray &bytes, const Error &error)>;
    using ConsoleSink = std::function<void(const QString &line)>;

    static constexpr int kDefaultTimeoutMs = 60000;
    // A larger download is cut off and fails: no font of a design comes near it.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    explicit FontsLoader(QObject *parent = nullptr);

    // `host` is a bare host name; `response` the configuration service's decoded reply.
    // Completes when every usable named file is saved; the first failure (an unreachable
    // font, a reply without the expected blocks) ends it. A value that gives no safe local
    // font file name (localFileName) is skipped and logged: the rest of the design is kept.
    void download(const QString &host, const QJsonObject &response, Done done);
    // The same with a loader of its own that is deleted when done.
    static void startDownload(const QString &host, const QJsonObject &response, Done done);
    // startDownload as the build configuration's font step
    // (ServicePlumeBuildConfig::setFontsDownloader) takes it: the error as its text, empty
    // for success.
    static void downloadStep(const QString &host, const QJsonObject &response,
                             std::function<void(QString error)> done);

    // Registers the families of `config`; throws on a failed registration or an unreadable
    // folder (families registered before stay registered).
    void loadFonts(const BuildConfig &config);
    // loadFonts on the next turn of the event loop; a failure is logged and reported.
    static void startLoadFonts(const BuildConfig &config);

    // A plain GET of `link` joined to `base` (see PlumeLinks); a status above 399, a transport
    // failure, a body over the size cap or an address that is not http(s) fails with
    // "CAN NOT LOAD FILE WITH URL[...]".
    void loadFile(const QString &base, const QString &link, FileResult result);
    // Creates or replaces the file; returns its path. Throws AppBuilderException.
    static QString saveFile(const QByteArray &bytes, const QString &path);

    // "[PLUME SDK] " + text on the process console (not through the logger).
    static void log(const QString &text);
    // Replaces the console (tests); an empty function restores standard output.
    static void setConsoleSink(ConsoleSink sink);

    // Every "font_family" string in the object and its nested objects (lists are not
    // entered), appended to `families` unless already there.
    static void collectFamilies(const QJsonObject &object, QStringList &families);
    // The families of a configuration reply, in the order found; throws AppBuilderException
    // when "general_config", "brands", a brand's "config" or its "localizations" is missing
    // or not of its kind.
    static QStringList familiesForDownload(const QJsonObject &response);
    // The families of the general design record, then of each localization and its brands.
    static QStringList familiesForLoad(const BuildConfig &config);
    // The part after the last "/".
    static QString fileNameOf(const QString &value);
    // Only plain names are written: not empty, no "..", and nothing but letters, digits,
    // ".", "_", "-", "%", "+" and inner blanks (so no separator of any platform).
    static bool isSafeFileName(const QString &name);
    // The local file a font value is saved as: its family as the design reduces it (the
    // name after the last "/" up to its first ".") and the extension of its last piece
    // (query and fragment cut off), lower case: "/f/Inter Bold.TTF?v=2" -> "Inter Bold.ttf",
    // so loadFonts finds it under its family. Empty when the family is not a safe file name
    // or the file is no ".ttf"/".otf" font.
    static QString localFileName(const QString &value);
    // A font file's name: ends in ".ttf" or ".otf" (any letter case), the only kinds loaded.
    static bool isFontFileName(const QString &name);

    // Where downloaded fonts are kept: a folder of their own ("fonts" in the documents
    // folder, never beside the log file or the screenshots) unless overridden (tests).
    static QString fontsDir();
    static void setFontsDir(const QString &dir);

    // The declared families: [{"family": name}, ...]; FontFamilies::manifest() by default.
    void setManifest(const QJsonArray &manifest) { m_manifest = manifest; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setMaxFileBytes(qint64 bytes) { m_maxFileBytes = bytes; }

private:
    void downloadNext(const QString &host, const QStringList &links, int index, Done done);
    static QStringList fontAssetPaths();
    static void registerFont(const QString &family, const QByteArray &bytes);

    QNetworkAccessManager *m_network;
    QJsonArray m_manifest;
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_maxFileBytes = kMaxFileBytes;
};
