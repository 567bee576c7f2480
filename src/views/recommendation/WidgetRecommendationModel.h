#pragma once

#include "Decimal.h"
#include "WidgetAutoSizeGroup.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

class EventBusSubscriber;
class Recommendation;

// One recommended dish card: the picture on top, the name fitted to two lines, the size and
// price row. Every measure follows a design grid 176 units wide, so the card scales with its
// width. The dish comes as a map {name, imageUrl, price, weight, weightType} (numbers as text).
class WidgetRecommendationModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap recommendation READ recommendation WRITE setRecommendation NOTIFY
                   inputChanged FINAL)
    Q_PROPERTY(bool isSingle READ isSingle WRITE setSingle NOTIFY inputChanged FINAL)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY inputChanged FINAL)
    Q_PROPERTY(WidgetAutoSizeGroup *autoSizeGroup READ autoSizeGroup WRITE setAutoSizeGroup NOTIFY
                   inputChanged FINAL)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY changed FINAL)
    Q_PROPERTY(double height READ height NOTIFY changed FINAL)
    Q_PROPERTY(double pictureHeight READ pictureHeight NOTIFY changed FINAL)
    Q_PROPERTY(double inset READ inset NOTIFY changed FINAL)
    Q_PROPERTY(double nameHeight READ nameHeight NOTIFY changed FINAL)
    Q_PROPERTY(double rowHeight READ rowHeight NOTIFY changed FINAL)
    Q_PROPERTY(double bottomGap READ bottomGap NOTIFY changed FINAL)
    Q_PROPERTY(double radius READ radius NOTIFY changed FINAL)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY changed FINAL)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed FINAL)
    Q_PROPERTY(QFont nameFont READ nameFont NOTIFY changed FINAL)
    Q_PROPERTY(double nameLineHeight READ nameLineHeight NOTIFY changed FINAL)
    Q_PROPERTY(double neededNameSize READ neededNameSize NOTIFY changed FINAL)
    Q_PROPERTY(QColor nameColor READ nameColor NOTIFY changed FINAL)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed FINAL)
    Q_PROPERTY(QString priceText READ priceText NOTIFY changed FINAL)
    Q_PROPERTY(QString currencyText READ currencyText NOTIFY changed FINAL)
    Q_PROPERTY(QFont rowFont READ rowFont NOTIFY changed FINAL)
    Q_PROPERTY(QColor sizeColor READ sizeColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor priceColor READ priceColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor currencyColor READ currencyColor NOTIFY changed FINAL)
    Q_PROPERTY(bool imageMissing READ imageMissing NOTIFY changed FINAL)
    Q_PROPERTY(QString imageSource READ imageSource NOTIFY changed FINAL)
    Q_PROPERTY(bool imageCover READ imageCover NOTIFY changed FINAL)

public:
    static constexpr double kGrid = 176;
    static constexpr double kSingleAspect = 427.0 / 548.0;
    static constexpr double kAspect = 176.0 / 225.0;
    static constexpr double kMaxNameSize = 40;
    static constexpr double kMinNameSize = 10;
    static constexpr double kLineHeight = 7.0 / 6.0;
    static constexpr int kNameLines = 2;
    // Float noise allowed when comparing a laid-out height with its box.
    static constexpr double kHeightEpsilon = 1e-6;
    // Names beyond this many characters are cut before measuring: two lines never hold more.
    static constexpr int kMaxNameChars = 300;

    struct Geometry
    {
        double aspect = kAspect;
        double height = 0;
        double a = 0;
        double pictureHeight = 0;
        double inset = 0;
        double bottomGap = 0;
        double rowHeight = 0;
        double nameHeight = 0;
    };
    static Geometry geometry(double width, bool single);
    // "300 г", "0.25 кг", " шт", "" (no weight, no unit).
    static QString sizeTextFor(const Decimal &weight, const QString &weightType);
    // "1 234.50" (the currency goes separately).
    static QString priceTextFor(const Decimal &price);
    static QString currencyTextFor();
    // The name's font at `size` pixels: "small" with the card's weight and width axes.
    static QFont nameFontAt(double size);
    // The largest whole size from min(start, 40) down to 10 at which `text` takes at most two
    // lines of `width` within `height`; 10 when none does (the view then ends in an ellipsis).
    // Heights are those the drawn Text takes (each line's natural height times the line
    // height), so a size found here never loses a line on screen.
    static double fitNameSize(const QString &text, double start, double width, double height);
    // The height `lines` name lines take at `size`.
    static double nameLinesHeight(double size, int lines);
    // `geometry` with a name box of at least `minNameHeight`, taken from the picture area (at
    // most half of it); unchanged when the box is already tall enough.
    static Geometry withNameRoom(Geometry geometry, double minNameHeight);
    static QVariantMap toMap(const Recommendation &recommendation);

    explicit WidgetRecommendationModel(QObject *parent = nullptr);
    ~WidgetRecommendationModel() override;

    QVariantMap recommendation() const { return m_recommendation; }
    void setRecommendation(const QVariantMap &recommendation);
    bool isSingle() const { return m_single; }
    void setSingle(bool single);
    double width() const { return m_width; }
    void setWidth(double width);
    WidgetAutoSizeGroup *autoSizeGroup() const { return m_group; }
    void setAutoSizeGroup(WidgetAutoSizeGroup *group);

    const Geometry &geo() const { return m_geometry; }
    double aspectRatio() const { return m_geometry.aspect; }
    double height() const { return m_geometry.height; }
    double pictureHeight() const { return m_geometry.pictureHeight; }
    double inset() const { return m_geometry.inset; }
    double nameHeight() const { return m_geometry.nameHeight; }
    double rowHeight() const { return m_geometry.rowHeight; }
    double bottomGap() const { return m_geometry.bottomGap; }
    double radius() const { return m_radius; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QString displayName() const { return m_displayName; }
    QFont nameFont() const;
    double nameLineHeight() const { return kLineHeight; }
    double neededNameSize() const { return m_neededNameSize; }
    QColor nameColor() const { return m_nameColor; }
    QString sizeText() const { return m_sizeText; }
    QString priceText() const { return m_priceText; }
    QString currencyText() const { return m_currencyText; }
    QFont rowFont() const { return m_rowFont; }
    QColor sizeColor() const { return m_sizeColor; }
    QColor priceColor() const { return m_priceColor; }
    QColor currencyColor() const { return m_currencyColor; }
    bool imageMissing() const { return m_imageMissing; }
    QString imageUrl() const;
    QString imageSource() const;
    bool imageCover() const { return m_imageCover; }

    // The picture could not be loaded: the dish placeholder from now on (the dish stays).
    Q_INVOKABLE void onImageFailed();
    // Reads the design and the sampled picture colour again.
    Q_INVOKABLE void rebuild();

signals:
    void inputChanged();
    void changed();

private:
    QVariantMap m_recommendation;
    bool m_single = false;
    double m_width = 0;
    QPointer<WidgetAutoSizeGroup> m_group;
    Geometry m_geometry;
    double m_radius = 15;
    QColor m_backgroundColor;
    QString m_displayName;
    double m_neededNameSize = kMinNameSize;
    QColor m_nameColor;
    QString m_sizeText;
    QString m_priceText;
    QString m_currencyText;
    QFont m_rowFont;
    QColor m_sizeColor;
    QColor m_priceColor;
    QColor m_currencyColor;
    bool m_imageMissing = true;
    bool m_imageCover = true;
    std::shared_ptr<EventBusSubscriber> m_imageLoaded;
};
