#pragma once

#include "MaskTextInputFormatter.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <algorithm>
#include <memory>

// The settings PIN dialog: a hidden field that takes as many digits as the PIN in force has
// (four: "####" for the usual PIN) through the mask, one cell with an underline per digit,
// the error label and the button. A PIN that is not all digits takes any non-blank
// character, so no PIN the terminal sends can lock staff out. The right PIN
// closes it with "true". Wrong PINs are counted by PinAttemptThrottle: while it refuses
// tries, the error label shows the wait.
class DialogSettingsPinModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString code READ code NOTIFY codeChanged FINAL)
    // Per cell: "digit" (text) and "lineColor".
    Q_PROPERTY(QVariantList cells READ cells NOTIFY codeChanged FINAL)
    // The error label: the wait while tries are refused, else the last error, else empty.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged FINAL)
    Q_PROPERTY(bool locked READ locked NOTIFY errorTextChanged FINAL)
    Q_PROPERTY(QColor digitColor READ digitColor NOTIFY textsChanged FINAL)
    Q_PROPERTY(QColor errorColor READ errorColor NOTIFY textsChanged FINAL)
    // Layout in design units (scaled by the view).
    Q_PROPERTY(int cellCount READ cellCount CONSTANT FINAL)
    // Whether the PIN in force is all digits (the keyboard hint).
    Q_PROPERTY(bool digitsOnly READ digitsOnly CONSTANT FINAL)
    Q_PROPERTY(double cellWidth READ cellWidth CONSTANT FINAL)
    Q_PROPERTY(double cellGap READ cellGap CONSTANT FINAL)
    Q_PROPERTY(double columnWidth READ columnWidth CONSTANT FINAL)
    Q_PROPERTY(double margin READ margin CONSTANT FINAL)
    Q_PROPERTY(double minWidth READ minWidth CONSTANT FINAL)
    Q_PROPERTY(double buttonHeight READ buttonHeight CONSTANT FINAL)
    Q_PROPERTY(double inputTop READ inputTop CONSTANT FINAL)
    Q_PROPERTY(int titleMaxLines READ titleMaxLines CONSTANT FINAL)

public:
    static inline const QString kMask = QStringLiteral("####");
    // Beyond this the cells would not fit the dialog; longer PINs are very unlikely.
    static constexpr int kMaxCells = 12;

    // The mask for the PIN in force: one "#" per character (four without a PIN).
    static QString maskFor(const QString &pin);

    explicit DialogSettingsPinModel(QObject *parent = nullptr);
    ~DialogSettingsPinModel() override;

    QString title() const;
    QString buttonText() const;
    QString code() const { return m_value.text; }
    QVariantList cells() const;
    QString errorText() const;
    bool locked() const;
    QColor digitColor() const;
    QColor errorColor() const;
    int cellCount() const { return int(m_mask.size()); }
    bool digitsOnly() const { return m_digitsOnly; }
    double cellWidth() const { return 30; }
    double cellGap() const { return 10; }
    double columnWidth() const { return cellCount() * cellWidth() + (cellCount() - 1) * cellGap(); }
    double margin() const { return 30; }
    double minWidth() const { return std::max(350.0, columnWidth() + 2 * margin()); }
    double buttonHeight() const { return 60; }
    double inputTop() const { return 120; }
    int titleMaxLines() const { return 8; }

    // The underline colour of cell `index` when `typed` digits are in.
    static QColor lineColorFor(int index, int typed);
    // "m:ss" of a wait.
    static QString waitText(qint64 seconds);

    // The field's text changed by an edit to `text` with the cursor at `cursor`; returns
    // {"text", "cursor"}: what the field shows now.
    Q_INVOKABLE QVariantMap edit(const QString &text, int cursor);
    // The field's selection while its text is the shown one (the "before" of the next edit).
    Q_INVOKABLE void select(const QString &text, int start, int end);
    // The button (and Enter): true when the right PIN was entered (then `accepted`).
    Q_INVOKABLE bool submit();
    // Re-reads the wait (the view also refreshes once a second while locked).
    Q_INVOKABLE void refresh();
    // The application's state changed (Qt::ApplicationState); true when the field should
    // take the keyboard again: back to active from hidden or suspended. Active straight
    // from inactive changes nothing and is not remembered.
    Q_INVOKABLE bool applicationStateChanged(int state);

signals:
    void textsChanged();
    void codeChanged();
    void errorTextChanged();
    void accepted();

private:
    void setError(const QString &text);

    // Taken when the dialog opens: the PIN in force then.
    QString m_mask;
    bool m_digitsOnly = true;
    MaskTextInputFormatter m_formatter;
    MaskTextValue m_value;
    QString m_error;
    Qt::ApplicationState m_lastState = Qt::ApplicationActive;
    QTimer m_waitTimer;
};
