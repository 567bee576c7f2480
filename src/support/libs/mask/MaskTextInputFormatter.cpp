/*
 * Rebuilds the whole masked text after an edit instead of patching it. The typed characters, one
 * per entry in m_matcher, are the lasting state: the edit is worked out from the old and new
 * values, applied to that list, and the list is laid over the mask. Positions in the old text are
 * read as mask positions, so oldValue has to be text laid out by this mask.
 */
#include "MaskTextInputFormatter.h"

#include <algorithm>

MaskTextInputFormatter::MaskTextInputFormatter(const QString &mask, Filter filter)
{
    updateMask(mask, std::move(filter));
}

MaskTextValue MaskTextInputFormatter::updateMask(const QString &mask, Filter filter)
{
    m_mask = mask;
    m_filter = std::move(filter);
    // isSlot reads m_filter, so the filter must be set first. With '#' as the only key, "##-##"
    // gives 4.
    m_maskLength
        = int(std::count_if(m_mask.cbegin(), m_mask.cend(), [this](QChar c) { return isSlot(c); }));
    // Taken before clear empties m_matcher; the text then goes in as one insertion into an empty
    // field.
    const QString unmasked = getUnmaskedText();
    clear();
    return formatEditUpdate(MaskTextValue::withCursor(QString(), 0),
                            MaskTextValue::withCursor(unmasked, int(unmasked.size())));
}

void MaskTextInputFormatter::clear()
{
    m_masked.clear();
    m_matcher.clear();
    m_lastResult.reset();
    m_lastNew.reset();
}

MaskTextValue MaskTextInputFormatter::formatEditUpdate(const MaskTextValue &oldValue,
                                                       const MaskTextValue &newValue)
{
    // The same update delivered twice (the field re-applies its value) changes nothing.
    if (m_lastResult && oldValue == *m_lastResult && m_lastNew && newValue == *m_lastNew)
        return oldValue;
    // Text emptied from outside would otherwise leave its typed characters in m_matcher.
    if (oldValue.text.isEmpty())
        m_matcher.clear();
    m_lastNew = newValue;
    MaskTextValue result = format(oldValue, newValue);
    m_lastResult = result;
    return result;
}

MaskTextValue MaskTextInputFormatter::format(const MaskTextValue &oldValue,
                                             const MaskTextValue &newValue)
{
    if (m_mask.isEmpty()) {
        m_masked = newValue.text;
        m_matcher.clear();
        for (QChar c : newValue.text)
            m_matcher.append(QString(c));
        return newValue;
    }

    // 1. What the edit replaced, in the old text.
    const int oldLength = int(oldValue.text.size());
    const bool newValid = newValue.isSelectionValid();
    const bool oldValid = oldValue.isSelectionValid();
    const int selectedLength = newValid
        ? (oldValid ? oldValue.selectionEnd() - oldValue.selectionStart() : 0)
        : oldLength;
    // Positive for the number of inserted characters, negative for characters deleted beyond the
    // selection. With "2-" selected in "12-34", typing 9 gives "1934": 4 + 2 - 5 = 1 inserted at
    // position 1. Backspace at the end of "12-3" gives 3 + 0 - 4 = -1, so the start moves from 4
    // to 3.
    const int lengthDifference = int(newValue.text.size()) + selectedLength - oldLength;
    const int removedCount = lengthDifference < 0 ? -lengthDifference : 0;
    const int selectionBefore = newValid && oldValid ? oldValue.selectionStart() : 0;
    const int replacementStart = std::max(selectionBefore - removedCount, 0);
    const int replacementEnd = std::max(
        lengthDifference > 0 ? replacementStart + lengthDifference : replacementStart, 0);
    const int scanLength
        = std::min(selectedLength + removedCount + replacementStart, int(m_mask.size()));

    // 2. Which typed characters lie before the edit and which it replaced.
    const int matcherBefore = int(m_matcher.size());
    // Limits the count to characters really typed, which keeps the erase below inside m_matcher.
    int remaining = matcherBefore;
    int before = 0;
    int replaced = 0;
    for (int i = 0; i < scanLength; ++i) {
        if (!isSlot(m_mask.at(i)) || remaining <= 0)
            continue;
        --remaining;
        if (i < replacementStart)
            ++before;
        else
            ++replaced;
    }

    // 3. Replace them by the inserted text.
    const QString inserted = newValue.text.mid(replacementStart, replacementEnd - replacementStart);
    int cursor = before;
    m_matcher.erase(m_matcher.begin() + before, m_matcher.begin() + before + replaced);
    for (int i = 0; i < inserted.size(); ++i)
        m_matcher.insert(before + i, QString(inserted.at(i)));
    cursor += int(inserted.size());

    // 4. A first paste that repeats the mask's leading fixed characters drops them.
    if (matcherBefore == 0 && m_matcher.size() > 1) {
        // With the mask "+7 (###)", a pasted "+7123" loses "+" and "7" and keeps 123. A fixed
        // character that does not match is passed over, so "7123" also ends as 123.
        for (QChar c : std::as_const(m_mask)) {
            if (isSlot(c) || m_matcher.isEmpty())
                break;
            if (m_matcher.first() == QString(c))
                m_matcher.removeFirst();
        }
    }

    // 5. The masked text, and the cursor in it.
    m_masked.clear();
    int textPos = 0;
    int cursorPos = -1;
    int fixedAfter = 0;
    for (int maskPos = 0; maskPos < m_mask.size(); ++maskPos) {
        const QChar maskChar = m_mask.at(maskPos);
        const bool slot = isSlot(maskChar);
        bool inRange = textPos < m_matcher.size();
        std::optional<QString> typed;
        if (slot) {
            while (!typed && inRange) {
                const QString candidate = m_matcher.at(textPos);
                if (m_filter.value(maskChar).match(candidate).hasMatch()) {
                    typed = candidate;
                } else {
                    // An unfit character is dropped for good and the next one is tried for the
                    // same slot.
                    m_matcher.removeAt(textPos);
                    inRange = textPos < m_matcher.size();
                    if (textPos <= cursor)
                        --cursor;
                }
            }
        }
        if (slot && typed) {
            m_masked += *typed;
            // Puts the cursor before the fixed characters leading up to this slot: deleting 3 from
            // "12-34" gives "12-4" with the cursor at 3 - 1 = 2.
            if (textPos == cursor && cursorPos == -1)
                cursorPos = maskPos - fixedAfter;
            fixedAfter = 0;
            ++textPos;
            continue;
        }
        if (!inRange) {
            if (cursorPos == -1 && textPos == cursor)
                cursorPos = maskPos;
            break;
        }
        m_masked += maskChar;
        ++fixedAfter;
    }
    // Fixed characters are added while typed ones remain, even if those prove unfit. In "##-##",
    // typing "a" after "12" adds "-", then drops "a", so the "-" is removed again. An unset
    // cursorPos stays negative and falls to the end of the text.
    if (fixedAfter > 0) {
        m_masked.chop(fixedAfter);
        cursorPos -= fixedAfter;
    }

    // 6. Never more typed characters than slots.
    while (m_matcher.size() > m_maskLength)
        m_matcher.removeLast();

    // 7. A collapsed selection at the cursor.
    const int at = cursorPos < 0 ? int(m_masked.size()) : cursorPos;
    return MaskTextValue::withCursor(m_masked, at);
}
