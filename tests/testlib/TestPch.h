// Headers nearly every test pulls in: Qt Core, the decimal and JSON libraries. Parsed once for
// the whole suite instead of once a test. Not <QTest>: what it includes depends on which Qt
// modules a test links, and the tests link different ones.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <boost/multiprecision/cpp_int.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>
