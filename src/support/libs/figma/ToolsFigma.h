#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The design overlay tool: a frame of the Figma mock-up, fetched as a PNG through the Figma
// REST API, to lay over the running screen. Keeps the link and the switch in the key-value
// store; the newest link always wins over a slower older load.
class ToolsFigma : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isFigmaEnabled WRITE setFigmaEnabled NOTIFY updated FINAL)
    Q_PROPERTY(QString url READ url NOTIFY updated FINAL)
    Q_PROPERTY(bool loading READ isLoading NOTIFY updated FINAL)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY updated FINAL)
    Q_PROPERTY(QString errorText READ errorText NOTIFY updated FINAL)

public:
    static inline const QString kKeyEnabled = QStringLiteral("ToolsFigma.figmaEnabledKey");
    static inline const QString kKeyUrl = QStringLiteral("ToolsFigma.figmaUrlKey");
    static inline const QString kErrorNoToken
        = QStringLiteral("figmaToken is Empty. Please call ToolsFigma.init with figmaToken.");
    static inline const QString kErrorNotExtracted = QStringLiteral("Error: not extracted");
    static inline const QString kErrorUnknown = QStringLiteral("Error: UNKNOWN");
    static inline const QString kErrorNoImageUrl = QStringLiteral("Error: imageUrl == null");
    static constexpr int kTimeoutMs = 30000;

    using Loaded = std::function<void(std::optional<QByteArray> bytes, QString error)>;

    explicit ToolsFigma(QObject *parent = nullptr);
    ~ToolsFigma() override;

    // The API host and the personal access token, from the deployment settings.
    void init(const QString &token, const QString &host);
    bool hasToken() const { return !m_token.isEmpty(); }

    bool isFigmaEnabled() const;
    void setFigmaEnabled(bool value);
    Q_INVOKABLE QString getFigmaUrl() const;
    // Stores the link and loads it; `done` gets the picture bytes (none on failure, or when a
    // newer link was set meanwhile and this result was dropped).
    Q_INVOKABLE void setFigmaUrl(const QString &link);
    void setFigmaUrl(const QString &link, std::function<void(std::optional<QByteArray>)> done);
    void loadFromUrl(const QString &link, Loaded done);

    QString url() const { return m_url; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QByteArray> &image() const { return m_image; }
    bool hasImage() const { return m_image && !m_image->isEmpty(); }
    // The decoded picture (null when there is none).
    const QImage &picture() const { return m_picture; }
    const std::optional<QString> &error() const { return m_error; }
    // The failure as shown in the panel: "null" when there is none.
    QString errorText() const;

signals:
    void updated();

private:
    void post();
    QNetworkReply *get(const QUrl &url, bool withToken);

    std::unique_ptr<QNetworkAccessManager> m_network;
    QString m_token;
    QString m_host;
    QString m_url;
    bool m_isLoading = false;
    std::optional<QByteArray> m_image;
    QImage m_picture;
    std::optional<QString> m_error;
};
