/*
 * Keeps one entry per show() call and derives the overlay's state from whether the list is empty.
 * Removal is delayed, so an entry added within that time keeps the overlay up without a flicker.
 */
#include "ToolsProgressIndicator.h"

#include <QPointer>
#include <QTimer>

ToolsProgressIndicator::ToolsProgressIndicator(QObject *parent)
    : QObject(parent)
{
}

QString ToolsProgressIndicator::show(bool isCancelable, std::function<void()> onCancel)
{
    const QString key = QStringLiteral("progress-") + QString::number(++m_nextKey);
    m_entries.append(DialogParams { key, isCancelable, std::move(onCancel) });
    emit entriesChanged();
    updateState();
    return key;
}

void ToolsProgressIndicator::hide(const QString &key)
{
    // With this as context, a pending removal is dropped if the indicator is destroyed first.
    QTimer::singleShot(m_hideDelay, this, [this, key] { removeNow(key); });
}

void ToolsProgressIndicator::removeNow(const QString &key)
{
    const auto removed = m_entries.removeIf([&](const DialogParams &e) { return e.key == key; });
    if (removed > 0)
        emit entriesChanged();
    updateState();
}

void ToolsProgressIndicator::userTryCancel()
{
    if (m_entries.isEmpty() || !m_entries.first().isCancelable)
        return;
    // A copy, since onCancel may change the list. RequestBase's callback hides the same key again;
    // the second removal finds nothing and emits no signal.
    const DialogParams oldest = m_entries.first();
    hide(oldest.key);
    if (oldest.onCancel)
        oldest.onCancel();
}

void ToolsProgressIndicator::updateState()
{
    const bool wanted = !m_entries.isEmpty();
    if (wanted == m_shown)
        return;
    m_shown = wanted;
    if (m_shown)
        ++m_timesShown;
    emit shownChanged();
}
