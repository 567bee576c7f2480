/*
 * Drives the toast: show() stores the text and colour and starts a single-shot timer, which ends
 * in the same close() as a tap.
 */
#include "ToolsFlushbar.h"

#include "AppSupport.h"

ToolsFlushbar::ToolsFlushbar(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDuration);
    connect(&m_timer, &QTimer::timeout, this, &ToolsFlushbar::close);
}

void ToolsFlushbar::show(const QString &text, const QColor &color)
{
    m_text = text;
    m_color = color;
    m_visible = true;
    // Restarts a running timer, so a toast that replaces another gets its full time.
    m_timer.start();
    emit changed();
    emit shown(text, color);
}

void ToolsFlushbar::showError(const QString &text)
{
    show(text, AppSupport::color_flushbar_error());
}

void ToolsFlushbar::showMessage(const QString &text)
{
    show(text, AppSupport::color_flushbar_message());
}

void ToolsFlushbar::close()
{
    m_timer.stop();
    if (!m_visible)
        return;
    m_visible = false;
    emit changed();
}
