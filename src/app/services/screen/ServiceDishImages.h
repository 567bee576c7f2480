#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

class NetworkImageCache;

// Loads the dish pictures of the recommendation cards through the network picture cache and,
// when the design's "background_dish" asks for it, samples each picture's bottom-left or
// bottom-right pixel as the card's background colour.
class ServiceDishImages : public QObject
{
    Q_OBJECT

public:
    // The picture bytes, whether they came from the cache, or the error text.
    struct ImageFile
    {
        QString url;
        QByteArray bytes;
        bool fromCache = false;
    };
    using FileResult = std::function<void(std::optional<ImageFile> file, QString error)>;
    // The design's "background_dish" value; by default the live design's.
    using ModeSource = std::function<std::optional<QString>()>;

    static inline const QString kKeyConcurrentFetches
        = QStringLiteral("ServiceDishImages.keyConcurrentFetches");
    static inline const QByteArray kAcceptHeader = QByteArrayLiteral(
        "image/png,image/bmp,image/jpg,image/tiff,image/gif,image/jpeg,image/webp");
    // Downloads at the same time unless the store says otherwise (6 is also the number of
    // connections one host gets).
    static constexpr int kDefaultConcurrentFetches = 6;
    // Sampled colours kept at most; the oldest is forgotten first (sampled again when shown).
    static constexpr int kMaxColors = 500;

    // Uses the registered NetworkImageCache unless given one (not owned).
    explicit ServiceDishImages(NetworkImageCache *cache = nullptr, QObject *parent = nullptr);

    // The card colour for the picture by the design's "background_dish" mode, or none.
    std::optional<QColor> getColor(const QString &imageUrl);
    // Forgets every sampled colour.
    void clearCache();
    // One answer per call, always later than the call: the picture from the cache or the
    // network. Fetches beyond the concurrency limit wait their turn.
    void getImageFile(const QString &imageUrl, FileResult result);
    // The bottom-left ("color_left") or else bottom-right pixel; throws std::runtime_error
    // when the bytes are not a picture.
    QColor extractColor(const QByteArray &bytes) const;

    // Picture fetches in progress (waiting ones included).
    int queue() const { return m_queue; }
    // Downloads on the network right now.
    int activeDownloads() const { return m_activeDownloads; }
    // The limit: "ServiceDishImages.keyConcurrentFetches" when it holds a whole number of
    // at least 1, else kDefaultConcurrentFetches. Read from the store once, at the first
    // download.
    int concurrentFetches() const;
    const std::optional<QString> &backgroundDishMode() const { return m_backgroundDishMode; }
    bool hasColor(const QString &imageUrl) const { return m_colors.contains(imageUrl); }

    void setModeSource(ModeSource source) { m_modeSource = std::move(source); }
    void setMaxColors(int max) { m_maxColors = max; }

signals:
    // After a failed fetch, for views that keep their own list of failed pictures.
    void imageFailed(const QString &imageUrl, const QString &error);

private:
    struct Pending
    {
        QString url;
        FileResult result;
        qint64 startMicros;
    };

    void checkDesign();
    std::optional<QString> currentMode() const;
    bool samplesColors() const;
    void fetchAndCacheImage(const QString &imageUrl, FileResult result);
    void startDownloads();
    void download(Pending pending);
    void complete(const Pending &pending, const QByteArray &bytes, bool fromCache);
    void fail(const Pending &pending, const QString &error);
    NetworkImageCache &cache() const;

    NetworkImageCache *m_cache;
    QHash<QString, QColor> m_colors;
    std::deque<QString> m_colorOrder; // oldest first, to bound m_colors
    int m_maxColors = kMaxColors;
    std::optional<QString> m_backgroundDishMode;
    int m_queue = 0;
    int m_activeDownloads = 0;
    std::deque<Pending> m_waiting;
    ModeSource m_modeSource;
    mutable std::optional<int> m_concurrentFetches;
};
