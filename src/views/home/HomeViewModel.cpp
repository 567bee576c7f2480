/*
 * Drives the home screen from stores and events. Context, design and scale changes all end in
 * rebuild(), which re-reads the stores through readView(), lets chooseView() pick the view and
 * then signals QML. Start-up runs separately: attach() waits for the first frame of the item's
 * window, then queues checkConfig(), which starts the connection sequence once. The sequence's
 * requests come back as signals and are answered through the Dialogs callbacks, but only while the
 * sequence belongs to this screen. Services are looked up at each use, and an unregistered one
 * just drops its part.
 */
#include "HomeViewModel.h"

#include "AppLaunchArgument.h"
#include "AppTranslates.h"
#include "DesignLook.h"
#include "DialogNavigator.h"
#include "EventAppContextChanged.h"
#include "EventPairingLost.h"
#include "Log.h"
#include "OrderLook.h"
#include "OrderStaleMark.h"
#include "PanelLook.h"
#include "PlumeJson.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "ServiceConnectionSequence.h"
#include "ServiceDialogs.h"
#include "ServiceDisplayScale.h"
#include "ServiceLogSender.h"
#include "ServicePlumeDebug.h"
#include "ServicePlumeDesign.h"
#include "ServiceTerminals.h"
#include "ToolsEventBus.h"
#include "ToolsMapper.h"

#include <QQuickWindow>
#include <utility>

namespace {
// A function-local static is built on first use, so the override can be set at any point of
// start-up. It starts empty, which selects the default dialogs.
std::function<HomeViewModel::Dialogs()> &dialogsOverride()
{
    static std::function<HomeViewModel::Dialogs()> factory;
    return factory;
}

template<class T> bool registered()
{
    return Registry::instance().isRegistered<T>();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

// An unset orderOpened counts as not open. With it unset and two greeting images the result is
// idle with the other flags false; with no images, or with a null context, it is the order layout.
// The order is not looked at in the idle case, so a paid but unopened order with images left still
// gives the idle view.
HomeViewModel::View HomeViewModel::chooseView(const AppContext *context,
                                              const QStringList &greetingImages, bool hasPromotions)
{
    View view;
    if (context && !context->orderOpened.value_or(false) && !greetingImages.isEmpty()) {
        view.idle = true;
        return view;
    }
    // Points into the context, so it is valid only as long as the caller keeps that alive.
    const Order *order = context && context->order ? &*context->order : nullptr;
    view.paid = order && order->isPayed();
    // A paid order keeps the dialog up even when the terminal is no longer on its payment screen.
    view.payment = (context && context->isPaymentScreen()) || view.paid;
    view.hasClient = order && order->client.has_value();
    view.promoBar = hasPromotions || (order && !order->loyalty.recommendations.isEmpty());
    return view;
}

double HomeViewModel::leftRatioFor(bool wide)
{
    // On a width of 1024 this leaves 540 for the left panel and 484 for the right.
    return wide ? 540.0 / 1024.0 : 0.5;
}

HomeViewModel::Dialogs HomeViewModel::defaultDialogs()
{
    Dialogs steps;
    steps.openConnectDialog = [] {
        ServiceDialogs::instance().showConnect(false);
    };
    // The open retry alert's id in the navigator (0: none), shared by show and close.
    const auto alertId = std::make_shared<int>(0);
    steps.showRetryAlert = [alertId](const QString &title, const QString &button,
                                     const QString &debug, std::function<void()> retry) {
        if (!registered<DialogNavigator>() || !di<DialogNavigator>().hasContext()) {
            logE(QStringLiteral("No context to show the alert"), title);
            return;
        }
        const QString repeat = QStringLiteral("repeat");
        // The alert's callback may outlive these dialogs, so it holds the id weakly and skips the
        // reset once they are gone.
        const std::weak_ptr<int> weakId = alertId;
        *alertId = di<DialogNavigator>().showAlert(
            { { QStringLiteral("title"), title },
              { QStringLiteral("buttonText"), button },
              { QStringLiteral("isError"), true },
              { QStringLiteral("debugMessage"), debug },
              { QStringLiteral("buttonTapResult"), repeat } },
            false, [retry, repeat, weakId](const QVariant &result) {
                // The id is cleared before retry() runs: a retry that shows a new alert at once
                // stores a new id, and clearing it afterwards would leave that alert impossible to
                // close from here.
                if (const auto id = weakId.lock())
                    *id = 0;
                // Only the button repeats; a navigator pop or a close on success does not.
                if (result.toString() == repeat && retry)
                    retry();
            });
    };
    steps.closeRetryAlert = [alertId] {
        // The id is taken and zeroed before closing, so a second call does nothing and no stale id
        // is left behind.
        const int id = std::exchange(*alertId, 0);
        if (id && registered<DialogNavigator>())
            di<DialogNavigator>().close(id);
    };
    return steps;
}

void HomeViewModel::setDialogsOverride(std::function<Dialogs()> factory)
{
    dialogsOverride() = std::move(factory);
}

// The dialogs are created per model, so with the defaults each home screen tracks its own alert
// id. The listeners added below capture this, and the destructor has to release those that Qt does
// not manage.
HomeViewModel::HomeViewModel(QObject *parent)
    : QObject(parent)
    , m_dialogs(dialogsOverride() ? dialogsOverride()() : defaultDialogs())
{
    m_serviceButtonsTimer.setSingleShot(true);
    m_serviceButtonsTimer.setInterval(kServiceButtonsMs);
    connectSequence();
    // The debug screen asks for the settings PIN through the service dialogs.
    if (Registry::instance().isRegistered<ServicePlumeDebug>()) {
        // The check captures no model, so it stays usable after this screen is gone. It reports
        // only a confirmation; false is never passed on from here.
        di<ServicePlumeDebug>().setPinCheck([](std::function<void(bool)> confirmed) {
            ServiceDialogs::instance().requirePin([confirmed] { confirmed(true); });
        });
    }
    connect(&m_serviceButtonsTimer, &QTimer::timeout, this, [this] {
        if (!m_showServiceButtons)
            return;
        m_showServiceButtons = false;
        emit serviceButtonsChanged();
        rebuild();
    });

    // Start hooks, in order: log shipping, (debug mode off: see the debug settings), the
    // scale listener, then the design and context subscriptions.
    if (registered<ServiceLogSender>())
        di<ServiceLogSender>().init();
    if (registered<ServicePlumeDebug>())
        di<ServicePlumeDebug>().setDebugEnabled(false);
    if (registered<ServiceDisplayScale>()) {
        // The returned id is needed to remove the listener later; 0 is taken to mean that none was
        // added.
        m_scaleListener = di<ServiceDisplayScale>().addListener([this] { rebuild(); });
    }
    if (registered<ToolsEventBus>()) {
        m_contextSubscription = di<ToolsEventBus>().subscribe<EventAppContextChanged>(
            [this](const EventAppContextChanged &) { rebuild(); });
        m_pairingSubscription = di<ToolsEventBus>().subscribe<EventPairingLost>(
            [this](const EventPairingLost &) { onPairingLost(); });
    }
    // Every rebuilt design, a new build configuration as well as a debug switch.
    DesignLook::onChange(this, [this] { rebuild(); });
    if (registered<OrderStaleMark>()) {
        OrderStaleMark &mark = di<OrderStaleMark>();
        // The signal tells only of later changes, so the present state is read once by hand. The
        // comparison below keeps orderStaleChanged() for real changes.
        m_orderStale = mark.isMarked();
        m_staleConnection
            = connect(&mark, &OrderStaleMark::markedChanged, this, [this](bool marked) {
                  if (marked == m_orderStale)
                      return;
                  m_orderStale = marked;
                  emit orderStaleChanged();
              });
    }
    // Only the state is filled here: nobody can be connected yet, so no rebuild is announced and
    // the revision stays 0.
    readView();
}

// The scale listener and the bus subscriptions are not Qt connections and hold a plain this, so
// they would call into a destroyed object if left in place. Disconnecting a connection that was
// never made is harmless.
HomeViewModel::~HomeViewModel()
{
    m_serviceButtonsTimer.stop();
    if (m_scaleListener && registered<ServiceDisplayScale>())
        di<ServiceDisplayScale>().removeListener(m_scaleListener);
    if (m_contextSubscription)
        m_contextSubscription->unsubscribe();
    if (m_pairingSubscription)
        m_pairingSubscription->unsubscribe();
    disconnect(m_firstFrame);
    disconnect(m_staleConnection);
}

QColor HomeViewModel::backgroundColor() const
{
    const QColor color = OrderLook::color(OrderLook::pageBackgroundKey());
    // A fully transparent page colour is replaced by white; the stale notice takes its background
    // from here and gets the same fallback.
    return color.alpha() == 0 ? QColor(0xFF, 0xFF, 0xFF) : color;
}

QColor HomeViewModel::panelColor() const
{
    return OrderLook::color(OrderLook::panelBackgroundKey());
}

QString HomeViewModel::orderStaleNotice() const
{
    return AppTranslates::toString(AppTranslates::orderStaleNotice);
}

QFont HomeViewModel::orderStaleFont() const
{
    return PanelLook::font(QStringLiteral("medium"));
}

QColor HomeViewModel::orderStaleBackground() const
{
    // The order's own background: it stands out on the left panel it sits on.
    return backgroundColor();
}

QColor HomeViewModel::orderStaleTextColor() const
{
    // The order's text colour is adjusted against the notice's own background and font, so it has
    // to follow any change to those two.
    return OrderLook::readableOn(OrderLook::color(OrderLook::textKey()), orderStaleBackground(),
                                 orderStaleFont());
}

// May be called again with another item: m_item then follows it, but once the sequence has started
// no new frame is awaited. An item without a window yet is hooked when it enters one.
void HomeViewModel::attach(QQuickItem *item)
{
    m_item = item;
    if (!item || m_started)
        return;
    const auto hook = [this](QQuickWindow *window) {
        if (!window || m_started)
            return;
        // Drops the wait on an earlier window, so only one window can trigger the start.
        disconnect(m_firstFrame);
        // With a threaded render loop this signal comes from the render thread and is queued to
        // this object. A second frame may already be queued when the connection is cut, which is
        // why m_started is checked as well.
        m_firstFrame = connect(window, &QQuickWindow::frameSwapped, this, [this] {
            disconnect(m_firstFrame);
            if (m_started)
                return;
            m_started = true;
            // Posted to the loop, as a post-frame callback would run.
            QMetaObject::invokeMethod(this, &HomeViewModel::checkConfig, Qt::QueuedConnection);
        });
    };
    if (item->window())
        hook(item->window());
    else
        connect(item, &QQuickItem::windowChanged, this, hook, Qt::SingleShotConnection);
    readView();
}

// Refreshes the stored state without a signal or a new revision; callers that need QML to notice
// go through rebuild(). Without the context service the result is the order layout with no order
// and no promotions.
void HomeViewModel::readView()
{
    std::shared_ptr<const AppContext> context;
    QStringList images;
    bool hasPromotions = false;
    if (registered<ServiceAppContext>()) {
        ServiceAppContext &store = di<ServiceAppContext>();
        context = store.context();
        images = store.getGreetingPromoImages();
        hasPromotions = !store.getPromotions().isEmpty();
    }
    m_view = chooseView(context.get(), images, hasPromotions);
    // An order or the payment dialog is what a stale mark is about.
    if (registered<OrderStaleMark>())
        di<OrderStaleMark>().setOrderShown(context && !m_view.idle);
    // The wide grid is assumed when the scale service is absent.
    m_wide = registered<ServiceDisplayScale>() ? di<ServiceDisplayScale>().isWideScreen() : true;
    // Without a window there is no size to tell yet.
    const QQuickWindow *window = m_item ? m_item->window() : nullptr;
    if (!m_view.idle && window) {
        const double width = window->width();
        const double height = window->height();
        logI(QStringLiteral("ScreenParams isWideScreen[%1] width[%2] height[%3]")
                 .arg(boolText(m_wide), ToolsMapper::doubleToString(width),
                      ToolsMapper::doubleToString(height)));
    }
}

// The state is read before the signal, so slots see the new values. The revision grows even when
// nothing visible changed, so a binding on it is re-evaluated on every rebuild.
void HomeViewModel::rebuild()
{
    readView();
    ++m_revision;
    emit rebuilt();
}

// A second double tap hides the buttons early. Stopping the timer first keeps an old countdown
// from cutting the next showing short: each one gets the full interval, 5000 ms unless changed.
void HomeViewModel::onDoubleTap()
{
    m_showServiceButtons = !m_showServiceButtons;
    m_serviceButtonsTimer.stop();
    if (m_showServiceButtons)
        m_serviceButtonsTimer.start();
    emit serviceButtonsChanged();
    rebuild();
}

bool HomeViewModel::isSequenceOfThisScreen() const
{
    return registered<ServiceConnectionSequence>()
        && di<ServiceConnectionSequence>().screen() == this;
}

// Every living home screen receives the sequence's signals, so each handler first checks whose run
// it is. Without that check two screens would both open a dialog for one request.
void HomeViewModel::connectSequence()
{
    if (!registered<ServiceConnectionSequence>())
        return;
    ServiceConnectionSequence *sequence = &di<ServiceConnectionSequence>();
    connect(sequence, &ServiceConnectionSequence::connectDialogNeeded, this, [this] {
        if (!isSequenceOfThisScreen())
            return;
        // False means the dialog cannot be cancelled, matching the default openConnectDialog.
        emit connectDialogRequested(false);
        if (m_dialogs.openConnectDialog)
            m_dialogs.openConnectDialog();
    });
    connect(sequence, &ServiceConnectionSequence::retryAlertNeeded, this,
            [this](const QString &debugText) {
                if (!isSequenceOfThisScreen() || !m_dialogs.showRetryAlert)
                    return;
                // The alert can stay open after this screen is destroyed or another has taken over
                // the sequence, so both are checked again when the button is pressed, not only
                // when the alert is shown.
                QPointer<HomeViewModel> self(this);
                m_dialogs.showRetryAlert(AppTranslates::toString(AppTranslates::errorUnknown),
                                         AppTranslates::toString(AppTranslates::alertRepeat),
                                         debugText, [self] {
                                             if (self && self->isSequenceOfThisScreen())
                                                 di<ServiceConnectionSequence>().retryFromAlert();
                                         });
            });
    connect(sequence, &ServiceConnectionSequence::retryAlertCloseNeeded, this, [this] {
        if (isSequenceOfThisScreen() && m_dialogs.closeRetryAlert)
            m_dialogs.closeRetryAlert();
    });
}

// Neither reads nor sets m_started, so a direct call before the first frame does not cancel the
// start that frame will queue.
void HomeViewModel::checkConfig()
{
    if (registered<ServiceConnectionSequence>())
        di<ServiceConnectionSequence>().start(this);
}

// The context is cleared before the sequence restarts, so the connection dialog does not open over
// data from the lost pairing.
void HomeViewModel::onPairingLost()
{
    logI(QStringLiteral("Экран отвязан: открываем окно подключения"));
    if (registered<ServiceAppContext>())
        di<ServiceAppContext>().clear();
    // Without a payload the sequence opens the connection dialog (and drops a run under way).
    if (registered<ServiceConnectionSequence>())
        di<ServiceConnectionSequence>().restartAfterPairingLost(this);
}

// Entries are added even when their source is absent, with a null value, so the list keeps its
// four keys and their order.
QVariantMap HomeViewModel::onDebugTap() const
{
    QVariantList entries;
    const auto add = [&entries](const QString &key, const QVariant &value) {
        entries.append(
            QVariantMap { { QStringLiteral("key"), key }, { QStringLiteral("value"), value } });
    };
    const bool hasTerminals = registered<ServiceTerminals>();
    add(QStringLiteral("terminalId"),
        hasTerminals ? QVariant(di<ServiceTerminals>().terminalId()) : QVariant());

    QVariant config;
    if (hasTerminals) {
        const auto &connect = di<ServiceTerminals>().connectData();
        if (connect && connect->config.data) {
            // The PIN guards the service menu: the debug tools show that it is set, not it.
            TerminalConfigData data = *connect->config.data;
            // Only the local copy is masked, so the live configuration keeps its PIN. An unset PIN
            // stays unset, which keeps the two cases apart in the dump.
            if (data.settingsPin)
                data.settingsPin = QStringLiteral("***");
            config = JsonText::dump(data.toJson());
        }
    }
    add(QStringLiteral("config"), config);

    QVariant context;
    if (registered<ServiceAppContext>()) {
        // The shared pointer holds this context while it is dumped, even if the service switches
        // to a new one.
        if (const auto current = di<ServiceAppContext>().context())
            context = JsonText::dump(current->toJson());
    }
    add(QStringLiteral("context"), context);

    const auto &start = AppLaunchArgument::startPayloadData();
    add(QStringLiteral("startPayloadData"),
        start ? QVariant(JsonText::dump(start->toJson())) : QVariant());

    return { { QStringLiteral("title"), QStringLiteral("ScreenHomeState") },
             { QStringLiteral("entries"), entries } };
}
