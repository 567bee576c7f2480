#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>

// Modal dialog routes over the whole window: C++ and QML open a dialog here with a name and
// get the value it was closed with. The dialogs themselves live in the root's dialog layer
// (WidgetDialogLayer), which attaches itself; until then there is no context and nothing
// can be shown.
class DialogNavigator : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DialogNavigator)
    QML_SINGLETON
    Q_PROPERTY(bool hasContext READ hasContext NOTIFY contextChanged)
    Q_PROPERTY(int depth READ depth NOTIFY changed)
    Q_PROPERTY(QString currentName READ currentName NOTIFY changed)

public:
    using Closed = std::function<void(const QVariant &result)>;

    static inline const QString kAlertUrl
        = QStringLiteral("qrc:/qt/qml/GuestScreen/Widgets/WidgetAlert.qml");
    static inline const QString kAlertName = QStringLiteral("alert");

    // No default constructor: QML must take the registry's instance through create().
    explicit DialogNavigator(QObject *parent);
    static DialogNavigator *create(QQmlEngine *, QJSEngine *);

    // The dialog layer item announces itself (and is forgotten when it is destroyed).
    Q_INVOKABLE void attach(QObject *layer);
    QObject *layer() const { return m_layer; }
    bool hasContext() const { return !m_layer.isNull(); }

    // Opens `content` (a QML file URL or a Component) in a dialog frame named `name`; the
    // properties go to the content. `onClosed` gets the result (invalid for none). Throws
    // std::runtime_error when there is no layer or the content cannot be made.
    int show(const QVariant &content, const QVariantMap &properties, const QString &name,
             bool isCancelable = true, Closed onClosed = {});
    // The designed alert (WidgetAlert properties: title, message, debugMessage, isError,
    // buttonText, buttonTapResult, secondaryButtonText) in a dialog named "alert".
    int showAlert(const QVariantMap &alert, bool isCancelable = true, Closed onClosed = {});

    // The same for QML; -1 when nothing could be shown (logged).
    Q_INVOKABLE int open(const QVariant &content, const QVariantMap &properties,
                         const QString &name, bool isCancelable = true,
                         const QJSValue &onClosed = QJSValue());
    Q_INVOKABLE int openAlert(const QVariantMap &alert, bool isCancelable = true,
                              const QJSValue &onClosed = QJSValue());

    Q_INVOKABLE bool close(int id, const QVariant &result = QVariant());
    // The system back action: closes the top dialog without a result when it is cancelable.
    Q_INVOKABLE bool back();
    // Closes every dialog, top first, each without a result.
    Q_INVOKABLE void closeAll();

    int depth() const;
    QString currentName() const;
    QStringList names() const;

signals:
    void contextChanged();
    void changed();
    void dialogClosed(int id, const QVariant &result);

private slots:
    void onLayerClosed(int id, const QVariant &result);

private:
    QPointer<QObject> m_layer;
    std::map<int, Closed> m_callbacks;
};
