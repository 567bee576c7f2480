#pragma once

#include "Order.h"
#include "OrderLinesModel.h"
#include "OrderSummaryModel.h"
#include "RoundingRule.h"
#include "WidgetOrderItemPriceWidthController.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppContext;

// The order panel's state: the shown order (the context's, or an order with defaults), its
// title, lines, loyalty tiles and summary, the shared price column and the settings action.
class OrderViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(OrderLinesModel *lines READ lines CONSTANT)
    Q_PROPERTY(OrderSummaryModel *summary READ summary CONSTANT)
    Q_PROPERTY(WidgetOrderItemPriceWidthController *priceController READ priceController CONSTANT)
    Q_PROPERTY(QString modifiersTitle READ modifiersTitle NOTIFY changed)
    Q_PROPERTY(QString modifiersHeaderFont READ modifiersHeaderFont NOTIFY changed)
    Q_PROPERTY(QColor titleBackground READ titleBackground NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(QColor mutedColor READ mutedColor NOTIFY changed)
    // Loyalty tiles.
    Q_PROPERTY(bool loyaltyVisible READ loyaltyVisible NOTIFY changed)
    Q_PROPERTY(bool bonusTileVisible READ bonusTileVisible NOTIFY changed)
    Q_PROPERTY(QString promoTitle READ promoTitle NOTIFY changed)
    Q_PROPERTY(int promoTitleLines READ promoTitleLines NOTIFY changed)
    Q_PROPERTY(QString promoValue READ promoValue NOTIFY changed)
    Q_PROPERTY(QColor promoBackground READ promoBackground NOTIFY changed)
    Q_PROPERTY(QColor promoTextColor READ promoTextColor NOTIFY changed)
    Q_PROPERTY(QColor promoValueColor READ promoValueColor NOTIFY changed FINAL)
    Q_PROPERTY(QString bonusTitle READ bonusTitle NOTIFY changed)
    Q_PROPERTY(int bonusTitleLines READ bonusTitleLines NOTIFY changed)
    Q_PROPERTY(double bonusValue READ bonusValue NOTIFY changed)
    Q_PROPERTY(QString bonusPrefix READ bonusPrefix NOTIFY changed)
    Q_PROPERTY(QColor bonusBackground READ bonusBackground NOTIFY changed)
    Q_PROPERTY(QColor bonusTextColor READ bonusTextColor NOTIFY changed)
    Q_PROPERTY(QColor bonusValueColor READ bonusValueColor NOTIFY changed FINAL)

public:
    static inline const QString kSettingsIcon = QStringLiteral("assets/icons/settings.32.svg");

    explicit OrderViewModel(QObject *parent = nullptr);

    // The first build: reads the order; the list does not scroll.
    Q_INVOKABLE void build();
    // Every later build (context, design or scale change, service buttons): resets the
    // price column, reads the order again and announces `rebuilt` (the view then scrolls to
    // the newest line).
    Q_INVOKABLE void rebuild();

    // The settings button: the PIN dialog when a PIN is set, else the connection or status
    // dialog. Returns the dialog asked for ("pin", "connect" or "status").
    Q_INVOKABLE QString onTapSettings();
    // The PIN dialog's result: continues on "true" to what asked for the PIN (the debug
    // screen, or the connection or status dialog). Returns "debug", "connect", "status" or
    // empty.
    Q_INVOKABLE QString onPinResult(const QString &result);
    // The debug button: the debug screen can reset the pairing and load a configuration
    // from anywhere, so it takes the same PIN as the settings button first (when one is set).
    Q_INVOKABLE void onTapDebug();

    // The order to show for a context (an order with defaults when there is none).
    static Order shownOrder(const AppContext *context);

    const Order &order() const { return m_order; }
    QString title() const { return m_title; }
    OrderLinesModel *lines() { return &m_lines; }
    OrderSummaryModel *summary() { return &m_summary; }
    WidgetOrderItemPriceWidthController *priceController() { return &m_priceController; }
    QString modifiersTitle() const { return m_modifiersTitle; }
    QString modifiersHeaderFont() const { return m_modifiersHeaderFont; }
    QColor titleBackground() const { return m_titleBackground; }
    QColor textColor() const { return m_textColor; }
    QColor mutedColor() const { return m_mutedColor; }
    bool loyaltyVisible() const { return m_loyaltyVisible; }
    bool bonusTileVisible() const { return m_bonusTileVisible; }
    QString promoTitle() const { return m_promoTitle; }
    int promoTitleLines() const { return OrderLineComposer::lineLimit(m_promoTitle); }
    QString promoValue() const { return m_promoValue; }
    QColor promoBackground() const { return m_promoBackground; }
    QColor promoTextColor() const { return m_promoTextColor; }
    QColor promoValueColor() const { return m_promoValueColor; }
    QString bonusTitle() const { return m_bonusTitle; }
    int bonusTitleLines() const { return OrderLineComposer::lineLimit(m_bonusTitle); }
    double bonusValue() const { return m_bonusValue; }
    QString bonusPrefix() const { return m_bonusPrefix; }
    QColor bonusBackground() const { return m_bonusBackground; }
    QColor bonusTextColor() const { return m_bonusTextColor; }
    QColor bonusValueColor() const { return m_bonusValueColor; }

signals:
    void changed();
    void rebuilt();
    // The home screen opens them: a service dialog by its route name, the debug screen.
    void dialogRequested(const QString &name, bool isCancelable);
    void debugScreenRequested();

private:
    void read();
    void openAfterPin();
    static QString settingsPin();

    Order m_order;
    OrderLinesModel m_lines;
    OrderSummaryModel m_summary;
    WidgetOrderItemPriceWidthController m_priceController;
    QString m_title;
    QString m_modifiersTitle;
    QString m_modifiersHeaderFont;
    QColor m_titleBackground;
    QColor m_textColor;
    QColor m_mutedColor;
    bool m_loyaltyVisible = false;
    bool m_bonusTileVisible = false;
    QString m_promoTitle;
    QString m_promoValue;
    QColor m_promoBackground;
    QColor m_promoTextColor;
    QColor m_promoValueColor;
    QString m_bonusTitle;
    double m_bonusValue = 0;
    QString m_bonusPrefix;
    QColor m_bonusBackground;
    QColor m_bonusTextColor;
    QColor m_bonusValueColor;
    // The PIN asked for was the debug button's.
    bool m_pinForDebug = false;
};
