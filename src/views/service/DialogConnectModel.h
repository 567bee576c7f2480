#pragma once

#include "RestFuture.h"
#include "RootPayload.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

// The connection dialog: a connection code, the payload it stands for, the confirmation
// naming the restaurant, then storing the payload, connecting and subscribing. On success
// every dialog closes and the status dialog shows the pairing.
class DialogConnectModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString message READ message NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString hint READ hint NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY textsChanged FINAL)
    // The field's error text, set only while the last code was rejected.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorCodeChanged FINAL)
    Q_PROPERTY(bool errorCode READ errorCode NOTIFY errorCodeChanged FINAL)
    Q_PROPERTY(QString code READ code NOTIFY codeChanged FINAL)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY codeChanged FINAL)
    // No code scanning in this system.
    Q_PROPERTY(bool hasCamera READ hasCamera CONSTANT FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged FINAL)
    // Layout in design units (scaled by the view): inner margin and minimum width.
    Q_PROPERTY(double margin READ margin CONSTANT FINAL)
    Q_PROPERTY(double minWidth READ minWidth CONSTANT FINAL)
    Q_PROPERTY(int titleMaxLines READ titleMaxLines CONSTANT FINAL)

public:
    // The outside steps of the flow; by default the registered services.
    struct Steps
    {
        std::function<bool()> hasToken;
        std::function<RestFuture<bool>()> getNewToken;
        // The payloads service's answer for a code (wrapped in a request here).
        std::function<RestFuture<RootPayload>(const QString &code)> fetchPayload;
        std::function<void(const RootPayload &)> storePayload;
        // Connects the terminal session, with its own error display and progress dialog.
        std::function<RestFuture<bool>()> connect;
        // A first subscribe with the progress dialog, not awaited.
        std::function<void()> subscribe;
    };
    static Steps defaultSteps();
    // Replaces the steps of every dialog made afterwards (empty: the defaults).
    static void setStepsOverride(std::function<Steps()> factory);

    explicit DialogConnectModel(QObject *parent = nullptr);
    ~DialogConnectModel() override;

    QString title() const;
    QString message() const;
    QString hint() const;
    QString buttonText() const;
    QString errorText() const;
    bool errorCode() const { return m_errorCode; }
    QString code() const { return m_code; }
    bool buttonEnabled() const { return !m_code.isEmpty(); }
    bool hasCamera() const { return false; }
    bool busy() const { return m_busy; }
    double margin() const { return 30; }
    double minWidth() const { return 350; }
    int titleMaxLines() const { return 8; }

    // Every edit of the field; clears the rejection.
    Q_INVOKABLE void setCode(const QString &code);
    // The button (and Enter in the field).
    Q_INVOKABLE void submit();

signals:
    void textsChanged();
    void codeChanged();
    void errorCodeChanged();
    void busyChanged();
    // The field gives up the keyboard while the code is checked...
    void focusReleased();
    // ... and takes it back when the dialog stays open.
    void focusRestored();
    // Paired: the dialogs were replaced by the status dialog.
    void connected();

private:
    void requestPayload(const QString &code);
    void confirm(const RootPayload &payload);
    void connectWith(const RootPayload &payload);
    void setErrorCode(bool value);
    void finish();

    Steps m_steps;
    QString m_code;
    bool m_errorCode = false;
    bool m_busy = false;
    int m_scaleListener = 0;
};
