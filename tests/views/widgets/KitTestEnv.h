#pragma once

#include "AppAssetsPath.h"
#include "AppSupport.h"
#include "BuildConfig.h"
#include "LimitedConsoleOutput.h"
#include "PlumeJson.h"
#include "Registry.h"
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
#include <QTest>
#include <memory>

// What the kit tests share: the services behind the kit, the design set from a JSON record
// (as a build configuration would), the log, and QML made from text in a real window.
namespace KitTestEnv {

inline QString sourceAssets()
{
    return QStringLiteral(GS_TEST_ASSETS_DIR);
}

inline void setUp(const QString &assetsDir = sourceAssets())
{
    AppAssetsPath::setOverride(assetsDir);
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
    WidgetsDI::setup();
}

inline void tearDown()
{
    Registry::instance().reset();
    AppAssetsPath::setOverride(QString());
}

// The design record (JSON of DesignConfig) as the build configuration's.
inline void setDesign(const QByteArray &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    BuildConfig config;
    config.generalConfig.designConfig = DesignConfig::fromJson(JsonReader(object));
    di<ServicePlumeBuildConfig>().setBuildConfig(config);
}

inline void setPreset(const QString &preset, const QString &theme = QStringLiteral("light"))
{
    setDesign(QStringLiteral(R"({"preset":"%1","color_theme":"%2"})").arg(preset, theme).toUtf8());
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
            list << event.origin->message;
    return list;
}

// A shown window whose root item is made from `qml` (imports included by the caller).
class Window
{
public:
    Window()
        : m_view(std::make_unique<QQuickView>())
    {
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->resize(1024, 768);
    }

    ~Window()
    {
        delete m_root;
        m_view.reset();
    }

    QQuickItem *load(const QByteArray &qml)
    {
        QQmlComponent component(m_view->engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/kit-test/Test.qml")));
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

    template<class T = QQuickItem> T *find(const QString &name) const
    {
        if (!m_root)
            return nullptr;
        if (m_root->objectName() == name)
            return qobject_cast<T *>(m_root);
        return m_root->findChild<T *>(name);
    }

    void click(QQuickItem *item, QPointF local = QPointF(-1, -1))
    {
        if (local.x() < 0)
            local = QPointF(item->width() / 2, item->height() / 2);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, item->mapToScene(local).toPoint());
    }

    QQuickView *view() const { return m_view.get(); }
    QQuickItem *root() const { return m_root; }

private:
    std::unique_ptr<QQuickView> m_view;
    QQuickItem *m_root = nullptr;
};

} // namespace KitTestEnv
