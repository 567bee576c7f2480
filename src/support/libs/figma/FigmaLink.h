#pragma once

#include <QString>
#include <optional>

// The file key and node id of a mock-up link ("https://www.figma.com/file/<key>/Name?node-id=1-2").
struct FigmaLink
{
    QString fileKey;
    // As the API wants it: the link's "1-2" becomes "1:2".
    QString nodeId;

    // None when the link does not parse, has fewer than two path segments, no "node-id", or
    // a file key that is not plain letters and digits (it becomes part of the request path).
    static std::optional<FigmaLink> extract(const QString &link);
};
