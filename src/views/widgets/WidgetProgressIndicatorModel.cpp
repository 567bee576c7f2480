/*
 * Decides what the progress indicator shows: a picture named by the design, nothing, or dots.
 * `update()` runs at construction and on each design change, puts the configured name through
 * `choose()`, and publishes the result with `changed` only if it differs. A picture that fails to
 * display comes back through `pictureFailed()`, which falls back to dots and remembers the asset.
 */
#include "WidgetProgressIndicatorModel.h"

#include "DesignLook.h"
#include "Log.h"
#include "Registry.h"
#include "ServiceAssets.h"
#include "ServicePlumeDesign.h"

#include <QFileInfo>

WidgetProgressIndicatorModel::WidgetProgressIndicatorModel(QObject *parent)
    : QObject(parent)
{
    DesignLook::onChange(this, [this] { update(); });
    update();
}

WidgetProgressIndicatorModel::Choice
WidgetProgressIndicatorModel::choose(const QString &preloaderFile,
                                     bool (*exists)(const QString &asset))
{
    const QString name = ServiceAssets::lastSegment(preloaderFile);
    if (name.isEmpty())
        return {};
    // Lower case serves the extension test only: "Logo.PNG" passes as a raster and is still looked
    // up as "Logo.PNG".
    const QString lower = name.toLower();
    const bool raster
        = lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".jpg"));
    const bool vector = lower.endsWith(QLatin1String(".svg"));
    if (!raster && !vector) {
        logE(QStringLiteral("Неизвестный формат preloader_file [") + preloaderFile
             + QStringLiteral("]: показана анимация по умолчанию"));
        return {};
    }
    const QString asset = ServiceAssets::kImagesFolder + name;
    // A missing file gives `Empty`, unlike an unknown format, which gives the default choice.
    if (!exists(asset)) {
        logE(QStringLiteral("Файл preloader_file не найден [") + asset + QLatin1Char(']'));
        return { Empty, QString() };
    }
    return { Picture, asset };
}

bool WidgetProgressIndicatorModel::assetExists(const QString &asset)
{
    // An initialised service answers for itself; until then the disk is checked directly.
    if (Registry::instance().isRegistered<ServiceAssets>()) {
        const ServiceAssets &assets = di<ServiceAssets>();
        if (assets.isInitialised())
            return assets.isAssetExists(asset);
    }
    const std::optional<QString> file = ServiceAssets::assetFilePath(asset);
    return file && QFileInfo(*file).isFile();
}

void WidgetProgressIndicatorModel::update()
{
    QString value;
    if (Registry::instance().isRegistered<ServicePlumeDesign>())
        value = di<ServicePlumeDesign>().designConfig().preloaderFile.value_or(QString());
    Choice choice = choose(value, &WidgetProgressIndicatorModel::assetExists);
    if (choice.mode == Picture && choice.asset == m_failedAsset)
        choice = {}; // this picture already failed to decode
    const QUrl source = choice.mode == Picture ? ServiceAssets::assetUrl(choice.asset) : QUrl();
    // Keeps an unrelated design change from making QML load the same picture again.
    if (choice.mode == m_mode && choice.asset == m_asset && source == m_source)
        return;
    m_mode = choice.mode;
    m_asset = choice.asset;
    m_source = source;
    emit changed();
}

void WidgetProgressIndicatorModel::pictureFailed(const QString &reason)
{
    // Ignores a report that arrives after the picture has been replaced.
    if (m_mode != Picture)
        return;
    logE(QStringLiteral("Не удалось показать preloader_file [") + m_asset + QLatin1Char(']'),
         reason);
    // Saved before `m_asset` is cleared, so that the next `update()` does not pick the same
    // picture again.
    m_failedAsset = m_asset;
    m_mode = Dots;
    m_asset.clear();
    m_source = QUrl();
    emit changed();
}
