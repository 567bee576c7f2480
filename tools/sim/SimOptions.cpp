/*
 * Turns the command line and some environment variables into the settings of the simulator. parse
 * declares the options, then checks and copies them one at a time, and the first bad value ends it
 * with a message and no result. Ports go through readPort, values that may come from the
 * environment through optionOrEnvironment, and scenario names through findScenario. The search
 * folders depend on the application object when there is one and on compile-time paths otherwise.
 */
#include "SimOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// A port number into `port`; else `message` names the setting and the text.
bool readPort(const QString &setting, const QString &text, int *port, bool allowZero,
              QString *message)
{
    // toInt takes the whole text or nothing, so an empty string or "80x" leaves ok false.
    bool ok = false;
    const int value = text.toInt(&ok);
    // Zero passes only where it can mean "any free port". "0" is accepted for --port but not for
    // the broker port, and "65536" is refused for both. On failure *port keeps its old value.
    if (!ok || value < (allowZero ? 0 : 1) || value > 65535) {
        *message = setting + QStringLiteral(": not a port: ") + text;
        return false;
    }
    *port = value;
    return true;
}

// The option when given, else the environment variable when set, else `fallback`.
QString optionOrEnvironment(const QCommandLineParser &parser, const QCommandLineOption &option,
                            const char *variable, const QString &fallback)
{
    // An option given with an empty value still wins over the environment.
    if (parser.isSet(option))
        return parser.value(option);
    // A variable that is set but empty counts as not set, so the fallback applies.
    if (!qEnvironmentVariableIsEmpty(variable))
        return qEnvironmentVariable(variable);
    return fallback;
}

} // namespace

QStringList SimOptions::scenarioFolders()
{
    // Order matters: findScenario takes the first match, so a scenario beside the executable hides
    // one of the same name in the compile-time folder.
    QStringList folders;
    // applicationDirPath needs an application object; without one only the compile-time folder is
    // searched.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/sim-scenarios");
    folders << QStringLiteral(GS_SIM_SCENARIOS_DIR);
    return folders;
}

QString SimOptions::defaultImagesDir()
{
    if (QCoreApplication::instance()) {
        const QString beside
            = QCoreApplication::applicationDirPath() + QStringLiteral("/sim-images");
        // The folder beside the executable is used only when it exists; the compile-time folder is
        // returned unchecked.
        if (QFileInfo(beside).isDir())
            return beside;
    }
    return QStringLiteral(GS_SIM_IMAGES_DIR);
}

QString SimOptions::findScenario(const QString &nameOrPath)
{
    // An existing file wins over a shipped name, and a relative path is taken from the working
    // directory.
    if (QFileInfo(nameOrPath).isFile())
        return nameOrPath;
    for (const QString &folder : scenarioFolders()) {
        // Names are given without the extension: "full-order" is looked up as
        // sim-scenarios/full-order.json beside the executable, then as full-order.json in the
        // compile-time folder.
        const QString path = folder + QLatin1Char('/') + nameOrPath + QStringLiteral(".json");
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

std::optional<SimOptions> SimOptions::parse(const QStringList &arguments, QString *message,
                                            int *exitCode)
{
    *exitCode = 2;
    // The exit code is already 2 here, so each early return below reports an error unless it sets
    // another code, as the help branch does.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Point-of-sale simulator for the guest screen: authentication, payloads and terminals "
        "services, Loki and Sentry endpoints, and the plug-in publishing order contexts to "
        "RabbitMQ."));
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"),
                                  QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("HTTP port (default 8765; 0: any free port)."),
                                  QStringLiteral("port"), QStringLiteral("8765"));
    // Has no default value, so leaving the option out gives an empty publicUrl.
    const QCommandLineOption publicUrl(
        QStringLiteral("public-url"),
        QStringLiteral("Base of the picture addresses put into contexts (default "
                       "http://<host>:<port>)."),
        QStringLiteral("url"));
    const QCommandLineOption scenario(
        QStringLiteral("scenario"),
        QStringLiteral("Scenario file or shipped name; repeat to play several in turn (default "
                       "full-order)."),
        QStringLiteral("file|name"));
    const QCommandLineOption list(QStringLiteral("list-scenarios"),
                                  QStringLiteral("Print the shipped scenarios and exit."));
    const QCommandLineOption images(QStringLiteral("images"),
                                    QStringLiteral("Folder of the pictures served under /images/."),
                                    QStringLiteral("folder"));
    // The default is not given to the parser here; optionOrEnvironment supplies it after trying
    // the environment.
    const QCommandLineOption amqpHost(
        QStringLiteral("amqp-host"),
        QStringLiteral("RabbitMQ host (default $GS_AMQP_HOST or 127.0.0.1)."),
        QStringLiteral("host"));
    const QCommandLineOption amqpPort(
        QStringLiteral("amqp-port"),
        QStringLiteral("RabbitMQ port (default $GS_AMQP_PORT or 5672)."), QStringLiteral("port"));
    const QCommandLineOption amqpUser(QStringLiteral("amqp-user"),
                                      QStringLiteral("RabbitMQ user (default guest)."),
                                      QStringLiteral("user"), QStringLiteral("guest"));
    const QCommandLineOption amqpPassword(
        QStringLiteral("amqp-password"),
        QStringLiteral("RabbitMQ password (default guest; also $GS_AMQP_PASSWORD)."),
        QStringLiteral("password"));
    const QCommandLineOption amqpVhost(QStringLiteral("amqp-vhost"),
                                       QStringLiteral("RabbitMQ virtual host (default /)."),
                                       QStringLiteral("vhost"), QStringLiteral("/"));
    const QCommandLineOption relayPort(
        QStringLiteral("broker-relay-port"),
        QStringLiteral("Port of the broker relay handed to the screen (default 8766; 0: any free "
                       "port)."),
        QStringLiteral("port"), QStringLiteral("8766"));
    const QCommandLineOption noRelay(
        QStringLiteral("no-broker-relay"),
        QStringLiteral("Hand the screen the broker address itself; outages then only stop "
                       "publishing."));
    const QCommandLineOption authPassword(
        QStringLiteral("auth-password"),
        QStringLiteral("Password the token endpoint accepts (default: the guest screen's default "
                       "auth/password; also $GS_SIM_AUTH_PASSWORD)."),
        QStringLiteral("password"));
    // Changes nothing by itself, since looping is the default; it is only checked against --once.
    const QCommandLineOption loop(QStringLiteral("loop"),
                                  QStringLiteral("Play the timeline over and over (the default)."));
    const QCommandLineOption once(QStringLiteral("once"),
                                  QStringLiteral("Play the timeline once, then keep serving its "
                                                 "last context."));
    const QCommandLineOption startOnConnect(
        QStringLiteral("start-on-connect"),
        QStringLiteral("Start the timeline when the first guest screen connects."));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("Print nothing but errors."));
    parser.addOptions({ host, port, publicUrl, scenario, list, images, amqpHost, amqpPort, amqpUser,
                        amqpPassword, amqpVhost, relayPort, noRelay, authPassword, loop, once,
                        startOnConnect, quiet });

    // parse() reports an error to the caller, where process() would print it and end the program.
    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return std::nullopt;
    }
    // Tested before the values are checked, so --help works even next to a bad port. An unknown
    // option has already failed above.
    if (parser.isSet(QStringLiteral("help"))) {
        *message = parser.helpText();
        *exitCode = 0;
        return std::nullopt;
    }
    // Scenarios are taken only through --scenario, so a bare name on the command line is an error.
    if (!parser.positionalArguments().isEmpty()) {
        *message = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return std::nullopt;
    }

    // Starts with the defaults of SimServer::Options, which serve below as the last fallback for
    // the broker host, port and password and for the token password.
    SimOptions o;
    // Only recorded here: the remaining options are still checked, and a bad one fails the parse
    // even when just the list was asked for.
    o.listScenarios = parser.isSet(list);
    // setAddress takes numeric IPv4 or IPv6 addresses and does no name lookup, so "localhost" is
    // refused.
    if (!o.server.address.setAddress(parser.value(host))) {
        *message = QStringLiteral("--host: not an address: ") + parser.value(host);
        return std::nullopt;
    }
    int value = 0;
    if (!readPort(QStringLiteral("--port"), parser.value(port), &value, true, message))
        return std::nullopt;
    // readPort has limited value to 0..65535, so the cast to quint16 loses nothing.
    o.server.port = quint16(value);
    o.server.publicUrl = parser.value(publicUrl);
    // Trailing slashes are dropped so that a path can be appended with one of its own:
    // "host/base//" becomes "host/base".
    while (o.server.publicUrl.endsWith(QLatin1Char('/')))
        o.server.publicUrl.chop(1);

    o.server.broker.host
        = optionOrEnvironment(parser, amqpHost, "GS_AMQP_HOST", o.server.broker.host);
    // The default port is turned into text so that option, environment and default all pass the
    // same check. The error says "broker port" and not "--amqp-port" because the text may come
    // from the environment.
    const QString brokerPort = optionOrEnvironment(parser, amqpPort, "GS_AMQP_PORT",
                                                   QString::number(o.server.broker.port));
    if (!readPort(QStringLiteral("broker port"), brokerPort, &o.server.broker.port, false, message))
        return std::nullopt;
    o.server.broker.user = parser.value(amqpUser);
    o.server.broker.password
        = optionOrEnvironment(parser, amqpPassword, "GS_AMQP_PASSWORD", o.server.broker.password);
    o.server.broker.vhost = parser.value(amqpVhost);
    if (parser.isSet(noRelay)) {
        // -1 stands for no relay, as 0 already means any free port. In this case a value given for
        // --broker-relay-port is not checked.
        o.server.brokerProxyPort = -1;
    } else if (!readPort(QStringLiteral("--broker-relay-port"), parser.value(relayPort),
                         &o.server.brokerProxyPort, true, message)) {
        return std::nullopt;
    }
    o.server.authPassword
        = optionOrEnvironment(parser, authPassword, "GS_SIM_AUTH_PASSWORD", o.server.authPassword);
    if (parser.isSet(loop) && parser.isSet(once)) {
        *message = QStringLiteral("--loop and --once exclude each other");
        return std::nullopt;
    }
    // Depends on --once alone; --loop together with --once was refused above.
    o.server.loop = !parser.isSet(once);
    o.server.startOnConnect = parser.isSet(startOnConnect);
    o.server.quiet = parser.isSet(quiet);
    // The folder is not checked here, whether it comes from the option or the default.
    o.server.imagesDir = QDir(parser.isSet(images) ? parser.value(images) : defaultImagesDir());

    // values() keeps the order of the command line, which becomes the order of scenarioPaths; a
    // name given twice is listed twice.
    QStringList names = parser.values(scenario);
    if (names.isEmpty())
        names << QStringLiteral("full-order");
    for (const QString &name : std::as_const(names)) {
        // Each name is resolved to a path now, so one unknown scenario stops the program before
        // anything starts.
        const QString path = findScenario(name);
        if (path.isEmpty()) {
            *message = QStringLiteral("--scenario: no file or shipped scenario named ") + name;
            return std::nullopt;
        }
        o.scenarioPaths << path;
    }
    *exitCode = 0;
    return o;
}
