#include "AppVersion.h"
#include "IsoDateTime.h"
#include "LimitedConsoleOutput.h"
#include "Registry.h"
#include "ServiceConnectionHealth.h"
#include "ServiceRabbit.h"
#include "SupportDI.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
QString sourceDir()
{
    const QString dir = qEnvironmentVariable("GS_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(".") : dir;
}

struct Query
{
    QString title;
    QString expr;
};

QList<Query> dashboardQueries()
{
    QFile file(
        QDir(sourceDir()).filePath(QStringLiteral("ops/grafana/guest-screen-dashboard.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Query> queries;
    const QJsonArray panels
        = QJsonDocument::fromJson(file.readAll()).object().value("panels").toArray();
    for (const QJsonValue &panel : panels)
        for (const QJsonValue &target : panel.toObject().value("targets").toArray())
            queries.append({ panel.toObject().value("title").toString(),
                             target.toObject().value("expr").toString() });
    return queries;
}

// What the queries read: the start line, a health window with everything in it, a subscribe
// error, as the program writes them.
QStringList realLines()
{
    QStringList lines { AppVersion::startLine(QStringLiteral("/etc/guest-screen.ini")) };
    ServiceConnectionHealth health;
    health.markRabbitConnected();
    health.markRabbitDisconnected();
    health.markRabbitConnected();
    health.markRabbitIgnored(ServiceRabbit::kReasonStale);
    health.markContextUpdated(IsoDateTime::fromMicros(1'700'000'000'000'000));
    health.markContextApplied(1'700'000'000'000'000);
    health.markFrameSwapped();
    health.markSubscribeError(QStringLiteral("timeout"), QStringLiteral("keepAlive"));
    lines << health.windowSummary() << health.latencySummary();
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        lines << event.origin->message;
    return lines;
}
} // namespace

// Every query of the dashboard finds its line among the lines the program writes, and every
// number it unwraps is there to read: a renamed log text or counter fails here, not on a
// technician's empty panel.
class TestOpsDashboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setupSupportDI({}); }

    void queriesMatchRealLines()
    {
        const QList<Query> queries = dashboardQueries();
        QVERIFY(queries.size() >= 6);
        const QStringList lines = realLines();
        const QRegularExpression lineFilter(QStringLiteral("\\|= \"([^\"]*)\""));
        const QRegularExpression extraction(QStringLiteral("\\| regexp `([^`]*)`"));
        int checked = 0;
        for (const Query &query : queries) {
            const QRegularExpressionMatch filter = lineFilter.match(query.expr);
            if (!filter.hasMatch())
                continue; // a plain stream selector
            const QString text = filter.captured(1);
            if (text.startsWith(QLatin1Char('$')))
                continue; // filled in on the dashboard
            QStringList matching;
            for (const QString &line : lines)
                if (line.contains(text))
                    matching << line;
            QVERIFY2(!matching.isEmpty(), qPrintable(query.title + QStringLiteral(": ") + text));
            const QRegularExpressionMatch regexp = extraction.match(query.expr);
            if (regexp.hasMatch()) {
                // LogQL's RE2 and PCRE agree on these (named groups, classes).
                const QRegularExpression pattern(regexp.captured(1));
                QVERIFY2(pattern.isValid(), qPrintable(regexp.captured(1)));
                const QString group = pattern.namedCaptureGroups().value(1);
                QVERIFY2(!group.isEmpty(), qPrintable(regexp.captured(1)));
                const QRegularExpressionMatch value = pattern.match(matching.constFirst());
                QVERIFY2(value.hasMatch() && !value.captured(group).isEmpty(),
                         qPrintable(query.title + QStringLiteral(": ") + matching.constFirst()));
                // What is unwrapped must be a number.
                if (query.expr.contains(QStringLiteral("unwrap ") + group)) {
                    bool ok = false;
                    value.captured(group).toDouble(&ok);
                    QVERIFY2(ok, qPrintable(value.captured(group)));
                }
            }
            ++checked;
        }
        QVERIFY(checked >= 5);
    }

    // The label the queries select and group by is the one the log shipping sends.
    void queriesUseTheShippedLabel()
    {
        for (const Query &query : dashboardQueries())
            QVERIFY2(query.expr.contains(QStringLiteral("{guest_id")), qPrintable(query.expr));
        QFile labels(QDir(sourceDir()).filePath(QStringLiteral("src/app/AppDI.cpp")));
        QVERIFY(labels.open(QIODevice::ReadOnly));
        QVERIFY(labels.readAll().contains("QStringLiteral(\"guest_id\")"));
    }
};

GS_TEST_MAIN(TestOpsDashboard)
#include "tst_OpsDashboard.moc"
