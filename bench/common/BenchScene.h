// A QML scene made from text and put into a window's content, as the benchmarks draw them.
#pragma once

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace bench {

// Null (and the component's errors on stderr) when the text does not make an item.
inline std::unique_ptr<QQuickItem> createScene(QQuickView *view, const QByteArray &qml,
                                               const QUrl &url, QSize size)
{
    QQmlComponent component(view->engine());
    component.setData(qml, url);
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    root->setParentItem(view->contentItem());
    root->setSize(QSizeF(size));
    return root;
}

} // namespace bench
