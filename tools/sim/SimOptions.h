#pragma once

#include "SimServer.h"

#include <QStringList>
#include <optional>

// The command line of guest-screen-sim, with the environment's broker address
// (GS_AMQP_HOST, GS_AMQP_PORT) between the defaults and the options.
struct SimOptions
{
    SimServer::Options server;
    QStringList scenarioPaths;
    bool listScenarios = false;

    // Nothing, with `error` set (or the help text and `exitCode` 0), when the program should
    // stop instead of running.
    static std::optional<SimOptions> parse(const QStringList &arguments, QString *message,
                                           int *exitCode);

    // A scenario given by name ("full-order") or path; empty when none is found.
    static QString findScenario(const QString &nameOrPath);
    // Folders searched for scenarios by name, and for pictures.
    static QStringList scenarioFolders();
    static QString defaultImagesDir();
};
