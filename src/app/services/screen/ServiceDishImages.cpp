/*
 * Answers requests for dish pictures and, in the two sampling modes, stores one pixel colour per
 * picture address. A request is counted, deferred to the event loop, then served from the cache or
 * queued until a download slot is free. Both routes end in one completion or failure step, which
 * lowers the count and calls the caller's callback. Colours are looked up separately and without
 * fetching, so a picture has one only after its bytes have been sampled.
 */
#include "ServiceDishImages.h"

#include <algorithm>

#include "EventDishImageLoaded.h"
#include "Log.h"
#include "NetworkImageCache.h"
#include "Registry.h"
#include "ServicePlumeDesign.h"
#include "ToolsEventBus.h"
#include "ToolsMapper.h"
#include "ToolsStorage.h"
#include "UtilsClock.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <stdexcept>

namespace {
const QString kColorLeft = QStringLiteral("color_left");
const QString kColorRight = QStringLiteral("color_right");

// Elapsed time as hours:minutes:seconds with six decimals: "0:00:01.250000".
QString durationText(qint64 micros)
{
    // A negative span is shown as zero. For 3661250000 microseconds the parts are 1 hour, 61 % 60
    // = 1 minute, 3661 % 60 = 1 second and 250000 left over, giving "1:01:01.250000".
    if (micros < 0)
        micros = 0;
    const qint64 hours = micros / 3600000000LL;
    const qint64 minutes = (micros / 60000000LL) % 60;
    const qint64 seconds = (micros / 1000000LL) % 60;
    const qint64 fraction = micros % 1000000LL;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(fraction, 6, 10, QLatin1Char('0'));
}
} // namespace

ServiceDishImages::ServiceDishImages(NetworkImageCache *cache, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
{
}

NetworkImageCache &ServiceDishImages::cache() const
{
    return m_cache ? *m_cache : di<NetworkImageCache>();
}

std::optional<QString> ServiceDishImages::currentMode() const
{
    if (m_modeSource)
        return m_modeSource();
    if (!Registry::instance().isRegistered<ServicePlumeDesign>())
        return std::nullopt;
    return di<ServicePlumeDesign>().designConfig().backgroundDish;
}

// Runs at the start of getColor() and getImageFile(), so a design change takes effect at the next
// of these calls. Stored colours are dropped because they were sampled under the old mode.
void ServiceDishImages::checkDesign()
{
    const std::optional<QString> mode = currentMode();
    if (mode != m_backgroundDishMode) {
        m_backgroundDishMode = mode;
        clearCache();
    }
}

bool ServiceDishImages::samplesColors() const
{
    return m_backgroundDishMode == kColorLeft || m_backgroundDishMode == kColorRight;
}

// Sampling modes only look up a stored colour and start no fetch. Any other text except "default"
// is parsed as one colour for every picture, and a parse that throws a standard exception gives
// none.
std::optional<QColor> ServiceDishImages::getColor(const QString &imageUrl)
{
    checkDesign();
    if (!m_backgroundDishMode || m_backgroundDishMode->isEmpty()
        || *m_backgroundDishMode == QLatin1String("default"))
        return std::nullopt;
    if (samplesColors()) {
        if (imageUrl.isEmpty())
            return std::nullopt;
        const auto it = m_colors.constFind(imageUrl);
        if (it == m_colors.constEnd())
            return std::nullopt;
        return it.value();
    }
    try {
        return ToolsMapper::asColor(*m_backgroundDishMode);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void ServiceDishImages::clearCache()
{
    m_colors.clear();
    m_colorOrder.clear();
}

int ServiceDishImages::concurrentFetches() const
{
    if (m_concurrentFetches)
        return *m_concurrentFetches;
    // This default is not remembered, so a store that becomes ready later is still read.
    if (!Registry::instance().isRegistered<ToolsStorage>() || !di<ToolsStorage>().isReady())
        return kDefaultConcurrentFetches;
    // Read once: every read of the store is logged.
    const std::optional<QString> stored
        = di<ToolsStorage>().getStringNullable(kKeyConcurrentFetches);
    bool ok = false;
    // Surrounding spaces are accepted, so " 4 " gives 4. A missing entry, "abc", "0" and "-3" all
    // fall back to 6, so the limit can't block every download.
    const int value = stored ? stored->trimmed().toInt(&ok) : 0;
    m_concurrentFetches = ok && value >= 1 ? value : kDefaultConcurrentFetches;
    return *m_concurrentFetches;
}

void ServiceDishImages::getImageFile(const QString &imageUrl, FileResult result)
{
    checkDesign();
    fetchAndCacheImage(imageUrl, std::move(result));
}

void ServiceDishImages::fetchAndCacheImage(const QString &imageUrl, FileResult result)
{
    // Counted before the deferred part runs; complete() and fail() take it back, so a request must
    // end in exactly one of them.
    ++m_queue;
    Pending pending { imageUrl, std::move(result), UtilsClock::steadyMicros() };
    QPointer<ServiceDishImages> self(this);
    // Answers never arrive inside the call, whether from the cache or the network.
    QTimer::singleShot(0, this, [self, pending = std::move(pending)]() mutable {
        if (!self)
            return;
        if (std::optional<QByteArray> cached = self->cache().getFileFromCache(QUrl(pending.url))) {
            self->complete(pending, *cached, true);
            return;
        }
        self->m_waiting.push_back(std::move(pending));
        self->startDownloads();
    });
}

// Takes requests from the front, in the order they missed the cache. With a limit of 6 and 8
// waiting, 6 start now and 2 as earlier downloads end.
void ServiceDishImages::startDownloads()
{
    if (m_waiting.empty())
        return;
    const int limit = concurrentFetches();
    while (m_activeDownloads < limit && !m_waiting.empty()) {
        Pending next = std::move(m_waiting.front());
        m_waiting.pop_front();
        download(std::move(next));
    }
}

void ServiceDishImages::download(Pending pending)
{
    ++m_activeDownloads;
    QPointer<ServiceDishImages> self(this);
    const QUrl url(pending.url);
    cache().downloadFile(url, { { QByteArrayLiteral("Accept"), kAcceptHeader } },
                         [self, pending](std::optional<QByteArray> bytes, QString error) {
                             if (!self)
                                 return;
                             // The slot is released on failure as well as success; otherwise
                             // waiting requests would stall once the limit was reached.
                             --self->m_activeDownloads;
                             if (bytes)
                                 self->complete(pending, *bytes, false);
                             else
                                 self->fail(pending, error);
                             self->startDownloads();
                         });
}

void ServiceDishImages::complete(const Pending &pending, const QByteArray &bytes, bool fromCache)
{
    try {
        // m_colorOrder must hold each address once, in step with m_colors. The pixel is extracted
        // before the insert, so undecodable bytes leave both unchanged.
        if (samplesColors() && !m_colors.contains(pending.url)) {
            m_colors.insert(pending.url, extractColor(bytes));
            m_colorOrder.push_back(pending.url);
            // The floor of 1 keeps the newest colour even for a maximum of 0 or less, and stops a
            // negative number from becoming a huge size.
            while (m_colorOrder.size() > size_t(std::max(m_maxColors, 1))) {
                m_colors.remove(m_colorOrder.front());
                m_colorOrder.pop_front();
            }
            if (Registry::instance().isRegistered<ToolsEventBus>())
                di<ToolsEventBus>().post(EventDishImageLoaded { pending.url });
        }
    } catch (const std::exception &error) {
        fail(pending, QString::fromUtf8(error.what()));
        return;
    }
    logI(QStringLiteral("Конец загрузки изображения. Время[%1] Кеш[%2] Очередь[%3] url[%4]")
             .arg(durationText(UtilsClock::steadyMicros() - pending.startMicros),
                  fromCache ? QStringLiteral("true") : QStringLiteral("false"))
             .arg(m_queue)
             .arg(pending.url));
    --m_queue;
    // Called outside the try block, so an exception from the callback is not reported as a bad
    // picture.
    if (pending.result)
        pending.result(ImageFile { pending.url, bytes, fromCache }, QString());
}

void ServiceDishImages::fail(const Pending &pending, const QString &error)
{
    logE(QStringLiteral("Ошибка при загрузке изображения: ") + pending.url, error);
    --m_queue;
    emit imageFailed(pending.url, error);
    if (pending.result)
        pending.result(std::nullopt, error);
}

QColor ServiceDishImages::extractColor(const QByteArray &bytes) const
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        throw std::runtime_error("Exception: Invalid image data");
    // Coordinates start at 0, so a 200x100 picture is sampled at (0, 99) or (199, 99).
    const int x = m_backgroundDishMode == kColorLeft ? 0 : image.width() - 1;
    const int y = image.height() - 1;
    // One pixel, converted to straight (not premultiplied) ARGB.
    const QRgb pixel = image.copy(x, y, 1, 1).convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
    return QColor::fromRgb(qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel));
}
