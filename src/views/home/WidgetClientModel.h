#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppContext;

// The identified client's panel: avatar, greeting and first name, the points column when the
// loyalty programme earns points, and the bottom text (the greeting message, or the
// recommendations title when the promotion bar shows recommended dishes only).
class WidgetClientModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool present READ present NOTIFY changed FINAL)
    Q_PROPERTY(double panelHeight READ panelHeight NOTIFY changed FINAL)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed FINAL)
    Q_PROPERTY(QString name READ name NOTIFY changed FINAL)
    Q_PROPERTY(bool showPoints READ showPoints NOTIFY changed FINAL)
    Q_PROPERTY(QString pointsLabel READ pointsLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString pointsText READ pointsText NOTIFY changed FINAL)
    Q_PROPERTY(QString bottomText READ bottomText NOTIFY changed FINAL)
    Q_PROPERTY(QColor panelColor READ panelColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor mutedColor READ mutedColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY changed FINAL)
    Q_PROPERTY(QFont labelFont READ labelFont NOTIFY changed FINAL)
    Q_PROPERTY(QFont nameFont READ nameFont NOTIFY changed FINAL)
    Q_PROPERTY(QFont bottomFont READ bottomFont NOTIFY changed FINAL)
    // The name's style, shrunk further where the balance is wider than its column.
    Q_PROPERTY(QFont pointsFont READ pointsFont NOTIFY changed FINAL)
    // The panel's inner box (pixels), set by the view; the texts are fitted to it.
    Q_PROPERTY(QSizeF contentSize READ contentSize WRITE setContentSize NOTIFY changed FINAL)
    Q_PROPERTY(int bottomLines READ bottomLines NOTIFY changed FINAL)

public:
    static constexpr double kTallHeight = 208;
    static constexpr double kShortHeight = 100;

    struct Content
    {
        bool present = false;
        double height = 0; // design units, height-scaled by the view
        QString greeting;
        QString name;
        bool showPoints = false;
        QString pointsLabel;
        QString pointsText;
        QString bottomText;
    };
    static Content compute(const AppContext *context);
    // The points balance as the panel writes it.
    static QString pointsText(qint64 points);

    explicit WidgetClientModel(QObject *parent = nullptr);

    // Reads the store and the design again.
    Q_INVOKABLE void rebuild();

    const Content &content() const { return m_content; }
    bool present() const { return m_content.present; }
    double panelHeight() const { return m_content.height; }
    QString greeting() const { return m_content.greeting; }
    QString name() const { return m_content.name; }
    bool showPoints() const { return m_content.showPoints; }
    QString pointsLabel() const { return m_content.pointsLabel; }
    QString pointsText() const { return m_content.pointsText; }
    QString bottomText() const { return m_content.bottomText; }
    QColor panelColor() const { return m_panelColor; }
    QColor textColor() const { return m_textColor; }
    QColor mutedColor() const { return m_mutedColor; }
    QColor accentColor() const { return m_accentColor; }
    QFont labelFont() const { return m_labelFont; }
    QFont nameFont() const { return m_nameFont; }
    QFont bottomFont() const { return m_bottomFont; }
    QFont pointsFont() const { return m_pointsFont; }
    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(QSizeF size);
    int bottomLines() const { return m_bottomLines; }

signals:
    void changed();

private:
    // The name and bottom styles fitted to the box: shrunk together where the designed ones
    // do not fit it.
    // The fonts fitted to the box, then the colours for the fitted sizes.
    void refit();
    void fitFonts();
    void applyColors();

    Content m_content;
    QSizeF m_contentSize;
    int m_bottomLines = 0;
    QFont m_designNameFont;
    QFont m_designBottomFont;
    QFont m_pointsFont;
    QColor m_panelColor;
    QColor m_textColor;
    QColor m_mutedColor;
    QColor m_accentColor;
    QFont m_labelFont;
    QFont m_nameFont;
    QFont m_bottomFont;
};
