/*
 * Turns the collected rows into a Markdown report. markdown() joins the title, the header and one
 * line() per row, and write() saves that text, so the printed lines and the saved ones look alike.
 */
#include "FaultTable.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

void FaultTable::add(const Row &row)
{
    m_rows.append(row);
}

QString FaultTable::header() const
{
    return QStringLiteral("| scenario | recovery ms | published | applied | superseded | lost "
                          "| recovered | note |\n|---|---:|---:|---:|---:|---:|---|---|");
}

QString FaultTable::line(const Row &row)
{
    // Each arg() call fills the lowest-numbered markers still left, so the calls must stay in
    // column order.
    return QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 |")
        .arg(row.scenario,
             row.recoveryMs < 0 ? QStringLiteral("-") : QString::number(row.recoveryMs))
        .arg(row.published)
        .arg(row.applied)
        .arg(row.superseded)
        .arg(row.lost)
        .arg(row.recovered ? QStringLiteral("yes") : QStringLiteral("NO"), row.note);
}

QString FaultTable::markdown(const QString &title) const
{
    QString text
        = QStringLiteral("# ") + title + QStringLiteral("\n\n") + header() + QLatin1Char('\n');
    for (const Row &row : m_rows)
        text += line(row) + QLatin1Char('\n');
    return text;
}

bool FaultTable::write(const QString &path, const QString &title) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Nothing replaces an existing report until commit(), which also fails when the write before
    // it did.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(markdown(title).toUtf8());
    return file.commit();
}
