#pragma once

#include "EventBusSubscriber.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <memory>

// The design overlay's controls: the picture's top offset (kept within -2000..4000), its
// alpha, the panel shown or hidden, and press-and-hold on "+"/"−": a press arms a 500 ms
// timer; once it fires, every 15 ms moves the picture by 0.2; a release before that (a short
// tap) moves it once by 0.1.
class WidgetToolsFigmaModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double topOffset READ topOffset WRITE setTopOffset NOTIFY changed FINAL)
    Q_PROPERTY(double alpha READ alpha WRITE setAlpha NOTIFY changed FINAL)
    Q_PROPERTY(QString alphaText READ alphaText NOTIFY changed FINAL)
    Q_PROPERTY(bool panelShown READ panelShown WRITE setPanelShown NOTIFY changed FINAL)
    Q_PROPERTY(double panelHeight READ panelHeight WRITE setPanelHeight NOTIFY changed FINAL)
    // Bumped on every EventFigmaUpdate so the view redraws.
    Q_PROPERTY(int revision READ revision NOTIFY changed FINAL)

public:
    static constexpr double kMinOffset = -2000;
    static constexpr double kMaxOffset = 4000;
    static constexpr int kPressDelayMs = 500;
    static constexpr int kRepeatMs = 15;
    static constexpr double kRepeatStep = 0.2;
    static constexpr double kTapStep = 0.1;

    explicit WidgetToolsFigmaModel(QObject *parent = nullptr);
    ~WidgetToolsFigmaModel() override;

    double topOffset() const { return m_topOffset; }
    void setTopOffset(double value);
    double alpha() const { return m_alpha; }
    void setAlpha(double value);
    QString alphaText() const { return QString::number(m_alpha, 'f', 2); }
    bool panelShown() const { return m_panelShown; }
    void setPanelShown(bool shown);
    double panelHeight() const { return m_panelHeight; }
    void setPanelHeight(double height);
    int revision() const { return m_revision; }

    // +1 for "+", -1 for "−".
    Q_INVOKABLE void pressStart(int direction);
    Q_INVOKABLE void pressEnd();

    // The timers, for tests that drive time themselves.
    QTimer &pressTimer() { return m_pressTimer; }
    QTimer &repeatTimer() { return m_repeatTimer; }
    void onPressTimer();
    void onRepeatTick();

signals:
    void changed();

private:
    double m_topOffset = 0;
    double m_alpha = 0.7;
    bool m_panelShown = true;
    double m_panelHeight = 0;
    int m_direction = 1;
    int m_revision = 0;
    QTimer m_pressTimer;
    QTimer m_repeatTimer;
    std::shared_ptr<EventBusSubscriber> m_subscription;
};
