#pragma once

#include <QString>
#include <QUrl>

// Design picture links on the guest screens.
class ToolsLinks
{
public:
    // `base` + `link` unless `link` is empty or starts with "http" (any case); a "/" at the
    // end of `base` and one at the start of `link` are joined as one; then every "///"
    // becomes "//".
    static QString useGlobalLinkIfNeed(const QString &link, const QString &base);

    struct ImageSource
    {
        QUrl url; // empty when the design value is empty
        bool isNetwork = false;
        bool isSvg = false;
    };
    // Where a design picture value is shown from: while a configuration loaded on the debug
    // screen from an address with a host is in force, from that host; otherwise the shipped
    // asset "assets/images/" + the value's last "/" segment.
    static ImageSource designImage(const QString &value);
};
