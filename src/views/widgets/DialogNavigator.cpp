/*
 * Forwards dialog requests to an attached layer object by invoking its methods by name, and keeps
 * a map from dialog id to the callback waiting for that dialog's result. An opening call stores
 * the callback under the id the layer returns; the layer's closing signal later takes it out and
 * runs it. The C++ entry points throw on failure, while the ones for QML wrap them, log and return
 * -1. Depth and names are read from the layer on each call, so the layer stays their single
 * source.
 */
#include "DialogNavigator.h"

#include "Log.h"
#include "Registry.h"
#include "WidgetsDI.h"

#include <stdexcept>

DialogNavigator::DialogNavigator(QObject *parent)
    : QObject(parent)
{
}

DialogNavigator *DialogNavigator::create(QQmlEngine *, QJSEngine *)
{
    WidgetsDI::setup();
    DialogNavigator *instance = &di<DialogNavigator>();
    // Without this the QML engine would take the singleton as its own and delete it, although the
    // registry still holds it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void DialogNavigator::attach(QObject *layer)
{
    if (m_layer == layer)
        return;
    // Also drops the destroyed handler below; otherwise the old layer's later destruction would
    // clear callbacks that belong to the new one.
    if (m_layer)
        disconnect(m_layer, nullptr, this, nullptr);
    m_layer = layer;
    // Dialogs of a former layer are gone with it; their callers get no result.
    m_callbacks.clear();
    if (layer) {
        // Connected by signature text because the layer is known here just as a QObject; its
        // signals are looked up at run time.
        connect(layer, SIGNAL(dialogClosed(int, QVariant)), this,
                SLOT(onLayerClosed(int, QVariant)));
        connect(layer, SIGNAL(depthChanged()), this, SIGNAL(changed()));
        // The guarded pointer is already null when destroyed is emitted, so hasContext() reads
        // false for whoever reacts to these signals.
        connect(layer, &QObject::destroyed, this, [this] {
            m_callbacks.clear();
            emit contextChanged();
            emit changed();
        });
    }
    emit contextChanged();
    emit changed();
}

int DialogNavigator::show(const QVariant &content, const QVariantMap &properties,
                          const QString &name, bool isCancelable, Closed onClosed)
{
    if (!m_layer)
        throw std::runtime_error("DialogNavigator: no dialog layer");
    QVariant id;
    const bool invoked = QMetaObject::invokeMethod(
        m_layer, "openDialog", Q_RETURN_ARG(QVariant, id), Q_ARG(QVariant, content),
        Q_ARG(QVariant, QVariant(properties)), Q_ARG(QVariant, QVariant(name)),
        Q_ARG(QVariant, QVariant(isCancelable)));
    // A missing id and a negative one both count as failure, so a valid id is 0 or more.
    const int value = id.isValid() ? id.toInt() : -1;
    if (!invoked || value < 0)
        throw std::runtime_error("DialogNavigator: the dialog could not be made: "
                                 + name.toStdString());
    if (onClosed)
        m_callbacks[value] = std::move(onClosed);
    return value;
}

int DialogNavigator::showAlert(const QVariantMap &alert, bool isCancelable, Closed onClosed)
{
    return show(QVariant(kAlertUrl), alert, kAlertName, isCancelable, std::move(onClosed));
}

int DialogNavigator::open(const QVariant &content, const QVariantMap &properties,
                          const QString &name, bool isCancelable, const QJSValue &onClosed)
{
    Closed callback;
    // Anything not callable, such as the default undefined value, leaves the callback empty, and
    // show() then stores nothing for the dialog.
    if (onClosed.isCallable()) {
        callback = [this, onClosed](const QVariant &result) {
            QJSValue function = onClosed;
            QJSEngine *engine = qjsEngine(m_layer ? m_layer.data() : this);
            const QJSValue value = engine ? engine->toScriptValue(result) : QJSValue();
            function.call({ value });
        };
    }
    // The exception is turned into -1 here because the caller is QML, which cannot catch C++
    // exceptions.
    try {
        return show(content, properties, name, isCancelable, std::move(callback));
    } catch (const std::exception &error) {
        logE(QStringLiteral("Не удалось открыть диалог [") + name + QLatin1Char(']'), error);
        return -1;
    }
}

int DialogNavigator::openAlert(const QVariantMap &alert, bool isCancelable,
                               const QJSValue &onClosed)
{
    return open(QVariant(kAlertUrl), alert, kAlertName, isCancelable, onClosed);
}

bool DialogNavigator::close(int id, const QVariant &result)
{
    if (!m_layer)
        return false;
    // Stays invalid when the call fails, and an invalid variant converts to false.
    QVariant closed;
    QMetaObject::invokeMethod(m_layer, "closeDialog", Q_RETURN_ARG(QVariant, closed),
                              Q_ARG(QVariant, QVariant(id)), Q_ARG(QVariant, result));
    return closed.toBool();
}

bool DialogNavigator::back()
{
    if (!m_layer)
        return false;
    QVariant closed;
    QMetaObject::invokeMethod(m_layer, "back", Q_RETURN_ARG(QVariant, closed));
    return closed.toBool();
}

void DialogNavigator::closeAll()
{
    if (m_layer)
        QMetaObject::invokeMethod(m_layer, "closeAll");
}

int DialogNavigator::depth() const
{
    return m_layer ? m_layer->property("depth").toInt() : 0;
}

QString DialogNavigator::currentName() const
{
    return m_layer ? m_layer->property("currentName").toString() : QString();
}

QStringList DialogNavigator::names() const
{
    return m_layer ? m_layer->property("names").toStringList() : QStringList();
}

void DialogNavigator::onLayerClosed(int id, const QVariant &result)
{
    // A QML `undefined` arrives as an invalid variant: "no result".
    Closed callback;
    // The callback is moved out and its entry erased before anyone is told. A listener or the
    // callback itself may open or close dialogs and so change the map, and each callback runs at
    // most once. The signal goes out before the callback.
    if (auto it = m_callbacks.find(id); it != m_callbacks.end()) {
        callback = std::move(it->second);
        m_callbacks.erase(it);
    }
    emit dialogClosed(id, result);
    if (callback)
        callback(result);
}
