#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

// The top-of-screen toast's model: one text on a coloured bar for 7 seconds; a tap closes
// it. A new toast replaces the one on screen. The QML toast binds to these properties.
class ToolsFlushbar : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(int durationMs READ durationMs CONSTANT)

public:
    static constexpr std::chrono::milliseconds kDuration { 7000 };

    explicit ToolsFlushbar(QObject *parent = nullptr);

    void show(const QString &text, const QColor &color);
    void showError(const QString &text);
    void showMessage(const QString &text);
    // The tap on the bar.
    Q_INVOKABLE void close();

    bool isVisible() const { return m_visible; }
    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    int durationMs() const { return int(kDuration.count()); }
    // Until the shown message closes by itself; -1 when none is shown.
    int remainingMs() const { return m_timer.remainingTime(); }

signals:
    void changed();
    // Every toast put on screen.
    void shown(const QString &text, const QColor &color);

private:
    bool m_visible = false;
    QString m_text;
    QColor m_color;
    QTimer m_timer;
};
