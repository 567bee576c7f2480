#pragma once

#include "AppContext.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class EventBusSubscriber;

// The home screen's state: which view the guest sees (idle view, order layout, payment
// dialog over it), the panel proportions, the service buttons, and the view side of the
// start-up connection sequence: after the first frame it starts ServiceConnectionSequence
// and opens the connection dialog or shows and closes the retry alert when that asks. It
// holds no order data: every context, design or scale change re-reads the stores and bumps
// `revision`.
class HomeViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY rebuilt FINAL)
    Q_PROPERTY(QColor panelColor READ panelColor NOTIFY rebuilt FINAL)
    Q_PROPERTY(int revision READ revision NOTIFY rebuilt FINAL)
    Q_PROPERTY(bool showIdle READ showIdle NOTIFY rebuilt FINAL)
    Q_PROPERTY(bool showPayment READ showPayment NOTIFY rebuilt FINAL)
    Q_PROPERTY(bool paymentPaid READ paymentPaid NOTIFY rebuilt FINAL)
    Q_PROPERTY(bool hasClient READ hasClient NOTIFY rebuilt FINAL)
    Q_PROPERTY(bool showPromoBar READ showPromoBar NOTIFY rebuilt FINAL)
    Q_PROPERTY(bool wide READ wide NOTIFY rebuilt FINAL)
    Q_PROPERTY(double leftRatio READ leftRatio NOTIFY rebuilt FINAL)
    Q_PROPERTY(bool showServiceButtons READ showServiceButtons NOTIFY serviceButtonsChanged FINAL)

public:
    static constexpr int kServiceButtonsMs = 5000;

    // What the home screen shows for a context.
    struct View
    {
        bool idle = false;
        bool payment = false; // the payment dialog over the order layout
        bool paid = false; // ... in its paid form
        bool hasClient = false;
        bool promoBar = false;

        bool operator==(const View &) const = default;
    };
    // The idle view when there is a context whose order is not open and greeting pictures
    // remain; else the order layout, with the payment dialog while the terminal is at
    // payment or the order is closed.
    static View chooseView(const AppContext *context, const QStringList &greetingImages,
                           bool hasPromotions);
    // The left panel's share of the width: 540 of 1024 on the wide grid, half otherwise.
    static double leftRatioFor(bool wide);

    // What the screen does when the connection sequence asks; by default the service
    // dialogs and the navigator's alert. Tests replace them.
    struct Dialogs
    {
        // The connection dialog (not cancellable from here).
        std::function<void()> openConnectDialog;
        // The retry alert: title, button text, debug text; `retry` is its button action.
        std::function<void(const QString &title, const QString &button, const QString &debug,
                           std::function<void()> retry)>
            showRetryAlert;
        // Closes the retry alert when it is still open (the sequence went through).
        std::function<void()> closeRetryAlert;
    };
    static Dialogs defaultDialogs();
    // Replaces the dialogs of every home screen made afterwards (empty: the defaults).
    static void setDialogsOverride(std::function<Dialogs()> factory);

    explicit HomeViewModel(QObject *parent = nullptr);
    ~HomeViewModel() override;

    QColor backgroundColor() const;
    QColor panelColor() const;
    int revision() const { return m_revision; }
    bool showIdle() const { return m_view.idle; }
    bool showPayment() const { return m_view.payment; }
    bool paymentPaid() const { return m_view.paid; }
    bool hasClient() const { return m_view.hasClient; }
    bool showPromoBar() const { return m_view.promoBar; }
    bool wide() const { return m_wide; }
    double leftRatio() const { return leftRatioFor(m_wide); }
    bool showServiceButtons() const { return m_showServiceButtons; }
    const View &view() const { return m_view; }
    bool isServiceButtonsTimerActive() const { return m_serviceButtonsTimer.isActive(); }
    int serviceButtonsRemainingMs() const { return m_serviceButtonsTimer.remainingTime(); }
    void setServiceButtonsInterval(int ms) { m_serviceButtonsTimer.setInterval(ms); }

    // The screen's item: the first frame of its window starts checkConfig; the window's size
    // is logged with every order layout.
    Q_INVOKABLE void attach(QQuickItem *item);
    // Starts the connection sequence for this screen (the registered
    // ServiceConnectionSequence; none registered: nothing to start).
    Q_INVOKABLE void checkConfig();
    Q_INVOKABLE void onDoubleTap();
    // Re-reads everything and announces the rebuild.
    Q_INVOKABLE void rebuild();
    // The debug data of this screen: {"title": "ScreenHomeState", "entries": [{key, value}]}
    // with "terminalId", "config", "context" and "startPayloadData" in this order; the
    // values are JSON texts or null.
    Q_INVOKABLE QVariantMap onDebugTap() const;

signals:
    void rebuilt();
    void serviceButtonsChanged();
    // The connection dialog was asked for (the dialogs' openConnectDialog opens it).
    void connectDialogRequested(bool isCancelable);

private:
    // Whether the sequence speaks to this screen (another one may have started it since).
    bool isSequenceOfThisScreen() const;
    void connectSequence();
    void readView();

    Dialogs m_dialogs;
    View m_view;
    bool m_wide = true;
    int m_revision = 0;
    bool m_showServiceButtons = false;
    QTimer m_serviceButtonsTimer;
    QPointer<QQuickItem> m_item;
    QMetaObject::Connection m_firstFrame;
    bool m_started = false;
    std::shared_ptr<EventBusSubscriber> m_contextSubscription;
    int m_scaleListener = 0;
};
