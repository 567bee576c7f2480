#pragma once

#include <QList>
#include <QString>

// The fault suite's figures: one row per scenario, printed as it ends and written whole as a
// Markdown table at the end.
class FaultTable
{
public:
    struct Row
    {
        QString scenario;
        // From the end of the fault (or from the fault, when the program has to notice it
        // first) to the newest context on screen again; -1 when it never came.
        qint64 recoveryMs = -1;
        int published = 0;
        int applied = 0;
        // Dropped by the hand-over as superseded by a newer context of the same order.
        int superseded = 0;
        // Contexts the screen had to show and never did (beyond the broker's no-ack
        // window: what was published while the link was down counts only through the
        // newest one, which the resync must bring).
        int lost = 0;
        bool recovered = false;
        QString note;
    };

    void add(const Row &row);
    const QList<Row> &rows() const { return m_rows; }
    QString header() const;
    static QString line(const Row &row);
    QString markdown(const QString &title) const;
    // Writes markdown() to the file, making its folder; false when that failed.
    bool write(const QString &path, const QString &title) const;

private:
    QList<Row> m_rows;
};
