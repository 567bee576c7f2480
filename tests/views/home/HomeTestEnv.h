#pragma once

#include "AppAssetsPath.h"
#include "AppContext.h"
#include "AppSupport.h"
#include "AppTranslates.h"
#include "BuildConfig.h"
#include "HomeViewModel.h"
#include "LimitedConsoleOutput.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "ServiceDisplayScale.h"
#include "ServicePlumeBaseUrl.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDesign.h"
#include "SupportDI.h"
#include "WidgetsDI.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTest>
#include <memory>

// What the home and order tests share: the services behind the screens, the design set by
// variant, order fixtures, and QML made from text in a shown window.
namespace HomeTestEnv {

inline void setUp()
{
    AppAssetsPath::setOverride(QStringLiteral(GS_TEST_ASSETS_DIR));
    setupSupportDI({});
    AppSupport::init();
    Registry &registry = Registry::instance();
    registry.registerLazySingleton<ServicePlumeBuildConfig>(
        [] { return std::make_unique<ServicePlumeBuildConfig>(); });
    registry.registerLazySingleton<ServicePlumeBaseUrl>(
        [] { return std::make_unique<ServicePlumeBaseUrl>(); });
    registry.registerLazySingleton<ServicePlumeDesign>([] {
        auto design = std::make_unique<ServicePlumeDesign>();
        design->setUseDefaultConfigSource([] { return false; });
        return design;
    });
    registry.registerLazySingleton<ServiceAppContext>(
        [] { return std::make_unique<ServiceAppContext>(); });
    registry.registerLazySingleton<ServiceDisplayScale>(
        [] { return std::make_unique<ServiceDisplayScale>(); });
    WidgetsDI::setup();
    // No network in these tests: the connection sequence stops at "no payload".
    HomeViewModel::setStepsOverride([] {
        HomeViewModel::Steps steps;
        steps.hasPayload = [] {
            return false;
        };
        return steps;
    });
}

inline void tearDown()
{
    HomeViewModel::setStepsOverride({});
    AppTranslates::setUpperCaseSource({});
    Registry::instance().reset();
    AppAssetsPath::setOverride(QString());
}

inline void setPreset(const QString &preset, const QString &theme = QStringLiteral("light"))
{
    const QJsonObject object
        = QJsonDocument::fromJson(
              QStringLiteral(R"({"preset":"%1","color_theme":"%2"})").arg(preset, theme).toUtf8())
              .object();
    BuildConfig config;
    config.generalConfig.designConfig = DesignConfig::fromJson(JsonReader(object));
    di<ServicePlumeBuildConfig>().setBuildConfig(config);
}

inline QStringList logMessages()
{
    QStringList list;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        list << event.origin->message;
    return list;
}

inline QStringList errorLines()
{
    QStringList list;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        if (event.lines.first().contains(QLatin1String("[E]")))
            list << event.lines.first();
    return list;
}

// Order fixtures.
inline Decimal dec(const char *text)
{
    return Decimal::parseOrThrow(QString::fromUtf8(text));
}

inline ModifierItem modifier(const QString &name, const char *quantity, const char *cost)
{
    ModifierItem item;
    item.name = name;
    item.quantity = dec(quantity);
    item.cost = dec(cost);
    item.price = dec(cost);
    return item;
}

inline ProductItem product(const QString &name, const char *quantity, const char *cost,
                           QList<ModifierItem> modifiers = {})
{
    ProductItem item;
    item.name = name;
    item.quantity = dec(quantity);
    item.cost = dec(cost);
    item.price = dec(cost);
    item.modifiers = std::move(modifiers);
    return item;
}

inline OrderItem line(ProductItem primary, QList<ModifierItem> modifiers = {},
                      std::optional<ProductItem> secondary = std::nullopt)
{
    OrderItem item;
    item.primary = std::move(primary);
    item.modifiers = std::move(modifiers);
    item.secondary = std::move(secondary);
    return item;
}

// An open order of `count` lines, every third with two modifiers.
inline AppContext orderContext(int count, const QString &number = QStringLiteral("A-17"))
{
    AppContext context;
    context.orderOpened = true;
    Order order;
    order.id = QStringLiteral("order-1");
    order.number = number;
    order.status = QStringLiteral("New");
    for (int i = 0; i < count; ++i) {
        QList<ModifierItem> modifiers;
        if (i % 3 == 0) {
            modifiers << modifier(QStringLiteral("Сырный соус"), "1", "50")
                      << modifier(QStringLiteral("Без лука"), "1", "0");
        }
        order.orderItems << line(product(QStringLiteral("Блюдо %1 [порция]").arg(i + 1),
                                         i % 4 == 1 ? "2" : "1",
                                         QByteArray::number(100 + 10 * i).constData()),
                                 modifiers);
    }
    order.loyalty.loyaltyEnabled = true;
    order.loyalty.bonusEarnEnabled = true;
    order.loyalty.promotionsApplied = 2;
    order.loyalty.orderPointsEarned = 1500;
    order.loyalty.orderPointsSpent = 120.5;
    order.discountAmount = dec("150");
    context.order = order;
    return context;
}

// A shown window whose root item is made from `qml`.
class Window
{
public:
    explicit Window(QSize size = QSize(1024, 768))
        : m_view(std::make_unique<QQuickView>())
    {
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->resize(size);
    }

    ~Window()
    {
        delete m_root;
        m_view.reset();
    }

    QQuickItem *load(const QByteArray &qml)
    {
        QQmlComponent component(m_view->engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/home-test/Test.qml")));
        QObject *object = component.create();
        if (!object)
            qWarning().noquote() << component.errorString();
        m_root = qobject_cast<QQuickItem *>(object);
        if (!m_root)
            return nullptr;
        m_root->setParentItem(m_view->contentItem());
        m_root->setSize(QSizeF(m_view->size()));
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            qWarning() << "window not exposed";
        return m_root;
    }

    // By object name through the visual tree and the object tree (delegates and loaded
    // items are only in the first).
    template<class T = QQuickItem> T *find(const QString &name) const
    {
        const QList<T *> all = findAll<T>(name);
        return all.isEmpty() ? nullptr : all.first();
    }

    template<class T = QQuickItem> QList<T *> findAll(const QString &name) const
    {
        QList<T *> found;
        QSet<QObject *> seen;
        QList<QObject *> pending { m_view->contentItem() };
        while (!pending.isEmpty()) {
            QObject *object = pending.takeFirst();
            if (!object || seen.contains(object))
                continue;
            seen.insert(object);
            if (object->objectName() == name)
                if (T *typed = qobject_cast<T *>(object))
                    found << typed;
            pending += object->children();
            if (auto *item = qobject_cast<QQuickItem *>(object))
                for (QQuickItem *child : item->childItems())
                    pending << child;
        }
        return found;
    }

    QQuickView *view() const { return m_view.get(); }
    QQuickItem *root() const { return m_root; }

private:
    std::unique_ptr<QQuickView> m_view;
    QQuickItem *m_root = nullptr;
};

} // namespace HomeTestEnv
