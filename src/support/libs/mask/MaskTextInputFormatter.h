#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

// A text field's value: the text and its selection (base and extent; -1 for none). A
// collapsed selection is the cursor.
struct MaskTextValue
{
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;

    static MaskTextValue withCursor(const QString &text, int cursor)
    {
        return { text, cursor, cursor };
    }
    int selectionStart() const { return qMin(selectionBase, selectionExtent); }
    int selectionEnd() const { return qMax(selectionBase, selectionExtent); }
    bool isSelectionValid() const { return selectionBase >= 0 && selectionExtent >= 0; }
    bool operator==(const MaskTextValue &) const = default;
};

// Lets a text field take only characters that fit a mask: every mask character that is a
// key of the filter is a slot for one typed character matching its pattern; any other mask
// character is fixed and shown between typed characters. Keeps the typed characters
// without the fixed ones (the unmasked text).
class MaskTextInputFormatter
{
public:
    using Filter = QHash<QChar, QRegularExpression>;

    MaskTextInputFormatter(const QString &mask, Filter filter);

    // A new mask and filter; the unmasked text typed so far is formatted again.
    MaskTextValue updateMask(const QString &mask, Filter filter);
    void clear();
    QString getUnmaskedText() const { return m_matcher.join(QString()); }
    QString getMaskedText() const { return m_masked; }
    const QString &mask() const { return m_mask; }
    int maskLength() const { return m_maskLength; }

    // The value to show after the field went from `oldValue` to `newValue`.
    MaskTextValue formatEditUpdate(const MaskTextValue &oldValue, const MaskTextValue &newValue);

private:
    MaskTextValue format(const MaskTextValue &oldValue, const MaskTextValue &newValue);
    bool isSlot(QChar c) const { return m_filter.contains(c); }

    QString m_mask;
    Filter m_filter;
    int m_maskLength = 0;
    QStringList m_matcher;
    QString m_masked;
    std::optional<MaskTextValue> m_lastResult;
    std::optional<MaskTextValue> m_lastNew;
};
