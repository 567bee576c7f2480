/*
 * Joins the caller's time, the level label, the message and the error, if present, into one text.
 */
#include "SupportPrinter.h"

#include <QDateTime>

QString SupportPrinter::formatTime(qint64 micros)
{
    qint64 ms = micros / 1000;
    int subMicros = int(micros % 1000);
    // The remainder of a negative time is negative: -1 gives 0 ms and -1, corrected here to -1 ms
    // and 999.
    if (subMicros < 0) {
        subMicros += 1000;
        ms -= 1;
    }
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms);
    QString text = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (subMicros != 0)
        text += QStringLiteral("%1").arg(subMicros, 3, 10, QLatin1Char('0'));
    return text;
}

QString SupportPrinter::print(const LogEvent &event, qint64 nowMicros) const
{
    QString text = formatTime(nowMicros) + QLatin1Char(' ') + logLevelLabel(event.level)
        + QLatin1Char(' ') + event.message;
    if (event.error)
        text += QStringLiteral("  ERROR: ") + *event.error;
    return text;
}
