/*
 * Picks the file key and node id out of a pasted link, giving up at the first part that does not
 * fit.
 */
#include "FigmaLink.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

std::optional<FigmaLink> FigmaLink::extract(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || link.trimmed().isEmpty())
        return std::nullopt;
    // Empty parts are skipped, so "/file/Ab1/Name" gives "file", "Ab1", "Name" and the key is at
    // index 1.
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() < 2)
        return std::nullopt;
    // Decoding turns "1%3A2" into "1:2", so both spellings of the id end up alike.
    const QString nodeId
        = QUrlQuery(url).queryItemValue(QStringLiteral("node-id"), QUrl::FullyDecoded);
    if (nodeId.isEmpty())
        return std::nullopt;
    static const QRegularExpression plainKey(QStringLiteral("^[A-Za-z0-9]+$"));
    const QString fileKey = segments.at(1);
    if (!plainKey.match(fileKey).hasMatch())
        return std::nullopt;
    FigmaLink result;
    result.fileKey = fileKey;
    result.nodeId = QString(nodeId).replace(QLatin1Char('-'), QLatin1Char(':'));
    return result;
}
