/*
 * Passes QML's asset questions on to `ServiceAssets`, adding a check on disk and a log line for
 * failed pictures.
 */
#include "WidgetAssets.h"

#include "Log.h"
#include "ServiceAssets.h"

#include <QFileInfo>

WidgetAssets::WidgetAssets(QObject *parent)
    : QObject(parent)
{
}

QUrl WidgetAssets::url(const QString &asset)
{
    return ServiceAssets::assetUrl(asset);
}

bool WidgetAssets::exists(const QString &asset)
{
    const std::optional<QString> file = ServiceAssets::assetFilePath(asset);
    // False both for a name without a path and for a folder.
    return file && QFileInfo(*file).isFile();
}

QString WidgetAssets::designedAsset(int)
{
    return ServiceAssets::designedAsset();
}

void WidgetAssets::pictureFailed(const QString &source)
{
    logE(QStringLiteral("Не удалось загрузить изображение [") + source + QLatin1Char(']'));
}
