/*
 * Turns typing in the PIN dialog into cells, colours and a verdict. Each edit passes through the
 * mask formatter into m_value, from which the code and the cells are read. submit() compares that
 * value with the PIN in force and reports the outcome to the shared throttle, whose lock takes
 * precedence over m_error in the label. While a lock runs, a one-second timer calls refresh() so
 * the label counts down.
 */
#include "DialogSettingsPinModel.h"

#include "DesignLook.h"

#include "AppTranslates.h"
#include "Log.h"
#include "PinAttemptThrottle.h"
#include "Registry.h"
#include "ServiceDialogs.h"
#include "WidgetKitStyle.h"

#include <QGuiApplication>

namespace {
bool isAllDigits(const QString &pin)
{
    return std::all_of(pin.cbegin(), pin.cend(), [](QChar c) { return c.isDigit(); });
}

MaskTextInputFormatter::Filter pinFilterFor(bool digits)
{
    return { { QLatin1Char('#'),
               QRegularExpression(digits ? QStringLiteral("\\d") : QStringLiteral("\\S")) } };
}

PinAttemptThrottle &pinThrottle()
{
    // Called for its side effect: it registers the throttle that di() fetches on the next line.
    ServiceDialogs::instance();
    return di<PinAttemptThrottle>();
}

WidgetKitStyle *pinKitStyle()
{
    return Registry::instance().isRegistered<WidgetKitStyle>() ? &di<WidgetKitStyle>() : nullptr;
}
} // namespace

// The formatter is built from m_mask and m_digitsOnly, so both must stay declared before it in the
// class.
DialogSettingsPinModel::DialogSettingsPinModel(QObject *parent)
    : QObject(parent)
    , m_mask(maskFor(ServiceDialogs::settingsPin()))
    , m_digitsOnly(isAllDigits(ServiceDialogs::settingsPin()))
    , m_formatter(m_mask, pinFilterFor(m_digitsOnly))
    , m_value(MaskTextValue::withCursor(QString(), 0))
{
    m_lastState = QGuiApplication::applicationState();
    m_waitTimer.setInterval(1000);
    connect(&m_waitTimer, &QTimer::timeout, this, &DialogSettingsPinModel::refresh);
    // A dialog reopened during a lock has to start the countdown itself, as the lock outlives the
    // dialog.
    if (locked())
        m_waitTimer.start();
    // Texts follow the design's upper case.
    DesignLook::onChange(this, [this] { emit textsChanged(); });
}

DialogSettingsPinModel::~DialogSettingsPinModel() { }

QString DialogSettingsPinModel::maskFor(const QString &pin)
{
    if (pin.isEmpty())
        return kMask;
    return QString(std::min(int(pin.size()), kMaxCells), QLatin1Char('#'));
}

QString DialogSettingsPinModel::title() const
{
    return AppTranslates::toUpperCaseIfDefault(AppTranslates::settingsPinTitle);
}

QString DialogSettingsPinModel::buttonText() const
{
    return AppTranslates::toUpperCaseIfDefault(AppTranslates::settingsPinAction);
}

// With two of four characters typed, cells 0 and 1 get the text colour, cell 2 the button colour
// and cell 3 the divider colour. A full field has no cell in the button colour.
QColor DialogSettingsPinModel::lineColorFor(int index, int typed)
{
    const WidgetKitStyle *style = pinKitStyle();
    if (!style)
        return QColor();
    if (index < typed)
        return style->fieldTextColor();
    if (index == typed)
        return style->buttonColor();
    return style->dividerColor();
}

QVariantList DialogSettingsPinModel::cells() const
{
    QVariantList list;
    const int typed = int(m_value.text.size());
    for (int i = 0; i < cellCount(); ++i) {
        list.append(QVariantMap {
            { QStringLiteral("digit"), i < typed ? QString(m_value.text.at(i)) : QString() },
            { QStringLiteral("lineColor"), lineColorFor(i, typed) } });
    }
    return list;
}

QColor DialogSettingsPinModel::digitColor() const
{
    const WidgetKitStyle *style = pinKitStyle();
    return style ? style->fieldTextColor() : QColor();
}

QColor DialogSettingsPinModel::errorColor() const
{
    const WidgetKitStyle *style = pinKitStyle();
    return style ? style->fieldErrorTextColor() : QColor();
}

QString DialogSettingsPinModel::waitText(qint64 seconds)
{
    // Seconds are padded to two digits: 65 gives "1:05" and 900 gives "15:00".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool DialogSettingsPinModel::locked() const
{
    return pinThrottle().isLocked();
}

QString DialogSettingsPinModel::errorText() const
{
    const qint64 left = pinThrottle().secondsLeft();
    if (left > 0)
        return ServiceDialogs::fillPlaceholders(
            AppTranslates::toString(AppTranslates::settingsPinWait), { waitText(left) });
    return m_error;
}

void DialogSettingsPinModel::setError(const QString &text)
{
    m_error = text;
    emit errorTextChanged();
}

QVariantMap DialogSettingsPinModel::edit(const QString &text, int cursor)
{
    const QString before = m_value.text;
    m_value = m_formatter.formatEditUpdate(m_value, MaskTextValue::withCursor(text, cursor));
    // An edit that leaves the text as it was sends no signal and keeps the error on show; the
    // returned map still tells the field what to display.
    if (m_value.text != before) {
        emit codeChanged();
        if (!m_error.isEmpty())
            setError(QString());
    }
    return { { QStringLiteral("text"), m_value.text },
             { QStringLiteral("cursor"), m_value.selectionExtent } };
}

void DialogSettingsPinModel::select(const QString &text, int start, int end)
{
    // A selection reported for another text would not fit m_value, so it is dropped.
    if (text != m_value.text)
        return;
    m_value.selectionBase = start;
    m_value.selectionExtent = end;
}

bool DialogSettingsPinModel::submit()
{
    // The field keeps the keyboard: a physical keyboard types the next try at once.
    PinAttemptThrottle &throttle = pinThrottle();
    if (throttle.isLocked()) {
        // Refused without looking at the PIN: the wait is what the label shows.
        emit errorTextChanged();
        return false;
    }
    const QString pin = ServiceDialogs::settingsPin();
    if (m_value.text.size() == cellCount() && m_value.text == pin) {
        // Clears the count and the lock for the whole process, so the next dialog starts with a
        // fresh streak.
        throttle.registerSuccess();
        m_waitTimer.stop();
        emit accepted();
        return true;
    }
    const qint64 lock = throttle.registerFailure();
    // Never the digits: only that a wrong PIN was tried.
    logI(QStringLiteral("Неверный пинкод попыток подряд[") + QString::number(throttle.failures())
         + QStringLiteral("] блокировкаСек[") + QString::number(lock) + QLatin1Char(']'));
    if (lock > 0)
        m_waitTimer.start();
    setError(AppTranslates::toString(AppTranslates::settingsPinErrorCode));
    return false;
}

bool DialogSettingsPinModel::applicationStateChanged(int state)
{
    const auto now = Qt::ApplicationState(state);
    if (now != Qt::ApplicationActive) {
        m_lastState = now;
        return false;
    }
    if (m_lastState == Qt::ApplicationInactive)
        return false;
    // Hidden then active returns true once; active is then stored, so a repeated active returns
    // false.
    const bool wasAway = m_lastState != Qt::ApplicationActive;
    m_lastState = now;
    return wasAway;
}

void DialogSettingsPinModel::refresh()
{
    // The signal still goes out after the timer stops, so the label moves from the wait to
    // m_error.
    if (!locked())
        m_waitTimer.stop();
    emit errorTextChanged();
}
