/*
 * Reads loosely typed flags and applies the design's upper-case rule to text. asBool filters by
 * the variant's type and leaves the reading of the value to LooseBool, while toUpperCaseIfDefault
 * asks isDefaultUpperCase on each call, so a design change shows in the next text converted.
 */
#include "PlumeExtensions.h"

#include "LooseBool.h"
#include "Registry.h"
#include "ServicePlumeDesign.h"

#include <QJsonValue>

std::optional<bool> PlumeExtensions::asBool(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QJsonValue:
        return LooseBool::asBool(QJsonValue::fromVariant(value));
    default:
        return std::nullopt; // lists, maps and other objects are never flags
    }
}

bool PlumeExtensions::isDefaultUpperCase()
{
    // Until the design service is registered, the built-in default record answers, so texts can be
    // converted before then.
    if (Registry::instance().isRegistered<ServicePlumeDesign>())
        return di<ServicePlumeDesign>().designConfig().isDefaultUpperCase();
    return ServicePlumeDesign::defaultDesignConfig().isDefaultUpperCase();
}

QString PlumeExtensions::toUpperCaseIfDefault(const QString &text)
{
    return isDefaultUpperCase() ? text.toUpper() : text;
}
