#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AppContext;
class DesignConfig;

// The client's round avatar: the client's picture when it has an address, else (and when the
// picture fails) the placeholder the design names, or the tinted default silhouette.
class WidgetProfileImageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl imageUrl READ imageUrl NOTIFY changed FINAL)
    Q_PROPERTY(QUrl placeholderUrl READ placeholderUrl NOTIFY changed FINAL)
    Q_PROPERTY(QColor placeholderTint READ placeholderTint NOTIFY changed FINAL)
    Q_PROPERTY(QColor placeholderBackground READ placeholderBackground NOTIFY changed FINAL)

public:
    static inline const QString kDefaultPlaceholder
        = QStringLiteral("assets/images/profile_male.svg");

    struct Placeholder
    {
        QUrl url; // an asset file, or a network address while a debug configuration is used
        bool isSvg = false;
        bool tinted = false; // the default silhouette takes the design's tint colour

        bool operator==(const Placeholder &) const = default;
    };
    static Placeholder placeholderFor(const DesignConfig &design);

    explicit WidgetProfileImageModel(QObject *parent = nullptr);

    Q_INVOKABLE void rebuild();

    QUrl imageUrl() const { return m_imageUrl; }
    QUrl placeholderUrl() const { return m_placeholder.url; }
    QColor placeholderTint() const { return m_placeholderTint; }
    QColor placeholderBackground() const { return m_placeholderBackground; }
    const Placeholder &placeholder() const { return m_placeholder; }

signals:
    void changed();

private:
    QUrl m_imageUrl;
    Placeholder m_placeholder;
    QColor m_placeholderTint;
    QColor m_placeholderBackground;
};
