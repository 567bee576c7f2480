#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppContext;

// The panel for a guest without a client: the anonymous greeting, the loyalty text with its
// numbers in the accent colour, and the QR code of the terminal's QR data.
class WidgetAnonymModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool present READ present NOTIFY changed FINAL)
    Q_PROPERTY(double panelHeight READ panelHeight NOTIFY changed FINAL)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed FINAL)
    Q_PROPERTY(QString loyaltyText READ loyaltyText NOTIFY changed FINAL)
    // [{text, accent}] in text order.
    Q_PROPERTY(QVariantList loyaltySpans READ loyaltySpans NOTIFY changed FINAL)
    Q_PROPERTY(bool showQr READ showQr NOTIFY changed FINAL)
    Q_PROPERTY(QString qrData READ qrData NOTIFY changed FINAL)
    Q_PROPERTY(double qrSize READ qrSize CONSTANT FINAL)
    // The panel's inner box (pixels), set by the view; the texts and the code are fitted to it.
    Q_PROPERTY(QSizeF contentSize READ contentSize WRITE setContentSize NOTIFY changed FINAL)
    // The code's side in pixels: its designed size, no taller than the inner box.
    Q_PROPERTY(double qrSide READ qrSide NOTIFY changed FINAL)
    Q_PROPERTY(int greetingLines READ greetingLines NOTIFY changed FINAL)
    Q_PROPERTY(int loyaltyLines READ loyaltyLines NOTIFY changed FINAL)
    // The heights (pixels) of the fitted texts' shown lines, which the column lays them out at;
    // -1 before the box is known.
    Q_PROPERTY(double greetingHeight READ greetingHeight NOTIFY changed FINAL)
    Q_PROPERTY(double loyaltyHeight READ loyaltyHeight NOTIFY changed FINAL)
    Q_PROPERTY(QColor qrBacking READ qrBacking NOTIFY changed FINAL)
    Q_PROPERTY(QColor panelColor READ panelColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY changed FINAL)
    Q_PROPERTY(QFont greetingFont READ greetingFont NOTIFY changed FINAL)
    Q_PROPERTY(QFont loyaltyFont READ loyaltyFont NOTIFY changed FINAL)

public:
    static constexpr double kHeight = 208;
    static constexpr double kQrSize = 168;
    static constexpr int kMaxLines = 3;

    struct Span
    {
        QString text;
        bool accent = false; // a run of decimal digits

        bool operator==(const Span &) const = default;
    };
    // Every maximal run of decimal digits is one span, every stretch between them another.
    static QList<Span> styledSpans(const QString &text);

    struct Content
    {
        bool present = false;
        double height = 0; // design units
        QString greeting;
        QString loyaltyText;
        QString qrData;
    };
    static Content compute(const AppContext *context);

    explicit WidgetAnonymModel(QObject *parent = nullptr);

    Q_INVOKABLE void rebuild();

    const Content &content() const { return m_content; }
    bool present() const { return m_content.present; }
    double panelHeight() const { return m_content.height; }
    QString greeting() const { return m_content.greeting; }
    QString loyaltyText() const { return m_content.loyaltyText; }
    QVariantList loyaltySpans() const;
    bool showQr() const { return m_content.present && !m_content.qrData.isEmpty(); }
    QString qrData() const { return m_content.qrData; }
    double qrSize() const { return kQrSize; }
    QColor qrBacking() const { return m_qrBacking; }
    QColor panelColor() const { return m_panelColor; }
    QColor textColor() const { return m_textColor; }
    QColor accentColor() const { return m_accentColor; }
    QFont greetingFont() const { return m_greetingFont; }
    QFont loyaltyFont() const { return m_loyaltyFont; }
    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(QSizeF size);
    double qrSide() const { return m_qrSide; }
    int greetingLines() const { return m_greetingLines; }
    int loyaltyLines() const { return m_loyaltyLines; }
    double greetingHeight() const { return m_greetingHeight; }
    double loyaltyHeight() const { return m_loyaltyHeight; }

signals:
    void changed();

private:
    // The styles fitted to the box (shrunk where the designed ones do not fit it), then the
    // colours for the fitted sizes.
    void refit();
    void fitFonts();
    void applyColors();

    Content m_content;
    QSizeF m_contentSize;
    double m_qrSide = 0;
    int m_greetingLines = kMaxLines;
    int m_loyaltyLines = kMaxLines;
    double m_greetingHeight = -1;
    double m_loyaltyHeight = -1;
    QFont m_designGreetingFont;
    QFont m_designLoyaltyFont;
    QColor m_qrBacking;
    QColor m_panelColor;
    QColor m_textColor;
    QColor m_accentColor;
    QFont m_greetingFont;
    QFont m_loyaltyFont;
};
