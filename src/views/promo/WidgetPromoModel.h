#pragma once

#include "PromoLook.h"
#include "ToolsLinks.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// One promotion page: its picture (or the placeholder), tags and name box in the active
// variant, the classic tone and frame colours. The promotion comes as {name, tags, imageUrl}.
class WidgetPromoModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap promotion READ promotion WRITE setPromotion NOTIFY changed FINAL)
    Q_PROPERTY(bool isSingle READ isSingle WRITE setSingle NOTIFY changed FINAL)
    Q_PROPERTY(int variant READ variant NOTIFY changed FINAL)
    Q_PROPERTY(QString name READ name NOTIFY changed FINAL)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed FINAL)
    Q_PROPERTY(int maxLines READ maxLines NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList tags READ tags NOTIFY changed FINAL)
    Q_PROPERTY(QFont tagFont READ tagFont NOTIFY changed FINAL)
    Q_PROPERTY(double tagHeight READ tagHeight NOTIFY changed FINAL)
    // Between the modern tags, one under the other (before the display scale).
    Q_PROPERTY(double tagGap READ tagGap CONSTANT FINAL)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor frameColor READ frameColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor toneBaseColor READ toneBaseColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor toneGradientColor READ toneGradientColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor markColor READ markColor NOTIFY changed FINAL)
    // The modern shade at its top edge; it fades to transparent at its bottom edge.
    Q_PROPERTY(QColor shadeColor READ shadeColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor shadeEndColor READ shadeEndColor NOTIFY changed FINAL)
    Q_PROPERTY(QUrl stubSource READ stubSource NOTIFY changed FINAL)
    Q_PROPERTY(double nameBottomGap READ nameBottomGap NOTIFY changed FINAL)
    // Where things lie on the page (its own coordinates): the page, the box the picture is
    // fitted into, the shown picture's own size (empty while none shows), the laid-out name
    // and the modern tag column. From them, what the name and the tags stand on.
    Q_PROPERTY(QSizeF pageSize READ pageSize WRITE setPageSize NOTIFY changed FINAL)
    Q_PROPERTY(QRectF pictureArea READ pictureArea WRITE setPictureArea NOTIFY changed FINAL)
    Q_PROPERTY(QSizeF pictureSize READ pictureSize WRITE setPictureSize NOTIFY changed FINAL)
    Q_PROPERTY(QRectF nameBox READ nameBox WRITE setNameBox NOTIFY changed FINAL)
    Q_PROPERTY(QRectF tagsBox READ tagsBox WRITE setTagsBox NOTIFY changed FINAL)
    // The picture's top edge: above it the slide's own background shows.
    Q_PROPERTY(double pictureTop READ pictureTop NOTIFY changed FINAL)
    // The colours under the part of the name above the picture (its top and bottom there);
    // empty where the name lies mostly over the artwork, whose colours are the artwork's.
    Q_PROPERTY(QVariantList nameBackdrops READ nameBackdrops NOTIFY changed FINAL)

public:
    enum Variant { Basic, Classic, Modern };
    Q_ENUM(Variant)
    // Tags beyond this many characters are cut: a row of one line never shows more.
    static constexpr int kMaxTagChars = 60;
    static constexpr int kMaxTags = 10;

    struct Tag
    {
        QString text;
        QColor fill;
        QColor border;
        QColor textColor;
    };
    // The tags as the active variant draws them.
    static QList<Tag> tagsFor(const QStringList &tags);
    // The tags' text style in the active variant, display-scaled.
    static QFont currentTagFont();
    // The placeholder picture: the variant's own when none is configured; else the configured
    // one among the assets, or from the configuration service's host while a configuration
    // loaded from there is in force.
    static ToolsLinks::ImageSource stubSourceFor(const std::optional<QString> &configured);

    explicit WidgetPromoModel(QObject *parent = nullptr);

    QVariantMap promotion() const { return m_promotion; }
    void setPromotion(const QVariantMap &promotion);
    bool isSingle() const { return m_single; }
    void setSingle(bool single);

    int variant() const { return m_variant; }
    QString name() const { return m_promotion.value(QStringLiteral("name")).toString(); }
    QString imageUrl() const { return m_promotion.value(QStringLiteral("imageUrl")).toString(); }
    int maxLines() const { return m_variant == Modern ? 2 : 3; }
    QVariantList tags() const { return m_tags; }
    QFont tagFont() const { return m_tagFont; }
    double tagHeight() const { return m_variant == Modern ? 30 : 20; }
    static constexpr double tagGap() { return 5; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor frameColor() const { return m_frameColor; }
    QColor toneBaseColor() const { return m_toneBase; }
    QColor toneGradientColor() const { return m_toneGradient; }
    QColor markColor() const { return m_markColor; }
    QColor shadeColor() const { return PromoLook::shadeColor(); }
    QColor shadeEndColor() const
    {
        QColor end = PromoLook::shadeColor();
        end.setAlpha(0);
        return end;
    }
    QUrl stubSource() const { return m_stubSource; }
    // Basic: 20 under the name, and 40 more that keep it clear of the indicator.
    double nameBottomGap() const { return m_single ? 20 : 60; }

    // Where a picture of `picture`'s proportions goes in `box`: as wide as the box, at its
    // bottom centre; a picture taller than the box loses its top, never its sides.
    Q_INVOKABLE static QRectF fitWidthBottom(QSizeF box, QSizeF picture);

    QSizeF pageSize() const { return m_pageSize; }
    void setPageSize(QSizeF size);
    QRectF pictureArea() const { return m_pictureArea; }
    void setPictureArea(QRectF area);
    QSizeF pictureSize() const { return m_pictureSize; }
    void setPictureSize(QSizeF size);
    QRectF nameBox() const { return m_nameBox; }
    void setNameBox(QRectF box);
    QRectF tagsBox() const { return m_tagsBox; }
    void setTagsBox(QRectF box);
    double pictureTop() const;
    QVariantList nameBackdrops() const;
    // What shows at height y of the page where no picture is: the panel under the slide, or
    // the classic page with its tone, under the modern shade where it reaches.
    QColor slideBackgroundAt(double y) const;
    // The colours under the part of `box` above the picture, at its top and bottom there;
    // empty when the box lies mostly over the picture.
    QList<QColor> backdropsOver(const QRectF &box) const;
    Q_INVOKABLE void rebuild();

signals:
    void changed();

private:
    QVariantMap m_promotion;
    bool m_single = false;
    int m_variant = Basic;
    QVariantList m_tags;
    QFont m_tagFont;
    QColor m_backgroundColor;
    QColor m_frameColor;
    QColor m_toneBase;
    QColor m_toneGradient;
    QColor m_markColor;
    QUrl m_stubSource;
    QSizeF m_pageSize;
    QRectF m_pictureArea;
    QSizeF m_pictureSize;
    QRectF m_nameBox;
    QRectF m_tagsBox;
    bool m_quiet = false;

    void setGeometry(auto &member, const auto &value);
};
