// The masked input of the PIN field: the mask "####" with "#" a digit. Each row is a run of
// edits as a text field reports them (old value, new value); the shown value and the
// unmasked text are checked after the last one.
#include "MaskTextInputFormatter.h"
#include "TestMain.h"

#include <QTest>

namespace {
// The field's content after one edit, with both ends of its selection. Equal ends mean a plain
// cursor.
struct Edit
{
    QString text;
    int base;
    int extent;
};
using Edits = QList<Edit>;

// Only "#" is a slot here, taking one digit. Other characters of the mask are fixed and are
// supplied by the formatter.
MaskTextInputFormatter pinFormatter(const QString &mask = QStringLiteral("####"))
{
    return MaskTextInputFormatter(
        mask, { { QLatin1Char('#'), QRegularExpression(QStringLiteral("\\d")) } });
}

// Typing `text` one character at a time at the end, as a field would report it.
Edits typing(const QString &text)
{
    Edits edits;
    QString shown;
    for (QChar c : text) {
        // For "12" this gives "1" with the cursor at 1, then "12" with the cursor at 2. The raw
        // text equals what a field would show only while the mask has no fixed characters in
        // between.
        shown += c;
        edits.append({ shown, int(shown.size()), int(shown.size()) });
    }
    return edits;
}
} // namespace

// Lets Qt Test store the edits in a column and fetch them again. The macro specializes a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Edits)

class TestMaskTextInputFormatter : public QObject
{
    Q_OBJECT

private slots:
    void edits_data()
    {
        QTest::addColumn<QString>("start"); // typed first, one by one
        QTest::addColumn<int>("startBase"); // the selection before the edits
        QTest::addColumn<int>("startExtent");
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("unmasked");

        QTest::newRow("typing 1 to 5 drops the fifth")
            << "" << 0 << 0 << typing("12345") << "1234" << 4 << "1234";
        QTest::newRow("a letter leaves the text unchanged")
            << "12" << 2 << 2 << Edits { { "12a", 3, 3 } } << "12" << 2 << "12";
        // The letter is skipped and the digits behind it move up. The cursor follows the accepted
        // characters, so it ends at 3 and not at the 4 the field reported.
        QTest::newRow("pasting 12a3 gives 123")
            << "" << 0 << 0 << Edits { { "12a3", 4, 4 } } << "123" << 3 << "123";
        QTest::newRow("deleting the last digit of 1234")
            << "1234" << 4 << 4 << Edits { { "123", 3, 3 } } << "123" << 3 << "123";
        // The selection from 1 to 2 covers the "2". Putting "9" in its place gives "1934" with the
        // cursor right behind the new digit.
        QTest::newRow("replacing a selected middle digit")
            << "1234" << 1 << 2 << Edits { { "1934", 2, 2 } } << "1934" << 2 << "1934";
        QTest::newRow("deleting a middle digit")
            << "1234" << 2 << 2 << Edits { { "134", 1, 1 } } << "134" << 1 << "134";
        // The new digit takes the first slot and pushes the "4" out at the end. The cursor stays
        // behind the inserted digit instead of jumping to the end.
        QTest::newRow("inserting into a full field keeps four")
            << "1234" << 0 << 0 << Edits { { "91234", 1, 1 } } << "9123" << 1 << "9123";
        QTest::newRow("clearing a selection of everything")
            << "1234" << 0 << 4 << Edits { { "", 0, 0 } } << "" << 0 << "";
    }
    // Each result is passed back as the old value of the next edit, as a field would do. The start
    // text is typed through the formatter too, so that its own record of typed digits agrees with
    // the shown value before the edits under test begin.
    void edits()
    {
        QFETCH(QString, start);
        QFETCH(int, startBase);
        QFETCH(int, startExtent);
        QFETCH(Edits, edits);
        QFETCH(QString, shown);
        QFETCH(int, cursor);
        QFETCH(QString, unmasked);

        MaskTextInputFormatter formatter = pinFormatter();
        MaskTextValue value = MaskTextValue::withCursor(QString(), 0);
        for (const Edit &edit : typing(start))
            value = formatter.formatEditUpdate(value,
                                               MaskTextValue { edit.text, edit.base, edit.extent });
        QCOMPARE(value.text, start);
        // Moving the cursor or selecting is no edit, so it is set on the value directly and
        // reaches the formatter only as part of the next old value.
        value.selectionBase = startBase;
        value.selectionExtent = startExtent;
        for (const Edit &edit : edits)
            value = formatter.formatEditUpdate(value,
                                               MaskTextValue { edit.text, edit.base, edit.extent });
        QCOMPARE(value.text, shown);
        QCOMPARE(value.selectionBase, cursor);
        QCOMPARE(value.selectionExtent, cursor);
        QCOMPARE(formatter.getUnmaskedText(), unmasked);
    }

    void fixedCharactersStandBetweenTypedOnes()
    {
        MaskTextInputFormatter formatter = pinFormatter(QStringLiteral("+# (###)"));
        // The length counts the slots, not the characters: "+# (###)" has eight characters but
        // four places to type in.
        QCOMPARE(formatter.maskLength(), 4);
        MaskTextValue value = MaskTextValue::withCursor(QString(), 0);
        value = formatter.formatEditUpdate(value, MaskTextValue::withCursor("7", 1));
        QCOMPARE(value.text, QStringLiteral("+7"));
        value = formatter.formatEditUpdate(value, MaskTextValue::withCursor("+79", 3));
        // The fixed characters up to the next slot appear, none after the last digit.
        QCOMPARE(value.text, QStringLiteral("+7 (9"));
        // The cursor counts the fixed characters as well: "+7 (9" is five long, although only two
        // digits were typed.
        QCOMPARE(value.selectionExtent, 5);
        QCOMPARE(formatter.getUnmaskedText(), QStringLiteral("79"));
        // A first paste that repeats the leading fixed character does not type it twice.
        formatter.clear();
        value = formatter.formatEditUpdate(MaskTextValue::withCursor(QString(), 0),
                                           MaskTextValue::withCursor("+7912", 5));
        QCOMPARE(value.text, QStringLiteral("+7 (912"));
        QCOMPARE(formatter.getUnmaskedText(), QStringLiteral("7912"));
    }

    // The second call gets the value already shown as the old one and the same typed text as the
    // new one, so there is no difference to apply.
    void theSameUpdateTwiceChangesNothing()
    {
        MaskTextInputFormatter formatter = pinFormatter();
        const MaskTextValue empty = MaskTextValue::withCursor(QString(), 0);
        const MaskTextValue typed = MaskTextValue::withCursor("1", 1);
        const MaskTextValue first = formatter.formatEditUpdate(empty, typed);
        QCOMPARE(first.text, QStringLiteral("1"));
        // Delivered again: the shown value stays, nothing is typed twice.
        QCOMPARE(formatter.formatEditUpdate(first, typed), first);
        QCOMPARE(formatter.getUnmaskedText(), QStringLiteral("1"));
    }

    // A new mask is filled again from the digits typed so far. Three digits meet two slots, so the
    // "3" is dropped from the unmasked text too and not just hidden. clear() then empties both the
    // masked and the unmasked text.
    void updateMaskKeepsWhatWasTyped()
    {
        MaskTextInputFormatter formatter = pinFormatter();
        formatter.formatEditUpdate(MaskTextValue::withCursor(QString(), 0),
                                   MaskTextValue::withCursor("123", 3));
        const MaskTextValue shorter = formatter.updateMask(
            QStringLiteral("##"), { { QLatin1Char('#'), QRegularExpression("\\d") } });
        QCOMPARE(shorter.text, QStringLiteral("12"));
        QCOMPARE(formatter.getUnmaskedText(), QStringLiteral("12"));
        formatter.clear();
        QCOMPARE(formatter.getUnmaskedText(), QString());
        QCOMPARE(formatter.getMaskedText(), QString());
    }
};

GS_TEST_MAIN(TestMaskTextInputFormatter)
#include "tst_MaskTextInputFormatter.moc"
