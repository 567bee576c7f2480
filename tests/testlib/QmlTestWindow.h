#pragma once

#include <QByteArray>
#include <QDebug>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTest>
#include <memory>

// A shown offscreen window whose root item is made from QML text (imports included by the
// caller); screens are checked by reading its item tree.
class QmlTestWindow
{
public:
    explicit QmlTestWindow(QSize size = QSize(1024, 768))
        : m_view(std::make_unique<QQuickView>())
    {
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->resize(size);
    }

    ~QmlTestWindow()
    {
        delete m_root;
        m_view.reset();
    }

    QQuickItem *load(const QByteArray &qml)
    {
        QQmlComponent component(m_view->engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/qml-test/Test.qml")));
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

    // A left click at `local` in the item (its centre by default).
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
