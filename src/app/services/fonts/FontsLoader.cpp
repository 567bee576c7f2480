/*
 * Collects the font families named by a design configuration, fetches the linked ones into a local
 * folder and registers fonts with Qt. The download side walks the JSON reply and takes the links
 * one at a time through downloadNext(), loadFile() and saveFile(), then reports to a callback. The
 * load side walks a BuildConfig and looks for each family in the manifest, the assets and the
 * local folder, in that order. The two sides meet in the file name: localFileName() produces the
 * shape that loadFonts() looks for. The console sink and folder setting are shared by all
 * instances.
 */
#include "FontsLoader.h"

#include "AppAssetsPath.h"
#include "AppPaths.h"
#include "BuildConfig.h"
#include "ErrorReporter.h"
#include "FontFamilies.h"
#include "Log.h"
#include "Logger.h"
#include "OrderedJson.h"
#include "PlumeLinks.h"
#include "Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
const QString kConfig = QStringLiteral("config");
// This order decides the order of the collected families, and so the order of the downloads.
// collectRecord() visits its blocks in the same order.
const char *const kBlocks[]
    = { "design_config_basic", "design_config_classic", "design_config_modern" };

struct Settings
{
    // While this is empty, lines go to standard output.
    FontsLoader::ConsoleSink console;
    // While this is empty, fontsDir() falls back to the folder under the documents folder.
    QString fontsDir;
};

// Created on first use, so the static setters work before a FontsLoader exists.
Settings &settings()
{
    static Settings s;
    return s;
}

QString listText(const QStringList &values, QChar open, QChar close)
{
    return open + values.join(QStringLiteral(", ")) + close;
}

// Throws through throwError(), so callers can use a value straight after their check. download()
// catches the exception and turns it into the callback's error.
[[noreturn]] void malformed(const QString &what)
{
    throwError(QStringLiteral("Malformed configuration reply"), what,
               QStringLiteral("FontsLoader.download"));
}

// The object under `key`: an empty one when absent or null; anything else is malformed.
QJsonObject optionalObject(const QJsonObject &object, const QString &key, const QString &where)
{
    const QJsonValue value = object.value(key);
    // QJsonObject::value() gives Undefined for an absent key and Null for an explicit null; both
    // mean that nothing is configured here.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        malformed(where + QLatin1Char('.') + key + QStringLiteral(" is not an object"));
    return value.toObject();
}

QJsonObject requiredObject(const QJsonObject &object, const QString &key, const QString &where)
{
    // An absent key gives an Undefined value, which is not an object, so this one test covers
    // absent, null and wrongly typed values.
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        malformed(where + QLatin1Char('.') + key + QStringLiteral(" is missing or not an object"));
    return value.toObject();
}

QJsonArray requiredList(const QJsonObject &object, const QString &key, const QString &where)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        malformed(where + QLatin1Char('.') + key + QStringLiteral(" is missing or not a list"));
    return value.toArray();
}

// Adds to `families` without clearing it, so repeated calls build one list. `where` is used only
// to name the faulty spot in an error, such as "brands[0].config.design_config_basic is not an
// object".
void collectBlocks(const QJsonObject &config, const QString &where, QStringList &families)
{
    for (const char *block : kBlocks) {
        FontsLoader::collectFamilies(optionalObject(config, QString::fromLatin1(block), where),
                                     families);
    }
}

// The record's own key order, which a QJsonObject would sort away.
void collectOrdered(const OrderedJson &object, QStringList &families)
{
    for (const auto &[key, value] : object.items()) {
        if (key == "font_family" && value.is_string()) {
            const QString family = QString::fromStdString(value.get<std::string>());
            if (!families.contains(family))
                families << family;
        } else if (value.is_object()) {
            // Nested objects are searched at any depth, but lists are not entered.
            collectOrdered(value, families);
        }
    }
}

void collectRecord(const DesignConfig &record, QStringList &families)
{
    // The casts give the three pointers one common type, which the braced list needs. A block that
    // is not set is null and is skipped.
    for (const DesignVariantBlock *block :
         { static_cast<const DesignVariantBlock *>(record.designConfigBasic.get()),
           static_cast<const DesignVariantBlock *>(record.designConfigClassic.get()),
           static_cast<const DesignVariantBlock *>(record.designConfigModern.get()) }) {
        if (block)
            collectOrdered(block->toJson(), families);
    }
}

// Does nothing while no logger is registered, so the loader can also run where only the console
// output exists.
void warning(const char *fn, const QString &message)
{
    if (Log::hasLogger())
        di<Logger>().log(LogLevel::Warning, Log::wrapMessage(fn, message));
}

void printLine(const QString &line)
{
    // A sink replaces standard output; a line never goes to both.
    if (settings().console) {
        settings().console(line);
        return;
    }
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Flushed at once, so progress is visible even when the output is a pipe or a file and would
    // be buffered.
    std::fflush(stdout);
}

QByteArray readFileOrThrow(const QString &path, const QString &family)
{
    QFile file(path);
    // A font that was found but cannot be opened is an error, and it ends the whole loadFonts()
    // pass. A font that is not found at all is merely skipped there.
    if (!file.open(QIODevice::ReadOnly))
        throwError(QStringLiteral("Failed read font family [") + family + QStringLiteral("]"),
                   path + QStringLiteral(" - ") + file.errorString(),
                   QStringLiteral("FontsLoader.loadFonts"));
    return file.readAll();
}

// The first 100 characters of a body that reads as text, else none.
std::optional<QString> preview(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    // The error flag means something only after the decoding above. A text of 99 characters gives
    // no preview, and the caller then logs the length instead.
    if (decoder.hasError() || text.size() < 100)
        return std::nullopt;
    const QString head = text.left(100);
    for (const QChar c : head) {
        // Bytes can be valid UTF-8 and still be binary, so a control character other than a line
        // break or tab also rules the preview out.
        if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\r')
            && c != QLatin1Char('\t'))
            return std::nullopt;
    }
    return head;
}
} // namespace

// The network manager is a child of the loader, so the loader must live until its last reply has
// finished. startDownload() takes care of that for its own loader.
FontsLoader::FontsLoader(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_manifest(FontFamilies::manifest())
{
}

void FontsLoader::log(const QString &text)
{
    printLine(QStringLiteral("[PLUME SDK] ") + text);
}

void FontsLoader::setConsoleSink(ConsoleSink sink)
{
    settings().console = std::move(sink);
}

QString FontsLoader::fontsDir()
{
    // An empty setting counts as none, so setFontsDir() with an empty string restores the default
    // folder.
    if (!settings().fontsDir.isEmpty())
        return settings().fontsDir;
    // A folder of their own, so a downloaded name can never land on the log file.
    return AppPaths::documentsFolder() + QStringLiteral("/fonts");
}

void FontsLoader::setFontsDir(const QString &dir)
{
    settings().fontsDir = dir;
}

// Keeps the first occurrence of each family and skips later duplicates. A QJsonObject iterates by
// sorted key, so the order found here can differ from that of collectOrdered(), which follows the
// record's own key order.
void FontsLoader::collectFamilies(const QJsonObject &object, QStringList &families)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.key() == QLatin1String("font_family") && it.value().isString()) {
            const QString family = it.value().toString();
            if (!families.contains(family))
                families << family;
        } else if (it.value().isObject()) {
            collectFamilies(it.value().toObject(), families);
        }
    }
}

// Gathers the general config first, then each brand followed by its localizations.
// "general_config", "brands", a brand's "config" and its "localizations" must be present, while
// the "config" of the general part and of a localization may be missing. The first violation
// throws, so no partial list is returned.
QStringList FontsLoader::familiesForDownload(const QJsonObject &response)
{
    QStringList families;
    const QJsonObject general
        = requiredObject(response, QStringLiteral("general_config"), QStringLiteral("body"));
    collectBlocks(optionalObject(general, kConfig, QStringLiteral("general_config")),
                  QStringLiteral("general_config.config"), families);
    const QJsonArray brands
        = requiredList(response, QStringLiteral("brands"), QStringLiteral("body"));
    for (qsizetype i = 0; i < brands.size(); ++i) {
        const QString where = QStringLiteral("brands[%1]").arg(i);
        if (!brands.at(i).isObject())
            malformed(where + QStringLiteral(" is not an object"));
        const QJsonObject brand = brands.at(i).toObject();
        collectBlocks(requiredObject(brand, kConfig, where), where + QStringLiteral(".config"),
                      families);
        const QJsonArray localizations
            = requiredList(brand, QStringLiteral("localizations"), where);
        for (qsizetype j = 0; j < localizations.size(); ++j) {
            // Gives paths such as "brands[0].localizations[1]", counted from zero, for the error
            // text.
            const QString at = where + QStringLiteral(".localizations[%1]").arg(j);
            if (!localizations.at(j).isObject())
                malformed(at + QStringLiteral(" is not an object"));
            collectBlocks(optionalObject(localizations.at(j).toObject(), kConfig, at),
                          at + QStringLiteral(".config"), families);
        }
    }
    return families;
}

// Works on the typed configuration, not the raw reply, and goes general, localization, then the
// brands inside that localization. Duplicates are dropped across all levels, so a font shared by
// several brands is registered once.
QStringList FontsLoader::familiesForLoad(const BuildConfig &config)
{
    QStringList families;
    collectRecord(config.generalConfig.designConfig, families);
    for (const Localization &localization : config.localizations) {
        collectRecord(localization.designConfig, families);
        for (const Brand &brand : localization.brands)
            collectRecord(brand.designConfig, families);
    }
    return families;
}

// Without a slash lastIndexOf() gives -1, so mid(0) returns the whole value.
QString FontsLoader::fileNameOf(const QString &value)
{
    return value.mid(value.lastIndexOf(QLatin1Char('/')) + 1);
}

bool FontsLoader::isSafeFileName(const QString &name)
{
    // The empty test comes first because front() and back() need at least one character.
    if (name.isEmpty() || name.contains(QStringLiteral("..")) || name.front() == QLatin1Char(' ')
        || name.back() == QLatin1Char(' '))
        return false;
    // A list of permitted characters: slashes, backslashes and colons are outside it, so the name
    // cannot point into another folder or drive. Letters and digits of any script pass. A percent
    // sign is kept as it stands and not decoded, so "My%20Font.ttf" stays that way on disk.
    for (const QChar c : name) {
        if (!(c.isLetter() || c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('_')
              || c == QLatin1Char('-') || c == QLatin1Char('%') || c == QLatin1Char('+')
              || c == QLatin1Char(' ')))
            return false;
    }
    return true;
}

// Turns a link into the name its file gets on disk, or an empty string when it cannot be used.
// "/media/Inter.v2.TTF?rev=3" loses its query, then its folders, leaving "Inter.v2.TTF". The first
// dot is at 5 and the last at 8, so the result is "Inter.ttf". loadFonts() needs that shape: it
// takes the text before the first dot as the family and compares the next piece with lower-case
// "ttf" or "otf".
QString FontsLoader::localFileName(const QString &value)
{
    QString path = value;
    // The query goes before the folders, since it may hold slashes and dots of its own, as in
    // "a.ttf?from=x/y.z".
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
    const QString name = fileNameOf(path);
    const qsizetype firstDot = name.indexOf(QLatin1Char('.'));
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both a name without a dot (-1) and one that starts with a dot (0), which would leave
    // no family name.
    if (firstDot <= 0)
        return {};
    const QString local = name.left(firstDot) + name.mid(lastDot).toLower();
    return isSafeFileName(local) && isFontFileName(local) ? local : QString();
}

bool FontsLoader::isFontFileName(const QString &name)
{
    return name.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".otf"), Qt::CaseInsensitive);
}

// Reports through `done`: an error for a malformed reply or a failed font, nothing on success.
// With a malformed reply or no links, `done` runs before this call returns, so a caller must be
// ready for that.
void FontsLoader::download(const QString &host, const QJsonObject &response, Done done)
{
    QStringList families;
    try {
        families = familiesForDownload(response);
    } catch (const AppBuilderException &error) {
        done(error);
        return;
    }
    log(QStringLiteral("FontsLoader. Founded fonts ")
        + listText(families, QLatin1Char('['), QLatin1Char(']')));
    QStringList links;
    // Plain family names ("Pragmatica") name no file.
    for (const QString &family : families) {
        if (family.contains(QLatin1Char('/')) && family.contains(QLatin1Char('.')))
            links << family;
    }
    downloadNext(host, links, 0, std::move(done));
}

// Handles one link and starts the next only after the current one is saved, so one request runs at
// a time. The first load or save error ends the chain; files saved before it stay in the folder.
// Reaching the end of the list is the success case, also for an empty list.
void FontsLoader::downloadNext(const QString &host, const QStringList &links, int index, Done done)
{
    if (index >= links.size()) {
        done(std::nullopt);
        return;
    }
    const QString value = links.at(index);
    const QString failure = QStringLiteral("Failed load font: [") + value + QStringLiteral("]");
    log(QStringLiteral("Trying load font ") + value);
    // The name comes from the reply and becomes a file in the fonts folder: one that cannot
    // be used costs only that font.
    const QString name = localFileName(value);
    if (name.isEmpty()) {
        const QString skipped = QStringLiteral("Skip font [") + value
            + QStringLiteral("]: refused file name [") + fileNameOf(value) + QStringLiteral("]");
        log(skipped);
        warning(Q_FUNC_INFO, skipped);
        downloadNext(host, links, index + 1, std::move(done));
        return;
    }
    // The callback keeps its own copies of the list, the index and `done`, because the reply comes
    // after this call has returned and the references would no longer hold.
    loadFile(QStringLiteral("http://") + host, value,
             [this, host, links, index, done, value, failure, name](const QByteArray &bytes,
                                                                    const Error &error) {
                 if (error) {
                     // The outer message names the font and the innermost cause survives, for
                     // example "Failed load font: [...]" with a cause ending in "404 Not Found".
                     done(AppBuilderException::wrap(failure, *error));
                     return;
                 }
                 log(QStringLiteral("Saving font ") + value + QStringLiteral(" to assets"));
                 try {
                     saveFile(bytes, fontsDir() + QLatin1Char('/') + name);
                 } catch (const AppBuilderException &saveError) {
                     done(AppBuilderException::wrap(failure, saveError));
                     return;
                 }
                 downloadNext(host, links, index + 1, done);
             });
}

// The same work as startDownload() for callers that want plain text: an empty string means
// success.
void FontsLoader::downloadStep(const QString &host, const QJsonObject &response,
                               std::function<void(QString error)> done)
{
    startDownload(host, response, [done = std::move(done)](const Error &error) {
        done(error ? error->toString() : QString());
    });
}

// The loader is on the heap and belongs to its own callback, as it must outlive this function.
void FontsLoader::startDownload(const QString &host, const QJsonObject &response, Done done)
{
    auto *loader = new FontsLoader();
    loader->download(host, response, [loader, done = std::move(done)](const Error &error) {
        // Deleted later, not at once, because `done` is called from inside the loader's own
        // methods.
        loader->deleteLater();
        done(error);
    });
}

// Delivers either the body or an error to `result`. A refused address is reported before this call
// returns, all other outcomes when the reply finishes.
void FontsLoader::loadFile(const QString &base, const QString &link, FileResult result)
{
    const QString address = PlumeLinks::useGlobalLinkIfNeed(link, base);
    log(QStringLiteral("loading file from url: [") + address + QStringLiteral("]"));
    const QString message = QStringLiteral("CAN NOT LOAD FILE WITH URL[") + address
        + QStringLiteral("]. PLEASE CHECK URL GETTING");
    // Tolerant: a design names files with blanks too ("My Font.ttf"); they are sent encoded.
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Only web addresses: never a local file or another scheme the network layer knows.
        result({},
               AppBuilderException(message,
                                   QStringLiteral("bad address [") + address + QStringLiteral("]"),
                                   QStringLiteral("FontsLoader.loadFile")));
        return;
    }
    QNetworkRequest request(url);
    // A stalled transfer is aborted after this time and then arrives in the finished handler as a
    // network error.
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = m_network->get(request);
    // Shared by the two handlers below, so that the second can tell the abort for size from other
    // failures.
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [reply, tooLarge, limit = m_maxFileBytes](qint64 received, qint64 total) {
                // `total` is -1 while the size is unknown, and then the bytes received so far
                // decide. A server that announces too large a size is stopped at the first
                // progress report. A file of exactly the limit passes.
                if (!*tooLarge && std::max(received, total) > limit) {
                    *tooLarge = true;
                    // The flag is set before this call because abort() emits finished() at once,
                    // and that handler reads it.
                    reply->abort();
                }
            });
    // With the loader as context, the handler is disconnected when the loader is destroyed.
    connect(
        reply, &QNetworkReply::finished, this,
        [reply, address, message, result, tooLarge, limit = m_maxFileBytes] {
            reply->deleteLater();
            // Tested first: an aborted reply also carries a cancel error, which would hide the
            // real reason.
            if (*tooLarge) {
                result({},
                       AppBuilderException(
                           message, address + QStringLiteral(" - larger than %1 bytes").arg(limit),
                           QStringLiteral("FontsLoader.loadFile")));
                return;
            }
            const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // Zero stands for no HTTP answer, such as a failed connection; the error test further
            // down reports that case.
            const int status = statusValue.isValid() ? statusValue.toInt() : 0;
            // Tested before reply->error(), which Qt also sets for these codes, so that the
            // message carries the status number and reason.
            if (status > 399) {
                const QString reason
                    = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
                result({},
                       AppBuilderException(message,
                                           address + QStringLiteral(" - ") + QString::number(status)
                                               + QLatin1Char(' ') + reason,
                                           QStringLiteral("FontsLoader.loadFile")));
                return;
            }
            if (reply->error() != QNetworkReply::NoError) {
                result({},
                       AppBuilderException(message, reply->errorString(),
                                           QStringLiteral("FontsLoader.loadFile")));
                return;
            }
            const QByteArray body = reply->readAll();
            if (const std::optional<QString> head = preview(body))
                log(QStringLiteral("loaded response[") + address + QStringLiteral("]: ") + *head);
            else
                log(QStringLiteral("loaded response[") + address + QStringLiteral("] length ")
                    + QString::number(body.size()));
            result(body, std::nullopt);
        });
}

QString FontsLoader::saveFile(const QByteArray &bytes, const QString &path)
{
    const QString line = QStringLiteral("saving file with path [") + path + QStringLiteral("]");
    printLine(line);
    log(line);
    // A folder that cannot be created shows up in the next step, when the file fails to open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Written aside and renamed, so a failed write never leaves half a font behind.
    QSaveFile file(path);
    // The order matters: commit() renames the file into place only after every byte was accepted.
    // On failure a font already saved under this name stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throwError(QStringLiteral("Failed save file [") + path + QStringLiteral("]"),
                   file.errorString(), QStringLiteral("FontsLoader.saveFile"));
    return path;
}

// Returns paths in the form "assets/fonts/Inter.ttf", relative to the assets folder, which is the
// prefix form loadFonts() searches with. A missing folder gives an empty list.
QStringList FontsLoader::fontAssetPaths()
{
    QStringList paths;
    const QDir root(AppAssetsPath::dir());
    QDirIterator it(root.filePath(QStringLiteral("fonts")), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QStringLiteral("assets/") + root.relativeFilePath(it.next());
    // The directory iterator promises no order. Sorting makes the first match in loadFonts() the
    // same on every run.
    paths.sort();
    return paths;
}

void FontsLoader::registerFont(const QString &family, const QByteArray &bytes)
{
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    // Qt returns -1 for data it cannot use as a font.
    if (id < 0)
        throwError(QStringLiteral("Failed register font family [") + family + QStringLiteral("]"),
                   QStringLiteral("the data is not a font the renderer reads"),
                   QStringLiteral("FontsLoader.loadFonts"));
    // The design names a family by its file ("Inter-Bold"); the file may call itself
    // otherwise ("Inter"), so the design's name is made to draw with it.
    const QStringList real = QFontDatabase::applicationFontFamilies(id);
    if (!real.isEmpty() && !real.contains(family)) {
        // insertSubstitutions() appends to an existing list, so earlier entries are removed first;
        // otherwise they would still be tried before this font.
        QFont::removeSubstitutions(family);
        QFont::insertSubstitutions(family, real);
    }
}

// Registers each family from the first source that has it. A family found nowhere is skipped with
// a warning, but an unreadable file or invalid font data throws and ends the pass; families
// registered before that stay registered.
void FontsLoader::loadFonts(const BuildConfig &config)
{
    const QStringList families = familiesForLoad(config);
    logI(QStringLiteral("Founded fonts ") + listText(families, QLatin1Char('{'), QLatin1Char('}')));
    const QStringList assets = fontAssetPaths();

    const QDir local(fontsDir());
    // A folder that does not exist is normal before the first download and counts as empty; one
    // that exists but cannot be read is an error.
    if (local.exists() && !QFileInfo(local.absolutePath()).isReadable())
        throwError(QStringLiteral("Failed read local dir"), local.absolutePath(),
                   QStringLiteral("FontsLoader.loadFonts"));
    const QFileInfoList entries = local.exists()
        ? local.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                              QDir::Name)
        : QFileInfoList();
    logI(QStringLiteral("Found %1 files in local dir").arg(entries.size()));
    QFileInfoList fontFiles;
    for (const QFileInfo &entry : entries) {
        const QStringList pieces = entry.fileName().split(QLatin1Char('.'));
        // The piece after the first dot must be the extension: "Inter.ttf" qualifies,
        // "Inter.v2.ttf" does not. localFileName() saves downloads in the accepted form.
        if (entry.isFile() && pieces.size() >= 2
            && (pieces.at(1) == QLatin1String("ttf") || pieces.at(1) == QLatin1String("otf"))) {
            fontFiles << entry;
            logI(QStringLiteral("Found font ") + entry.fileName()
                 + QStringLiteral(" files in local dir"));
        }
    }

    for (const QString &family : families) {
        bool declared = false;
        for (const QJsonValue &entry : std::as_const(m_manifest)) {
            const QJsonValue name = entry.toObject().value(QStringLiteral("family"));
            // A manifest entry without a text "family" is passed over. Containing the name is
            // enough, so an entry "packages/ui/Inter" also declares "Inter".
            if (name.isString() && name.toString().contains(family)) {
                declared = true;
                break;
            }
        }
        if (declared) {
            logT(QStringLiteral("Skip font family ") + family
                 + QStringLiteral(" from FontManifest"));
            continue;
        }
        QByteArray bytes;
        const QString prefix = QStringLiteral("assets/fonts/") + family;
        const auto asset
            = std::find_if(assets.cbegin(), assets.cend(),
                           [&prefix](const QString &p) { return p.startsWith(prefix); });
        // A bundled asset wins over a downloaded file of the same family.
        if (asset != assets.cend()) {
            bytes = readFileOrThrow(AppAssetsPath::filePath(*asset), family);
        } else {
            warning(Q_FUNC_INFO,
                    QStringLiteral("Not found asset for font family ") + family
                        + QStringLiteral(" trying load in local"));
            const auto file = std::find_if(
                fontFiles.cbegin(), fontFiles.cend(), [&family](const QFileInfo &info) {
                    // Compares the text before the first dot exactly and with case, so "Inter"
                    // does not pick up "Inter-Bold.ttf".
                    return info.fileName().section(QLatin1Char('.'), 0, 0) == family;
                });
            if (file == fontFiles.cend())
                continue;
            logI(QStringLiteral("Found local file for font family ") + file->fileName());
            bytes = readFileOrThrow(file->absoluteFilePath(), family);
        }
        registerFont(family, bytes);
    }
}

void FontsLoader::startLoadFonts(const BuildConfig &config)
{
    // Runs once the event loop gets control, so the caller is not held up. The configuration is
    // copied because the caller's object may be gone by then.
    QTimer::singleShot(0, QCoreApplication::instance(), [config] {
        FontsLoader loader;
        try {
            loader.loadFonts(config);
        } catch (const std::exception &error) {
            logE(QStringLiteral("Failed load fonts"), error);
            if (ErrorReporter *reporter = ErrorReporter::current())
                reporter->captureException(QStringLiteral("AppBuilderException"),
                                           QString::fromUtf8(error.what()));
        }
    });
}
