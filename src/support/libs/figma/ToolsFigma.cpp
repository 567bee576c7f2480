/*
 * Loads the overlay picture in two requests: the first asks the API for the picture's address, the
 * second fetches the bytes. setFigmaUrl stores the link, clears the old result and starts
 * loadFromUrl, whose callback updates the state only while that link is still the current one.
 * State changes are announced through post. init has to supply the token before a link is set, or
 * the load ends with kErrorNoToken.
 */
#include "ToolsFigma.h"

#include "EventFigmaUpdate.h"
#include "FigmaLink.h"
#include "Log.h"
#include "Registry.h"
#include "ToolsEventBus.h"
#include "ToolsStorage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

ToolsFigma::ToolsFigma(QObject *parent)
    : QObject(parent)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
}

// Defined here, where QNetworkAccessManager is a complete type, as the unique_ptr needs to delete
// it.
ToolsFigma::~ToolsFigma() = default;

void ToolsFigma::init(const QString &token, const QString &host)
{
    m_token = token;
    m_host = host;
}

bool ToolsFigma::isFigmaEnabled() const
{
    return di<ToolsStorage>().getBool(kKeyEnabled, false);
}

void ToolsFigma::setFigmaEnabled(bool value)
{
    di<ToolsStorage>().putBool(kKeyEnabled, value);
    post();
}

QString ToolsFigma::getFigmaUrl() const
{
    // Reads the stored link, which can be there from an earlier run while url() is still empty.
    return di<ToolsStorage>().getString(kKeyUrl);
}

QString ToolsFigma::errorText() const
{
    return m_error ? *m_error : QStringLiteral("null");
}

void ToolsFigma::post()
{
    emit updated();
    // The bus is optional; without one, only the signal is sent.
    if (Registry::instance().isRegistered<ToolsEventBus>())
        di<ToolsEventBus>().post(EventFigmaUpdate {});
}

void ToolsFigma::setFigmaUrl(const QString &link)
{
    setFigmaUrl(link, {});
}

void ToolsFigma::setFigmaUrl(const QString &link,
                             std::function<void(std::optional<QByteArray>)> done)
{
    di<ToolsStorage>().putString(kKeyUrl, link);
    // Must be set before loading, since the callback compares its link with m_url. The old picture
    // and error are cleared so they never show beside the new link.
    m_url = link;
    m_isLoading = true;
    m_image.reset();
    m_picture = QImage();
    m_error.reset();
    post();
    QPointer<ToolsFigma> self(this);
    loadFromUrl(link, [self, link, done](std::optional<QByteArray> bytes, QString error) {
        // Once the object is gone, `done` is not called either.
        if (!self)
            return;
        if (!bytes)
            logE(QStringLiteral("Error"), error);
        // A newer link was set meanwhile: its load decides what is shown.
        if (self->m_url == link) {
            self->m_isLoading = false;
            if (bytes) {
                // The bytes are kept even if they do not decode; picture() is then null while
                // hasImage() can be true.
                self->m_image = bytes;
                self->m_picture = QImage::fromData(*bytes);
            } else {
                self->m_error = error;
                self->m_image.reset();
                self->m_picture = QImage();
            }
            self->post();
        }
        // Compared again because a listener of post() may have set another link. An outdated load
        // still calls `done`, with no bytes.
        if (done)
            done(self->m_url == link ? self->m_image : std::nullopt);
    });
}

QNetworkReply *ToolsFigma::get(const QUrl &url, bool withToken)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    // The token goes to the API only; the picture request is sent without it.
    if (withToken)
        request.setRawHeader("X-Figma-Token", m_token.toUtf8());
    return m_network->get(request);
}

void ToolsFigma::loadFromUrl(const QString &link, Loaded done)
{
    const auto fail = [this, done](const QString &error) {
        // Callers always hear back later, never inside the call.
        QTimer::singleShot(0, this, [done, error] { done(std::nullopt, error); });
    };
    if (m_token.isEmpty()) {
        fail(kErrorNoToken);
        return;
    }
    const std::optional<FigmaLink> parsed = FigmaLink::extract(link);
    if (!parsed) {
        fail(kErrorNotExtracted);
        return;
    }
    QUrl api(m_host);
    // Extends the host's own path: "/base" with key "Ab1" gives "/base/v1/images/Ab1".
    api.setPath(api.path() + QStringLiteral("/v1/images/") + parsed->fileKey);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ids"), parsed->nodeId);
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("png"));
    api.setQuery(query);

    QPointer<ToolsFigma> self(this);
    QNetworkReply *reply = get(api, true);
    const QString nodeId = parsed->nodeId;
    connect(reply, &QNetworkReply::finished, this, [self, reply, nodeId, done] {
        // A reply must not be deleted inside its own signal; deleteLater waits for the event loop,
        // so it can still be read below.
        reply->deleteLater();
        // Without an HTTP response, as after a timeout, the attribute is empty and toInt gives 0,
        // which counts as failure.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) {
            done(std::nullopt, kErrorUnknown);
            return;
        }
        // A body that is not JSON or has no "images" gives an empty object, so it ends in the
        // missing address case below.
        const QJsonObject images = QJsonDocument::fromJson(reply->readAll())
                                       .object()
                                       .value(QStringLiteral("images"))
                                       .toObject();
        // The reply is keyed by the node id in its colon form, "1:2"; a missing or null entry
        // gives an empty text.
        const QString address = images.value(nodeId).toString();
        const QUrl imageUrl(address);
        // The picture's address comes from the reply: only plain web addresses are fetched.
        if (address.isEmpty() || !self
            || (imageUrl.scheme() != QLatin1String("https")
                && imageUrl.scheme() != QLatin1String("http"))) {
            done(std::nullopt, kErrorNoImageUrl);
            return;
        }
        QNetworkReply *imageReply = self->get(imageUrl, false);
        connect(imageReply, &QNetworkReply::finished, self, [imageReply, done] {
            imageReply->deleteLater();
            const int code
                = imageReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Read before the code is checked, because on failure the body becomes part of the
            // error text.
            const QByteArray body = imageReply->readAll();
            if (code == 200)
                done(body, QString());
            else
                done(std::nullopt, QStringLiteral("Error: ") + QString::fromUtf8(body));
        });
    });
}
