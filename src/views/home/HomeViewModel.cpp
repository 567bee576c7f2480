#include "HomeViewModel.h"

#include "AppLaunchArgument.h"
#include "AppTranslates.h"
#include "DesignLook.h"
#include "DialogNavigator.h"
#include "ErrorReporter.h"
#include "EventAppContextChanged.h"
#include "EventPairingLost.h"
#include "Log.h"
#include "OrderLook.h"
#include "OrderStaleMark.h"
#include "PanelLook.h"
#include "PlumeJson.h"
#include "Registry.h"
#include "RequestFailure.h"
#include "ServiceAppContext.h"
#include "ServiceAuth.h"
#include "ServiceDialogs.h"
#include "ServiceDisplayScale.h"
#include "ServiceLogSender.h"
#include "ServicePayloads.h"
#include "ServicePlumeDebug.h"
#include "ServicePlumeDesign.h"
#include "ServiceTerminals.h"
#include "ToolsEventBus.h"
#include "ToolsMapper.h"

#include <QQuickWindow>
#include <utility>

namespace {
std::function<HomeViewModel::Steps()> &stepsOverride()
{
    static std::function<HomeViewModel::Steps()> factory;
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

HomeViewModel::View HomeViewModel::chooseView(const AppContext *context,
                                              const QStringList &greetingImages, bool hasPromotions)
{
    View view;
    if (context && !context->orderOpened.value_or(false) && !greetingImages.isEmpty()) {
        view.idle = true;
        return view;
    }
    const Order *order = context && context->order ? &*context->order : nullptr;
    view.paid = order && order->isPayed();
    view.payment = (context && context->isPaymentScreen()) || view.paid;
    view.hasClient = order && order->client.has_value();
    view.promoBar = hasPromotions || (order && !order->loyalty.recommendations.isEmpty());
    return view;
}

double HomeViewModel::leftRatioFor(bool wide)
{
    return wide ? 540.0 / 1024.0 : 0.5;
}

HomeViewModel::Steps HomeViewModel::defaultSteps()
{
    Steps steps;
    steps.hasPayload = [] {
        return registered<ServicePayloads>() && di<ServicePayloads>().data().has_value();
    };
    steps.hasToken = [] {
        return registered<ServiceAuth>() && di<ServiceAuth>().isContainsToken();
    };
    steps.getNewToken = [] {
        return di<ServiceAuth>().getNewToken(true).map([](const AuthData &) { return true; });
    };
    steps.connect = [] {
        return di<ServiceTerminals>().sendConnect(false).map(
            [](const ConnectResponse &) { return true; });
    };
    steps.subscribe = [] {
        return di<ServiceTerminals>()
            .sendSubscribe(ServiceTerminals::kSourceManual, true, false, false)
            .map([](const std::optional<TaskResponse> &) { return true; });
    };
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
        const std::weak_ptr<int> weakId = alertId;
        *alertId = di<DialogNavigator>().showAlert(
            { { QStringLiteral("title"), title },
              { QStringLiteral("buttonText"), button },
              { QStringLiteral("isError"), true },
              { QStringLiteral("debugMessage"), debug },
              { QStringLiteral("buttonTapResult"), repeat } },
            false, [retry, repeat, weakId](const QVariant &result) {
                if (const auto id = weakId.lock())
                    *id = 0;
                // Only the button repeats; a navigator pop or a close on success does not.
                if (result.toString() == repeat && retry)
                    retry();
            });
    };
    steps.closeRetryAlert = [alertId] {
        const int id = std::exchange(*alertId, 0);
        if (id && registered<DialogNavigator>())
            di<DialogNavigator>().close(id);
    };
    return steps;
}

void HomeViewModel::setStepsOverride(std::function<Steps()> factory)
{
    stepsOverride() = std::move(factory);
}

HomeViewModel::HomeViewModel(QObject *parent)
    : QObject(parent)
    , m_steps(stepsOverride() ? stepsOverride()() : defaultSteps())
{
    m_serviceButtonsTimer.setSingleShot(true);
    m_serviceButtonsTimer.setInterval(kServiceButtonsMs);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &HomeViewModel::checkConfig);
    // The debug screen asks for the settings PIN through the service dialogs.
    if (Registry::instance().isRegistered<ServicePlumeDebug>()) {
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
        m_orderStale = mark.isMarked();
        m_staleConnection
            = connect(&mark, &OrderStaleMark::markedChanged, this, [this](bool marked) {
                  if (marked == m_orderStale)
                      return;
                  m_orderStale = marked;
                  emit orderStaleChanged();
              });
    }
    readView();
}

HomeViewModel::~HomeViewModel()
{
    m_serviceButtonsTimer.stop();
    m_retryTimer.stop();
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
    return OrderLook::readableOn(OrderLook::color(OrderLook::textKey()), orderStaleBackground());
}

void HomeViewModel::attach(QQuickItem *item)
{
    m_item = item;
    if (!item || m_started)
        return;
    const auto hook = [this](QQuickWindow *window) {
        if (!window || m_started)
            return;
        disconnect(m_firstFrame);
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

void HomeViewModel::rebuild()
{
    readView();
    ++m_revision;
    emit rebuilt();
}

void HomeViewModel::onDoubleTap()
{
    m_showServiceButtons = !m_showServiceButtons;
    m_serviceButtonsTimer.stop();
    if (m_showServiceButtons)
        m_serviceButtonsTimer.start();
    emit serviceButtonsChanged();
    rebuild();
}

void HomeViewModel::checkConfig()
{
    // The button retries at once: a pending automatic retry would only repeat it.
    m_retryTimer.stop();
    ++m_sequence;
    if (!m_steps.hasPayload || !m_steps.hasPayload()) {
        emit connectDialogRequested(false);
        if (m_steps.openConnectDialog)
            m_steps.openConnectDialog();
        return;
    }
    if (m_steps.hasToken && m_steps.hasToken()) {
        startSequenceAfterToken();
        return;
    }
    QPointer<HomeViewModel> self(this);
    const quint64 run = m_sequence;
    m_steps.getNewToken().then(
        [self, run](const bool &) {
            if (self && run == self->m_sequence)
                self->startSequenceAfterToken();
        },
        [self, run](std::exception_ptr error) {
            // Gone while waiting: still logged and reported, only without the alert.
            if (!self || run == self->m_sequence)
                fail(self, QStringLiteral("Failed get new token"), error);
        });
}

void HomeViewModel::startSequenceAfterToken()
{
    QPointer<HomeViewModel> self(this);
    const quint64 run = m_sequence;
    m_steps.connect().then(
        [self, run](const bool &) {
            if (self && run == self->m_sequence)
                self->subscribeStep();
        },
        [self, run](std::exception_ptr error) {
            // Gone while waiting: still logged and reported, only without the alert.
            if (!self || run == self->m_sequence)
                fail(self, QStringLiteral("Failed connect to terminals"), error);
        });
}

void HomeViewModel::subscribeStep()
{
    QPointer<HomeViewModel> self(this);
    const quint64 run = m_sequence;
    m_steps.subscribe().then(
        [self, run](const bool &) {
            if (self && run == self->m_sequence)
                self->succeeded();
        },
        [self, run](std::exception_ptr error) {
            if (!self || run == self->m_sequence)
                fail(self, QStringLiteral("Failed subscribe to updates"), error);
        });
}

void HomeViewModel::fail(QPointer<HomeViewModel> self, const QString &message,
                         std::exception_ptr error)
{
    const RequestFailure failure = RequestFailure::fromException(error);
    logE(message, failure.text());
    if (ErrorReporter *reporter = ErrorReporter::current())
        reporter->captureException(failure.typeName(), failure.text());
    if (!self)
        return;
    // Nobody may be there to tap: the sequence is retried by itself meanwhile.
    self->scheduleRetry();
    if (!self->m_steps.showRetryAlert || self->m_retryAlertShown)
        return;
    self->m_retryAlertShown = true;
    self->m_steps.showRetryAlert(AppTranslates::toString(AppTranslates::errorUnknown),
                                 AppTranslates::toString(AppTranslates::alertRepeat),
                                 failure.text(), [self] {
                                     if (!self)
                                         return;
                                     // The button closed the alert.
                                     self->m_retryAlertShown = false;
                                     self->checkConfig();
                                 });
}

void HomeViewModel::onPairingLost()
{
    logI(QStringLiteral("Экран отвязан: открываем окно подключения"));
    m_retryTimer.stop();
    m_retryNextMs = m_retryFirstMs;
    if (std::exchange(m_retryAlertShown, false) && m_steps.closeRetryAlert)
        m_steps.closeRetryAlert();
    if (registered<ServiceAppContext>())
        di<ServiceAppContext>().clear();
    // Without a payload the sequence opens the connection dialog (and drops a run under way).
    checkConfig();
}

void HomeViewModel::scheduleRetry()
{
    const int delay = m_retryNextMs;
    m_retryNextMs = qMin(m_retryMaxMs, delay * 2);
    logI(QStringLiteral("Повтор подключения через [%1] мс").arg(delay));
    m_retryTimer.start(delay);
}

void HomeViewModel::succeeded()
{
    m_retryTimer.stop();
    m_retryNextMs = m_retryFirstMs;
    if (!m_retryAlertShown)
        return;
    m_retryAlertShown = false;
    logI(QStringLiteral("Подключение восстановлено, окно повтора закрыто"));
    if (m_steps.closeRetryAlert)
        m_steps.closeRetryAlert();
}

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
            if (data.settingsPin)
                data.settingsPin = QStringLiteral("***");
            config = JsonText::dump(data.toJson());
        }
    }
    add(QStringLiteral("config"), config);

    QVariant context;
    if (registered<ServiceAppContext>()) {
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
