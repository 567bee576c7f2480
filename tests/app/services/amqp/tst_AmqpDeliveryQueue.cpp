// The bounded hand-over between the broker's worker thread and the UI thread, without a
// broker: the bound, which message goes when it is full, and the count of what went.
#include "AmqpDeliveryQueue.h"
#include "TestMain.h"

#include <QTest>

namespace {

// Bodies "group:sequence"; a group "-" is never dropped.
AmqpSupersedeKey keyOfBody(const QByteArray &body)
{
    // "a:2" gives group "a" and stamp 2. "-:2", or a body without exactly one colon, returns the
    // key as constructed, which the rows below expect the queue to leave alone.
    AmqpSupersedeKey key;
    const QList<QByteArray> parts = body.split(':');
    if (parts.size() == 2 && parts[0] != "-") {
        key.group = QString::fromLatin1(parts[0]);
        key.createdAtMicros = parts[1].toLongLong();
    }
    return key;
}

AmqpDeliveryQueue::Entry entry(const QByteArray &body)
{
    AmqpDeliveryQueue::Entry e;
    e.message.body = body;
    return e;
}

// Renders each entry as its body plus the count it carries: "a:2+1" is message a:2 standing in for
// one dropped message. Order is kept, so one list comparison checks content, order and counts
// together.
QByteArrayList bodies(const std::deque<AmqpDeliveryQueue::Entry> &entries)
{
    QByteArrayList list;
    for (const auto &e : entries)
        list << e.message.body + '+' + QByteArray::number(e.message.supersededBefore);
    return list;
}

} // namespace

class TestAmqpDeliveryQueue : public QObject
{
    Q_OBJECT

private slots:
    // A push into an empty queue reports AcceptedFirst, the signal to schedule a drain; later
    // pushes join that drain. takeAll empties the queue, so a:3 is a first push again. Both a:1
    // and a:2 survive despite sharing a group, because push makes room only at the bound.
    void onlyTheFirstPushAsksForADrain()
    {
        AmqpDeliveryQueue queue(4, keyOfBody);
        QCOMPARE(queue.push(entry("a:1")), AmqpDeliveryQueue::Push::AcceptedFirst);
        QCOMPARE(queue.push(entry("a:2")), AmqpDeliveryQueue::Push::Accepted);
        QCOMPARE(bodies(queue.takeAll()), (QByteArrayList { "a:1+0", "a:2+0" }));
        QCOMPARE(queue.size(), 0);
        QCOMPARE(queue.push(entry("a:3")), AmqpDeliveryQueue::Push::AcceptedFirst);
    }

    void fullQueueDropsTheOldestSuperseded_data()
    {
        QTest::addColumn<QByteArrayList>("pushed");
        QTest::addColumn<QByteArrayList>("waiting");
        QTest::addColumn<bool>("lastAccepted");
        // Capacity 3 in every row.
        QTest::newRow("incoming supersedes the oldest")
            << QByteArrayList { "a:1", "b:1", "c:1", "a:2" }
            << QByteArrayList { "b:1+0", "c:1+0", "a:2+1" } << true;
        // The incoming c:1 replaces nothing itself; room comes from a:1, which the waiting a:2
        // already supersedes. The freed place is at the front, and c:1 still joins at the back.
        QTest::newRow("a waiting one supersedes")
            << QByteArrayList { "a:1", "b:1", "a:2", "c:1" }
            << QByteArrayList { "b:1+0", "a:2+1", "c:1+0" } << true;
        // a:4 and a:5 each force one drop. a:1 and a:2 go, and a:3, the oldest one left, carries
        // the count for both.
        QTest::newRow("counts travel on") << QByteArrayList { "a:1", "a:2", "a:3", "a:4", "a:5" }
                                          << QByteArrayList { "a:3+2", "a:4+0", "a:5+0" } << true;
        // Four groups with one message each leave nothing to drop, so d:1 gets Full and the
        // waiting three stay as they were.
        QTest::newRow("distinct orders: refused")
            << QByteArrayList { "a:1", "b:1", "c:1", "d:1" }
            << QByteArrayList { "a:1+0", "b:1+0", "c:1+0" } << false;
        QTest::newRow("an older stamp never supersedes")
            << QByteArrayList { "a:5", "b:1", "c:1", "a:4" }
            << QByteArrayList { "a:5+0", "b:1+0", "c:1+0" } << false;
        // Messages without a group are not treated as one common group, so -:4 cannot push out
        // -:1.
        QTest::newRow("ungrouped never dropped")
            << QByteArrayList { "-:1", "-:2", "-:3", "-:4" }
            << QByteArrayList { "-:1+0", "-:2+0", "-:3+0" } << false;
    }
    void fullQueueDropsTheOldestSuperseded()
    {
        QFETCH(QByteArrayList, pushed);
        QFETCH(QByteArrayList, waiting);
        QFETCH(bool, lastAccepted);
        AmqpDeliveryQueue queue(3, keyOfBody);
        AmqpDeliveryQueue::Push last = AmqpDeliveryQueue::Push::Full;
        for (const QByteArray &body : pushed)
            last = queue.push(entry(body));
        // Judges the last push alone; a wrong result of an earlier one would show in the waiting
        // list below.
        QCOMPARE(last != AmqpDeliveryQueue::Push::Full, lastAccepted);
        QVERIFY(queue.size() <= queue.capacity());
        // Every row fills the queue to 3, and a push at the bound either drops one first or is
        // refused, so the mark must not reach 4.
        QCOMPARE(queue.highWater(), 3);
        const auto taken = queue.takeAll();
        quint64 counted = 0;
        for (const auto &e : taken)
            counted += quint64(e.message.supersededBefore);
        QCOMPARE(bodies(taken), waiting);
        QCOMPARE(queue.superseded(), counted);
    }

    // The UI thread's drain after a lag: what waited behind others was keyed by the worker
    // (prepareKey before each push), and only the newest of each order is handed on.
    void drainSkipsWhatALaterWaitingOneSupersedes_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<QByteArrayList>("pushed");
        QTest::addColumn<QByteArrayList>("taken");
        // a:1 went into an empty queue and so has no key for the drain to compare; it is handed on
        // although newer ones wait. a:2 and a:3 fold into a:4, hence +2.
        QTest::newRow("the first waited for nothing, the rest collapse")
            << 8 << true << QByteArrayList { "a:1", "a:2", "a:3", "a:4" }
            << QByteArrayList { "a:1+0", "a:4+2" };
        // The leading x:0, here and in the rows below, takes the unkeyed first place, so that the
        // messages under test all have keys.
        QTest::newRow("orders apart, arrival order kept")
            << 8 << true << QByteArrayList { "x:0", "a:1", "b:1", "a:2", "b:2", "c:1" }
            << QByteArrayList { "x:0+0", "a:2+1", "b:2+1", "c:1+0" };
        QTest::newRow("an older stamp never supersedes")
            << 8 << true << QByteArrayList { "x:0", "a:5", "a:4" }
            << QByteArrayList { "x:0+0", "a:5+0", "a:4+0" };
        // a:3 folds into a:5. a:4 stays because superseding needs both a later place and a stamp
        // at least as new: a:5 is ahead of a:4, and a:4 is older.
        QTest::newRow("the latest stamp takes the count, a later older one stays")
            << 8 << true << QByteArrayList { "x:0", "a:3", "a:5", "a:4" }
            << QByteArrayList { "x:0+0", "a:5+1", "a:4+0" };
        QTest::newRow("an equal stamp supersedes")
            << 8 << true << QByteArrayList { "x:0", "a:5", "a:5" }
            << QByteArrayList { "x:0+0", "a:5+1" };
        QTest::newRow("ungrouped never skipped")
            << 8 << true << QByteArrayList { "x:0", "-:1", "-:2" }
            << QByteArrayList { "x:0+0", "-:1+0", "-:2+0" };
        // The pushes leave a:3+2, a:4 and a:5. The drain then folds two more into a:5: 2 carried
        // by a:3, plus a:3 and a:4 themselves, makes 4.
        QTest::newRow("counts of a full queue travel on")
            << 3 << true << QByteArrayList { "a:1", "a:2", "a:3", "a:4", "a:5" }
            << QByteArrayList { "a:5+4" };
        QTest::newRow("without keys nothing is skipped")
            << 8 << false << QByteArrayList { "a:1", "a:2", "a:3" }
            << QByteArrayList { "a:1+0", "a:2+0", "a:3+0" };
    }
    void drainSkipsWhatALaterWaitingOneSupersedes()
    {
        QFETCH(int, capacity);
        QFETCH(bool, keyed);
        QFETCH(QByteArrayList, pushed);
        QFETCH(QByteArrayList, taken);
        AmqpDeliveryQueue queue(capacity, keyed ? keyOfBody : AmqpDeliveryQueue::KeyFunction());
        for (const QByteArray &body : pushed) {
            AmqpDeliveryQueue::Entry e = entry(body);
            queue.prepareKey(e);
            // Also holds for the row with capacity 3, where each push beyond the bound finds a
            // superseded message to drop.
            QVERIFY(queue.push(std::move(e)) != AmqpDeliveryQueue::Push::Full);
        }
        const auto drained = queue.takeAllSkippingSuperseded();
        QCOMPARE(bodies(drained), taken);
        QCOMPARE(queue.size(), 0);
        // Every message is accounted for: handed on, or counted on one that was.
        quint64 counted = 0;
        for (const auto &e : drained)
            counted += quint64(e.message.supersededBefore);
        // superseded() covers drops at the bound and skips in the drain alike. With capacity 3
        // that is 2 + 2 = 4, and one message drained plus four counted gives the five pushed.
        QCOMPARE(queue.superseded(), counted);
        QCOMPARE(qsizetype(drained.size()) + qsizetype(counted), pushed.size());
    }

    void withoutKeysNothingIsDroppedAndForcePushExceeds()
    {
        AmqpDeliveryQueue queue(2);
        QVERIFY(queue.push(entry("a:1")) != AmqpDeliveryQueue::Push::Full);
        QVERIFY(queue.push(entry("a:2")) != AmqpDeliveryQueue::Push::Full);
        // All three share group "a", yet without a key function the queue cannot tell that and
        // refuses. The refused a:3 leaves no trace, so it appears once after forcePush, as the
        // third entry in a queue of capacity 2.
        QCOMPARE(queue.push(entry("a:3")), AmqpDeliveryQueue::Push::Full);
        // A delivery already taken off a closing connection still goes through.
        QCOMPARE(queue.forcePush(entry("a:3")), AmqpDeliveryQueue::Push::Accepted);
        QCOMPARE(bodies(queue.takeAll()), (QByteArrayList { "a:1+0", "a:2+0", "a:3+0" }));
        QCOMPARE(queue.superseded(), quint64(0));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// class.
GS_TEST_MAIN(TestAmqpDeliveryQueue)
#include "tst_AmqpDeliveryQueue.moc"
