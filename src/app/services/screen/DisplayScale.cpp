/*
 * Passes the scale of ServiceDisplayScale on to QML. Each getter reads the service live, so
 * nothing but the revision counter is stored here, and w, h and f multiply by the current factor.
 */
#include "DisplayScale.h"

#include "ServiceDisplayScale.h"

DisplayScale::DisplayScale(ServiceDisplayScale &service, QObject *parent)
    : QObject(parent)
    , m_service(&service)
{
    connect(&service, &ServiceDisplayScale::scaleChanged, this, [this] {
        // The revision rises before the signal, so bindings re-run by changed() already read the
        // new number.
        ++m_revision;
        emit changed();
    });
}

// A service disposed before the QML layer (shutdown order) leaves neutral factors.
double DisplayScale::widthFactor() const
{
    return m_service ? m_service->widthFactor() : 1.0;
}

double DisplayScale::heightFactor() const
{
    return m_service ? m_service->heightFactor() : 1.0;
}

double DisplayScale::fontFactor() const
{
    return m_service ? m_service->fontFactor() : 1.0;
}

bool DisplayScale::isWideScreen() const
{
    // Wide matches the kWideGrid size that defaultWidth and defaultHeight fall back to.
    return m_service ? m_service->isWideScreen() : true;
}

double DisplayScale::defaultWidth() const
{
    return m_service ? m_service->defaultSize().width() : ServiceDisplayScale::kWideGrid.width();
}

double DisplayScale::defaultHeight() const
{
    return m_service ? m_service->defaultSize().height() : ServiceDisplayScale::kWideGrid.height();
}

double DisplayScale::w(double value) const
{
    return value * widthFactor();
}

double DisplayScale::h(double value) const
{
    return value * heightFactor();
}

double DisplayScale::f(double value) const
{
    return value * fontFactor();
}
