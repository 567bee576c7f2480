/*
 * Finds out which asset files can be read and turns asset names into file paths and URLs. init()
 * reads the JSON map of names to paths, probes each path by loading it, then probes the preloader
 * picture and starts the fonts loader. The probe results gather in m_loaded, which isAssetExists
 * consults later, so its answers reflect the time of the probe and not the disk now. Failures are
 * logged and do not stop init(), which still calls done.
 */
#include "ServiceAssets.h"

#include "AppAssetsPath.h"
#include "ErrorReporter.h"
#include "EventDesignUpdate.h"
#include "JsonLimits.h"
#include "Log.h"
#include "OrderedJson.h"
#include "Registry.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDesign.h"
#include "ToolsEventBus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {
class AssetLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws AssetLoadError for a name outside the assets folder, a directory or a file that cannot be
// opened, so callers handle one kind of failure.
QByteArray readAssetOrThrow(const QString &asset)
{
    const std::optional<QString> path = ServiceAssets::assetFilePath(asset);
    if (!path)
        throw AssetLoadError("Unable to load asset: \"" + asset.toStdString()
                             + "\" (outside the assets folder)");
    QFile file(*path);
    if (QFileInfo(*path).isDir() || !file.open(QIODevice::ReadOnly))
        throw AssetLoadError("Unable to load asset: \"" + asset.toStdString() + "\" ("
                             + file.errorString().toStdString() + ")");
    return file.readAll();
}

void reportError(const char *type, const QString &text)
{
    if (ErrorReporter *reporter = ErrorReporter::current())
        reporter->captureException(QString::fromLatin1(type), text);
}
} // namespace

ServiceAssets::ServiceAssets() = default;

ServiceAssets::~ServiceAssets()
{
    onDispose();
}

void ServiceAssets::init(Done done)
{
    if (m_initialised) {
        logT(QStringLiteral("Skip - already init"));
        if (done)
            done();
        return;
    }
    // Set before the work starts, so a nested or later init() call skips the loading and only
    // calls its done.
    m_initialised = true;

    loadAssets();

    Registry &registry = Registry::instance();
    if (registry.isRegistered<ServicePlumeBuildConfig>())
        m_buildConfig = di<ServicePlumeBuildConfig>().getBuildConfig();
    // Only the file name of the configured preloader counts: "pics/logo.png" is probed as
    // "assets/images/logo.png". An unset value gives an empty name and no probe.
    const QString preloader
        = lastSegment(m_buildConfig.generalConfig.designConfig.preloaderFile.value_or(QString()));
    if (!preloader.isEmpty())
        loadAsset(kImagesFolder + preloader);

    if (m_fontsLoader) {
        // A loader that throws costs only the fonts; the subscription and done still follow.
        try {
            m_fontsLoader(m_buildConfig);
        } catch (const std::exception &error) {
            logE(QStringLiteral("Failed load fonts"), error);
        }
    }

    if (registry.isRegistered<ToolsEventBus>() && !m_designSubscription) {
        // Kept so the subscription exists for the life of the service; nothing to do yet.
        m_designSubscription
            = di<ToolsEventBus>().subscribe<EventDesignUpdate>([](const EventDesignUpdate &) {});
    }
    if (done)
        done();
}

void ServiceAssets::loadAssets()
{
    try {
        // A missing or malformed list ends in the catch below, which logs and reports it. An empty
        // file just means there is nothing to probe.
        const QByteArray text = readAssetOrThrow(kBuildAssetsFile);
        if (text.trimmed().isEmpty())
            return;
        OrderedJson json;
        try {
            // Checked before parsing, so an oversized or deeply nested text never reaches the
            // parser.
            if (JsonLimits::check(text) != JsonLimits::Verdict::Fits)
                throw std::runtime_error("too large or nested too deep");
            json = OrderedJson::parse(text.constData(), text.constData() + text.size());
        } catch (const std::exception &error) {
            throw AssetLoadError(std::string("FormatException: ") + error.what());
        }
        if (!json.is_object())
            throw AssetLoadError("FormatException: " + std::string(json.type_name())
                                 + " is not a map of names to asset paths");
        // Filled apart from m_buildAssets: one value that is not a string throws, and then no
        // entry is published and no path probed. The separate list keeps the JSON's order, which a
        // QMap would replace by key order.
        QMap<QString, QString> assets;
        QStringList order;
        for (const auto &[key, value] : json.items()) {
            if (!value.is_string())
                throw AssetLoadError("FormatException: the value of \"" + key
                                     + "\" is not a string");
            const QString path = QString::fromStdString(value.get<std::string>());
            assets.insert(QString::fromStdString(key), path);
            order << path;
        }
        m_buildAssets = assets;
        // Every probe starts before any finishes, so all attempts are logged first.
        for (const QString &path : order)
            logI(QStringLiteral("Попытка загрузить файл: ") + path);
        // The attempts were logged above, hence the false.
        for (const QString &path : order)
            loadAsset(path, false);
    } catch (const std::exception &error) {
        logE(QStringLiteral("Failed load assets"), error);
        reportError("AssetLoadError", QString::fromStdString(error.what()));
    }
}

// Records the outcome under the path as given, failures included, so isAssetExists can tell a
// failed probe from a path never tried. A repeated load overwrites the earlier result.
std::optional<QByteArray> ServiceAssets::loadAsset(const QString &path, bool logAttempt)
{
    if (logAttempt)
        logI(QStringLiteral("Попытка загрузить файл: ") + path);
    try {
        QByteArray bytes = readAssetOrThrow(path);
        m_loaded.insert(path, true);
        logI(QStringLiteral("Файл ") + path + QStringLiteral(" успешно загружен"));
        return bytes;
    } catch (const std::exception &) {
        m_loaded.insert(path, false);
        logI(QStringLiteral("Ошибка при загрузке файла: ") + path
             + QStringLiteral(". Файл не существует или недоступен."));
        return std::nullopt;
    }
}

bool ServiceAssets::isAssetExists(const QString &path) const
{
    // A direct probe result wins, even when it is false. Otherwise the name goes through the build
    // list: "logo" mapped to "assets/images/logo.png" returns the result of that path.
    if (const auto it = m_loaded.constFind(path); it != m_loaded.constEnd())
        return it.value();
    const QString entry = m_buildAssets.value(path, QStringLiteral("fake"));
    return m_loaded.value(entry, false);
}

void ServiceAssets::onDispose()
{
    // Resetting the pointer makes a second call harmless, which matters because the destructor
    // calls this again.
    if (m_designSubscription) {
        m_designSubscription->unsubscribe();
        m_designSubscription.reset();
    }
}

std::optional<QString> ServiceAssets::assetFilePath(const QString &asset)
{
    // Both paths are cleaned first, so ".." parts are resolved before the comparison. The added
    // slash keeps a sibling folder out: with the root "/app/assets", "/app/assets-old/x.png" does
    // not match.
    const QString root = QDir::cleanPath(AppAssetsPath::dir());
    const QString file = QDir::cleanPath(AppAssetsPath::filePath(asset));
    if (!file.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    return file;
}

QUrl ServiceAssets::assetUrl(const QString &asset)
{
    const std::optional<QString> file = assetFilePath(asset);
    // A name outside the assets folder gives an empty URL.
    return file ? QUrl::fromLocalFile(*file) : QUrl();
}

QString ServiceAssets::designedAsset()
{
    // Before the design service is registered, the default design decides.
    const DesignConfig &config = Registry::instance().isRegistered<ServicePlumeDesign>()
        ? di<ServicePlumeDesign>().designConfig()
        : ServicePlumeDesign::defaultDesignConfig();
    if (config.isClassic())
        return QStringLiteral("assets/classic/image_promo.png");
    if (config.isModern())
        return QStringLiteral("assets/modern/image_promo.png");
    return QStringLiteral("assets/basic/image_promo.png");
}

QString ServiceAssets::dishPlaceholderAsset()
{
    const DesignConfig &config = Registry::instance().isRegistered<ServicePlumeDesign>()
        ? di<ServicePlumeDesign>().designConfig()
        : ServicePlumeDesign::defaultDesignConfig();
    const QString value = config.dishPlaceholder.value_or(QString());
    const QString segment = lastSegment(value);
    // Also true for a value ending in "/", which has no file name; "pics/dish.png" becomes
    // "assets/images/dish.png".
    if (segment.isEmpty())
        return kDishStub;
    return kImagesFolder + segment;
}

QString ServiceAssets::lastSegment(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "a/b.png" has its slash at 1, so the text from 2 on, "b.png", is returned.
    return slash < 0 ? path : path.mid(slash + 1);
}
