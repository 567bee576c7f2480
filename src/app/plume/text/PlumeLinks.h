#pragma once

#include <QString>

// Links of the configuration's file work (font downloads): a relative link is joined to a
// base address, an absolute one is kept.
class PlumeLinks
{
public:
    // `base` + `link` unless `link` is empty or starts with "http" (any case); then every
    // "///" becomes "//". A "//" from joining is left alone.
    static QString useGlobalLinkIfNeed(const QString &link, const QString &base);
};
