/*
 * Collects the drawn widths of one measuring round and publishes the widest when the last expected
 * report arrives. With 3 expected and reports of 40, 55 and 48, minWidth stays at the fallback
 * until the third and then becomes 55.
 */
#include "WidgetOrderItemPriceWidthController.h"

#include "Log.h"
#include "ToolsMapper.h"

WidgetOrderItemPriceWidthController::WidgetOrderItemPriceWidthController(QObject *parent)
    : QObject(parent)
{
}

void WidgetOrderItemPriceWidthController::setExpectedCount(int count)
{
    if (m_expectedCount == count)
        return;
    m_expectedCount = count;
    emit changed();
}

void WidgetOrderItemPriceWidthController::setFallbackWidth(double width)
{
    if (qFuzzyCompare(m_fallbackWidth, width))
        return;
    m_fallbackWidth = width;
    emit changed();
}

double WidgetOrderItemPriceWidthController::minWidth() const
{
    if (m_isComplete && m_maxWidth != 0)
        return m_maxWidth;
    return m_fallbackWidth;
}

void WidgetOrderItemPriceWidthController::checkWidth(double width)
{
    if (m_isComplete)
        return;
    ++m_reportedCount;
    if (width > m_maxWidth)
        m_maxWidth = width;
    // The match must be exact, so the expected count has to be set before the last report; with 0
    // expected the round never completes.
    if (m_reportedCount == m_expectedCount) {
        m_isComplete = true;
        logI(QStringLiteral("Orders fullCreated maxWidth[%1]")
                 .arg(ToolsMapper::doubleToString(m_maxWidth)));
        emit changed();
        emit completed();
    }
    // Partial counts are not announced: every box binds to minWidth, which only changes
    // at completion.
}

void WidgetOrderItemPriceWidthController::reset()
{
    // The fallback width survives a reset.
    m_maxWidth = 0;
    m_expectedCount = 0;
    m_isComplete = false;
    m_reportedCount = 0;
    ++m_generation;
    emit changed();
    emit generationChanged();
}
