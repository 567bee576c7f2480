/*
 * Checks the kit's QML items and the C++ services behind them together. Each test loads a snippet
 * of QML into a window, acts on it with clicks or through a service fetched by di<>(), then reads
 * the items back by object name and property. The services are shared state: the window and the
 * test see the same navigator, style, flushbar and counters, which is why init() and cleanup()
 * surround each test. A dialog can be opened only after a window with the dialog layer has loaded.
 * Effects that may need the event loop are polled with QTRY_*, while a plain QCOMPARE or QVERIFY
 * after a call demands that the effect is already there.
 */
#include "AlertPresenter.h"
#include "DialogNavigator.h"
#include "GsQmlPlugins.h"
#include "KitHaptics.h"
#include "KitTestEnv.h"
#include "SubscriptionAlertPresenter.h"
#include "TestMain.h"
#include "ToolsFlushbar.h"
#include "ToolsProgressIndicator.h"
#include "WidgetAfterFrame.h"
#include "WidgetAlertModel.h"
#include "WidgetDoubleTapDetector.h"
#include "WidgetKitStyle.h"
#include "WidgetSvgImage.h"
#include "WidgetTapGuard.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQmlProperty>
#include <QSet>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

using KitTestEnv::Window;

namespace {
// Ends in a newline so a snippet's root item can follow directly. It has to stay above
// kLayerWindow, which is built from it: globals in one source file are initialised in the order
// they are defined.
const QByteArray kImports = "import QtQuick\nimport GuestScreen.Widgets\n";

// A window with the dialog layer, as the root has it.
const QByteArray kLayerWindow = kImports + R"(
Item {
    WidgetDialogLayer {}
}
)";

// Reads through the meta-object, so it works for items known only from QML. A missing property
// gives an invalid QColor, which makes a comparison fail instead of crashing; a null item does
// crash, so check the lookup first.
QColor colorOf(QObject *item, const char *property = "color")
{
    return item->property(property).value<QColor>();
}

// Searches only under the topmost dialog, so an item of the same name in a dialog below is not
// picked up. Call it after the dialog has opened, and again after reopening, because the items
// belong to that one dialog. Null means no layer, no open dialog or no child of that name.
QQuickItem *dialogChild(Window &window, const char *name)
{
    QQuickItem *layer = window.find(QStringLiteral("dialogLayer"));
    if (!layer)
        return nullptr;
    const QVariant top = layer->property("topDialog");
    // With no dialog open the property holds no item and the conversion yields null, which the
    // return below passes on.
    auto *dialog = top.value<QQuickItem *>();
    return dialog ? dialog->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}
} // namespace

// The kit in a real (offscreen) window: the buttons' busy and disabled rules, the dialog
// frame and the alert, the presenters the request framework and the session use, the
// progress overlay and the toast, and bad pictures.
class TestWidgetKit : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs init() and cleanup() around each test function and around each data row, so a
    // design or assets folder set by one row is followed by a fresh setUp() before the next.
    void init()
    {
        KitTestEnv::setUp();
        // With no delay, an entry that is hidden goes as soon as the event loop gets to it, so the
        // overlay test need not wait out a real delay.
        di<ToolsProgressIndicator>().setHideDelay(std::chrono::milliseconds(0));
    }
    void cleanup() { KitTestEnv::tearDown(); }

    // ---- the double-tap detector ----

    void doubleTapNeedsTwoPressesCloseInTimeAndPlace_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<qreal>("distance");
        QTest::addColumn<bool>("touch");
        QTest::addColumn<bool>("doubled");
        // The limits come from the platform's style hints, so the rows are built around them and
        // not around fixed numbers. With an interval of 400 ms, the second press comes 400 ms
        // after the first in one row (a pair) and 401 ms after in the next (no pair): the limit
        // itself still counts.
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const qreal mouseSlop = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        // Touch has a limit of its own, so the touch rows would go wrong if the detector ignored
        // the flag and measured with the mouse distance.
        const qreal touchSlop = QGuiApplication::styleHints()->touchDoubleTapDistance();
        QTest::newRow("quick, same place") << 50 << 0.0 << false << true;
        QTest::newRow("at the interval") << interval << 0.0 << false << true;
        QTest::newRow("too slow") << interval + 1 << 0.0 << false << false;
        QTest::newRow("mouse, too far") << 50 << mouseSlop + 1 << false << false;
        QTest::newRow("touch, within its slop") << 50 << touchSlop << true << true;
        QTest::newRow("touch, too far") << 50 << touchSlop + 1 << true << false;
    }
    void doubleTapNeedsTwoPressesCloseInTimeAndPlace()
    {
        QFETCH(int, gapMs);
        QFETCH(qreal, distance);
        QFETCH(bool, touch);
        QFETCH(bool, doubled);
        WidgetDoubleTapDetector detector;
        QSignalSpy spy(&detector, &WidgetDoubleTapDetector::doubleTapped);
        // A lone press never completes a pair. The second press differs only in x, so its distance
        // is exactly the row's value however the detector combines x and y.
        QVERIFY(!detector.press(QPointF(100, 100), 1000, touch));
        // The return value and the signal have to agree: a caller may use either one.
        QCOMPARE(detector.press(QPointF(100 + distance, 100), 1000 + gapMs, touch), doubled);
        QCOMPARE(spy.count(), doubled ? 1 : 0);
    }

    // A completed pair must be forgotten. The press at 200 comes only 50 ms after the one at 150,
    // yet it returns false because 150 was used up by the pair with 100; 250 then pairs with 200.
    // That makes two signals for four presses, where counting neighbours would give three.
    void doubleTapCountsPairsNotRuns()
    {
        WidgetDoubleTapDetector detector;
        QSignalSpy spy(&detector, &WidgetDoubleTapDetector::doubleTapped);
        // Three quick presses are one double tap and the start of the next.
        QVERIFY(!detector.press(QPointF(10, 10), 100, false));
        QVERIFY(detector.press(QPointF(10, 10), 150, false));
        QVERIFY(!detector.press(QPointF(10, 10), 200, false));
        QVERIFY(detector.press(QPointF(10, 10), 250, false));
        QCOMPARE(spy.count(), 2);
        // A clock that went back never completes a pair.
        QVERIFY(!detector.press(QPointF(10, 10), 1000, false));
        // The gap here is 900 - 1000 = -100 ms. A bare "gap <= interval" test would accept it, so
        // the detector has to refuse negative gaps explicitly.
        QVERIFY(!detector.press(QPointF(10, 10), 900, false));
    }

    // The detector fills the page at z 10, above the button, so it has to watch presses without
    // accepting them. If it took them, the MouseArea below would never report a click.
    void doubleTapDetectorLeavesPressesToTheItemsBelow()
    {
        Window window;
        QQuickItem *root = window.load(kImports + R"(
Item {
    property int clicks: 0
    property int doubleTaps: 0
    MouseArea {
        objectName: "button"
        x: 100; y: 100; width: 80; height: 40
        onClicked: clicks += 1
    }
    WidgetDoubleTapDetector {
        objectName: "detector"
        anchors.fill: parent
        z: 10
        onDoubleTapped: doubleTaps += 1
    }
}
)");
        QVERIFY(root);
        QQuickItem *button = window.find(QStringLiteral("button"));
        QVERIFY(button);
        // A single click reaches the button under the detector.
        window.click(button);
        QTRY_COMPARE(root->property("clicks").toInt(), 1);
        QCOMPARE(root->property("doubleTaps").toInt(), 0);
        // A double click on an empty place is a double tap.
        QTest::mouseDClick(window.view(), Qt::LeftButton, {}, QPoint(500, 500));
        QTRY_COMPARE(root->property("doubleTaps").toInt(), 1);
        // The point (500, 500) is well clear of the button, which ends at (180, 140), so the
        // button's count stays at the one earlier click. That distance also keeps the earlier
        // click from pairing with the new presses.
        QCOMPARE(root->property("clicks").toInt(), 1);
    }

    // ---- buttons ----

    void buttonIgnoresTapsWhileItsActionRuns()
    {
        // The action returns a promise whose resolve and reject are kept in `settle`, so the test
        // decides when the action ends. Until then the button must stay busy.
        Window window;
        QQuickItem *root = window.load(kImports + R"(
Item {
    property var settle: null
    property int calls: 0
    property int failures: 0
    WidgetAppButton {
        objectName: "button"
        width: 200; height: 50
        text: "go"
        action: function () {
            calls += 1
            return new Promise(function (resolve, reject) { settle = { resolve: resolve, reject: reject } })
        }
        onFailed: failures += 1
    }
    function finish(ok) { if (ok) settle.resolve(1); else settle.reject("broken") }
}
)");
        QVERIFY(root);
        QQuickItem *button = window.find(QStringLiteral("button"));
        QVERIFY(button);
        // The signal is looked up by its text signature, because the item is held as a plain
        // QQuickItem with no C++ member to point at.
        QSignalSpy tapped(button, SIGNAL(tapped()));
        window.click(button);
        QTRY_COMPARE(root->property("calls").toInt(), 1);
        QVERIFY(button->property("busy").toBool());
        // Taps while the first action runs do nothing: each is through (tapped) and ignored.
        window.click(button);
        // Waiting for the tap to be counted proves it was delivered. Without that, an unchanged
        // `calls` could just mean the click had not been handled yet. The count includes the first
        // click, hence 2 here and 3 after the next one.
        QTRY_COMPARE(tapped.count(), 2);
        window.click(button);
        QTRY_COMPARE(tapped.count(), 3);
        QCOMPARE(root->property("calls").toInt(), 1);
        QMetaObject::invokeMethod(root, "finish", Q_ARG(QVariant, true));
        QTRY_VERIFY(!button->property("busy").toBool());
        window.click(button);
        // This second call stores a new promise in `settle`, so the finish(false) below rejects
        // this one and not the promise already resolved.
        QTRY_COMPARE(root->property("calls").toInt(), 2);
        // A failed action frees the button too and the failure goes on.
        QMetaObject::invokeMethod(root, "finish", Q_ARG(QVariant, false));
        QTRY_VERIFY(!button->property("busy").toBool());
        // Compared without waiting: by the time the button is seen as free again, the failure must
        // already have been passed on.
        QCOMPARE(root->property("failures").toInt(), 1);
        window.click(button);
        QTRY_COMPARE(root->property("calls").toInt(), 3);
    }

    // Proves the order by taking a snapshot: the tapped handler stores the impact count as it
    // stands at that moment. The starting value -1 tells "never tapped" apart from any real count.
    void tapRunsFeedbackAnimationImpactThenAction()
    {
        Window window;
        QQuickItem *root = window.load(kImports + R"(
Item {
    property int impactsAtTap: -1
    HapticWidget {
        objectName: "haptic"
        width: 100; height: 100
        onTapped: impactsAtTap = KitHaptics.impactCount
        Item { objectName: "child"; anchors.fill: parent }
    }
}
)");
        QVERIFY(root);
        KitHaptics &haptics = di<KitHaptics>();
        // The counters belong to a shared service, so the checks compare against readings taken
        // before the tap and do not assume zero.
        const int feedback = haptics.feedbackCount();
        const int impacts = haptics.impactCount();
        QQuickItem *haptic = window.find(QStringLiteral("haptic"));
        QVERIFY(haptic);
        // The area is transparent: the tap still counts.
        window.click(haptic, QPointF(5, 5));
        QCOMPARE(haptics.feedbackCount(), feedback + 1);
        QCOMPARE(haptics.impactCount(), impacts); // the impact waits for the press animation
        // If tapped came before the impact, the snapshot would hold `impacts` and the check would
        // never reach `impacts + 1`.
        QTRY_COMPARE(root->property("impactsAtTap").toInt(), impacts + 1);
    }

    // Only the modern preset lays a shade over a disabled button; the other two show the state by
    // colours alone.
    void disabledButtonIgnoresTapsAndLooksDisabled_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("shaded");
        QTest::newRow("basic") << "basic" << false;
        QTest::newRow("classic") << "classic" << false;
        QTest::newRow("modern") << "modern" << true;
    }

    // The expected colours are read from the style service, so the same checks hold for each
    // preset. The second half enables the same button without reloading the page, which shows that
    // its look follows the property.
    void disabledButtonIgnoresTapsAndLooksDisabled()
    {
        QFETCH(QString, preset);
        QFETCH(bool, shaded);
        KitTestEnv::setPreset(preset);
        Window window;
        QQuickItem *root = window.load(kImports + R"(
Item {
    property int calls: 0
    property int sentinelCalls: 0
    WidgetAppButton {
        objectName: "button"
        width: 200; height: 50
        text: "go"
        isEnabled: false
        action: function () { calls += 1 }
    }
    WidgetAppButton {
        objectName: "sentinel"
        y: 100; width: 200; height: 50
        text: "then"
        action: function () { sentinelCalls += 1 }
    }
}
)");
        QVERIFY(root);
        QQuickItem *button = window.find(QStringLiteral("button"));
        QVERIFY(button);
        const int feedback = di<KitHaptics>().feedbackCount();
        window.click(button);
        // A disabled button stays silent as well: the tap gives no feedback, besides not running
        // the action.
        QCOMPARE(di<KitHaptics>().feedbackCount(), feedback);
        // An enabled button tapped after it runs its action; the disabled one's would have
        // come first.
        window.click(window.find(QStringLiteral("sentinel")));
        QTRY_COMPARE(root->property("sentinelCalls").toInt(), 1);
        QCOMPARE(root->property("calls").toInt(), 0);
        WidgetKitStyle &style = di<WidgetKitStyle>();
        QQuickItem *shape = button->findChild<QQuickItem *>(QStringLiteral("buttonShape"));
        QQuickItem *label = button->findChild<QQuickItem *>(QStringLiteral("buttonLabel"));
        QQuickItem *shade = button->findChild<QQuickItem *>(QStringLiteral("buttonShade"));
        // Polled, so a colour that needs a few frames to arrive still passes; the label and the
        // shade are then compared at once.
        QTRY_COMPARE(colorOf(shape), style.buttonDisabledColor());
        QCOMPARE(colorOf(label), style.buttonDisabledTextColor());
        QCOMPARE(shade->isVisible(), shaded);
        QCOMPARE(label->property("text").toString(), QStringLiteral("GO")); // upper case by default

        // Enabling it takes the enabled colours and taps.
        button->setProperty("isEnabled", true);
        QTRY_COMPARE(colorOf(shape), style.buttonColor());
        QVERIFY(!shade->isVisible());
        window.click(button);
        // The count is exactly 1, so the tap made while the button was disabled was dropped and
        // not kept for later.
        QTRY_COMPARE(root->property("calls").toInt(), 1);
    }

    // ---- dialog frame and alert ----

    void cancelableDialogHasCloseIconAndBarrier()
    {
        Window window;
        QVERIFY(window.load(kLayerWindow));
        DialogNavigator &dialogs = di<DialogNavigator>();
        // The loaded layer is what gives the navigator its context; presentersNeedTheLayer checks
        // the opposite case with no window.
        QVERIFY(dialogs.hasContext());
        // Each close appends one entry, so the size tells how often a dialog closed and the last
        // entry tells with what result.
        QList<QVariant> results;
        const auto open = [&] {
            return dialogs.showAlert({ { QStringLiteral("title"), QStringLiteral("Сбой") } }, true,
                                     [&](const QVariant &r) { results << r; });
        };

        open();
        QCOMPARE(dialogs.currentName(), QStringLiteral("alert"));
        QQuickItem *icon = dialogChild(window, "dialogCloseIcon");
        QQuickItem *frame = dialogChild(window, "dialogFrame");
        QVERIFY(icon && frame);
        QVERIFY(icon->isVisible());
        QCOMPARE(icon->width(), 32.0);
        // 20 from the frame's top and right edges.
        const QPointF corner = icon->mapToItem(frame, QPointF(icon->width(), 0));
        // The point is the icon's top right corner in the frame's coordinates, so y is the gap
        // above it and the frame's width minus x is the gap beside it. In a frame 400 wide, the
        // icon's right edge has to lie at 380.
        QCOMPARE(corner.y(), 20.0);
        QCOMPARE(frame->width() - corner.x(), 20.0);
        window.click(icon);
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results.last(), QVariant(true));
        QCOMPARE(dialogs.depth(), 0);

        // Tapping outside closes it with true as well.
        open();
        window.click(window.root(), QPointF(5, 5));
        QTRY_COMPARE(results.size(), 2);
        QCOMPARE(results.last(), QVariant(true));

        // The back action closes it with no result.
        open();
        QVERIFY(dialogs.back());
        // No wait here: the result callback must have run before back() returns. Its value is an
        // invalid QVariant, which lets the caller tell "went back" from the true given by the icon
        // and the barrier.
        QCOMPARE(results.size(), 3);
        QVERIFY(!results.last().isValid());
        QCOMPARE(dialogs.depth(), 0);
    }

    // A dialog that is not cancelable must refuse all the other ways out: the icon is hidden, a
    // tap on the barrier does nothing and back() returns false with the depth still 1. The value
    // given as buttonTapResult then comes back unchanged as the result.
    void nonCancelableAlertOnlyClosesByItsButton()
    {
        Window window;
        QVERIFY(window.load(kLayerWindow));
        DialogNavigator &dialogs = di<DialogNavigator>();
        QList<QVariant> results;
        dialogs.showAlert({ { QStringLiteral("title"), QStringLiteral("Сбой") },
                            { QStringLiteral("isError"), true },
                            { QStringLiteral("buttonTapResult"), QStringLiteral("again") } },
                          false, [&](const QVariant &r) { results << r; });
        QQuickItem *icon = dialogChild(window, "dialogCloseIcon");
        QVERIFY(icon);
        // The icon still exists in the frame and is only hidden, so a lookup that finds it does
        // not mean the user can see it.
        QVERIFY(!icon->isVisible());
        window.click(window.root(), QPointF(5, 5));
        QVERIFY(!dialogs.back());
        QCOMPARE(dialogs.depth(), 1);
        QVERIFY(results.isEmpty());

        // Its button closes it; had the barrier or the back action closed it, that result
        // would stand first.
        QQuickItem *button = dialogChild(window, "alertPrimaryButton");
        QVERIFY(button);
        window.click(button);
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results.first().toString(), QStringLiteral("again"));
        QCOMPARE(dialogs.depth(), 0);
    }

    void tallContentScrollsInsideHeightLimit()
    {
        Window window;
        QVERIFY(window.load(kLayerWindow));
        // Built with the window's own engine, so the content can be created inside that window's
        // scene. The URL passed to setData() only serves as a base address and in messages;
        // nothing is loaded from it.
        QQmlComponent tall(window.view()->engine());
        tall.setData(kImports + "Item { implicitWidth: 300; implicitHeight: 5000 }",
                     QUrl(QStringLiteral("qrc:/kit-test/Tall.qml")));
        di<DialogNavigator>().show(QVariant::fromValue<QObject *>(&tall), {},
                                   QStringLiteral("tall"), true);
        QQuickItem *frame = dialogChild(window, "dialogFrame");
        QQuickItem *scroll = dialogChild(window, "dialogScroll");
        QVERIFY(frame && scroll);
        // The content asks for 5000, so the frame must stop at its limit: the window's height of
        // 768 less the style's reserve. A reserve of 100, for example, would give 668.
        QCOMPARE(frame->height(), 768.0 - di<WidgetKitStyle>().dialogBottomReserve());
        // Scrolling has to be on, or the content beyond the limit could not be reached.
        QVERIFY(scroll->property("interactive").toBool());
        QCOMPARE(di<DialogNavigator>().currentName(), QStringLiteral("tall"));
    }

    // The log line is compared as a whole, so its wording, spaces and brackets are fixed by these
    // rows. An empty title is written as null and not as empty brackets.
    void alertWritesCreationLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("titled") << "Сбой"
                                << "WidgetAlert: Создано окно ошибки. title[Сбой] message[m] "
                                   "debugMessage[d]";
        QTest::newRow("empty title") << ""
                                     << "WidgetAlert: Создано окно ошибки. title[null] message[m] "
                                        "debugMessage[d]";
    }

    // The alert is opened without isError, yet its creation line is expected among the error-level
    // messages: the level does not depend on how the alert looks.
    void alertWritesCreationLine()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        Window window;
        QVERIFY(window.load(kLayerWindow));
        di<DialogNavigator>().showAlert(
            { { QStringLiteral("title"), title },
              { QStringLiteral("message"), QStringLiteral("m") },
              { QStringLiteral("debugMessage"), QStringLiteral("d") } });
        // The list's contains() matches complete entries and not parts of them. On failure, all
        // the error lines are printed to show what was written instead.
        QVERIFY2(KitTestEnv::errorLines().contains(expected),
                 qPrintable(KitTestEnv::errorLines().join(QLatin1Char('\n'))));
        QQuickItem *debug = dialogChild(window, "alertDebug");
        QVERIFY(debug && debug->isVisible());
        QCOMPARE(debug->property("text").toString(), QStringLiteral("DEBUG:\nd"));
    }

    // Changes the design under an open alert. The title and both error labels are looked up once
    // and used again after the change, so the alert has to keep these items and rearrange them;
    // rebuilding them would leave the pointers dangling.
    void alertLayoutFollowsVariantWhileOpen()
    {
        Window window;
        QVERIFY(window.load(kLayerWindow));
        KitTestEnv::setPreset(QStringLiteral("basic"));
        di<DialogNavigator>().showAlert(
            { { QStringLiteral("title"), QStringLiteral("Сбой") },
              { QStringLiteral("isError"), true },
              { QStringLiteral("secondaryButtonText"), QStringLiteral("Отмена") } });
        // Both error labels exist in either layout and visibility picks one, so both lookups must
        // succeed before anything is said about the layout.
        QQuickItem *title = dialogChild(window, "alertTitle");
        QQuickItem *top = dialogChild(window, "alertErrorLabelTop");
        QQuickItem *bottom = dialogChild(window, "alertErrorLabelBottom");
        QVERIFY(title && top && bottom);
        // Basic: title first, the error label under it, left-aligned; outlined secondary.
        QVERIFY(!top->isVisible());
        QVERIFY(bottom->isVisible());
        // The y positions are polled because a layout may place its items only on a later pass;
        // visibility is checked at once.
        QTRY_VERIFY(bottom->y() > title->y());
        QCOMPARE(bottom->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
        QCOMPARE(bottom->property("text").toString(), QStringLiteral("Ошибка"));
        QCOMPARE(title->property("text").toString(), QStringLiteral("СБОЙ"));
        QCOMPARE(colorOf(title), di<WidgetKitStyle>().alertTitleColor());
        QQuickItem *secondary = dialogChild(window, "alertSecondaryButton");
        QVERIFY(secondary);
        // property() returns an invalid value for a name the item does not have, so this asks
        // which kind of button is in place and not which colour it has.
        QVERIFY(secondary->property("borderColor").isValid());

        // The design changes while it is open: modern puts the label first, centred.
        KitTestEnv::setDesign(R"({"preset":"modern","color_theme":"dark"})");
        QVERIFY(top->isVisible());
        QVERIFY(!bottom->isVisible());
        QTRY_VERIFY(top->y() < title->y());
        QCOMPARE(top->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
        // The title's colour is asked of the style again, because the new design may have changed
        // it since the first check.
        QCOMPARE(colorOf(title), di<WidgetKitStyle>().alertTitleColor());
        QQuickItem *filled = dialogChild(window, "alertSecondaryButton");
        // Looked up again, unlike the labels: the two layouts use different kinds of button, so
        // the earlier pointer may no longer be the one shown.
        QVERIFY(filled);
        QVERIFY(!filled->property("borderColor").isValid()); // a primary-style button now
    }

    // ---- presenters ----

    void presentersNeedTheLayer()
    {
        // No window is loaded in this test, so no layer has registered and none of the three has a
        // context.
        DialogNavigator &dialogs = di<DialogNavigator>();
        QVERIFY(!dialogs.hasContext());
        QVERIFY(!di<ErrorPresenter>().hasContext());
        QVERIFY(!di<SubscriptionErrorPresenter>().hasContext());
        // Without a layer the call throws, so the caller learns that neither callback will ever
        // run. Ask hasContext() before calling it.
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            di<SubscriptionErrorPresenter>().showRepeatAlert(
                QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("d"), [] {}, [] {}));
    }

    // The presenter's second argument goes to the debug text, and the alert can be dismissed by
    // its icon, unlike the one of the subscription presenter. The lower error label is the visible
    // one because no design is set here and the default layout puts the title first.
    void errorPresenterShowsDismissibleErrorAlert()
    {
        Window window;
        QVERIFY(window.load(kLayerWindow));
        ErrorPresenter *presenter = ErrorPresenter::current();
        QVERIFY(presenter && presenter->hasContext());
        presenter->showErrorAlert(QStringLiteral("Не удалось"), QStringLiteral("HttpError 500"));
        QCOMPARE(di<DialogNavigator>().currentName(), QStringLiteral("alert"));
        QVERIFY(dialogChild(window, "dialogCloseIcon")->isVisible());
        QVERIFY(dialogChild(window, "alertErrorLabelBottom")->isVisible());
        QCOMPARE(dialogChild(window, "alertDebug")->property("text").toString(),
                 QStringLiteral("DEBUG:\nHttpError 500"));
    }

    // Covers three ways for the repeat alert to end. In each of them onClosed runs exactly once;
    // the button callback runs only when the button was tapped.
    void subscriptionPresenterReportsCloseThenRetries()
    {
        Window window;
        QVERIFY(window.load(kLayerWindow));
        SubscriptionErrorPresenter *presenter = SubscriptionErrorPresenter::current();
        QVERIFY(presenter && presenter->hasContext());
        QStringList events;
        presenter->showRepeatAlert(
            QStringLiteral("Что-то пошло не так"), QStringLiteral("Повторить"),
            QStringLiteral("timeout"), [&] { events << QStringLiteral("button"); },
            [&] { events << QStringLiteral("closed"); });
        QVERIFY(!dialogChild(window, "dialogCloseIcon")->isVisible());
        QVERIFY(!di<DialogNavigator>().back());
        QQuickItem *button = dialogChild(window, "alertPrimaryButton");
        QVERIFY(button->findChild<QQuickItem *>(QStringLiteral("buttonLabel"))
                    ->property("text")
                    .toString()
                == QStringLiteral("ПОВТОРИТЬ"));
        window.click(button);
        // The order matters as well as the content: "closed" comes before "button", so a retry
        // that opens a new alert starts after the old one has been reported closed.
        QTRY_COMPARE(events, QStringList({ QStringLiteral("closed"), QStringLiteral("button") }));

        // Closed by other means (a navigator pop): only onClosed.
        events.clear();
        presenter->showRepeatAlert(
            QStringLiteral("t"), QStringLiteral("b"), QString(),
            [&] { events << QStringLiteral("button"); },
            [&] { events << QStringLiteral("closed"); });
        QQuickItem *layer = window.find(QStringLiteral("dialogLayer"));
        // The presenter does not hand out the dialog's id, so it is read from the topmost dialog
        // in order to close it through the navigator.
        const int id
            = layer->property("topDialog").value<QQuickItem *>()->property("dialogId").toInt();
        QVERIFY(di<DialogNavigator>().close(id));
        // Compared at once: onClosed has to run inside close(). A missing "button" entry matters
        // here, since closing by other means must not start a retry.
        QCOMPARE(events, QStringList { QStringLiteral("closed") });

        // The link came back by itself: the session closes it, and only onClosed runs.
        events.clear();
        // The depth from before is the baseline: closeRepeatAlert() must take away exactly the one
        // dialog that showRepeatAlert() added.
        const int depth = di<DialogNavigator>().depth();
        presenter->showRepeatAlert(
            QStringLiteral("t"), QStringLiteral("b"), QString(),
            [&] { events << QStringLiteral("button"); },
            [&] { events << QStringLiteral("closed"); });
        QCOMPARE(di<DialogNavigator>().depth(), depth + 1);
        presenter->closeRepeatAlert();
        QTRY_COMPARE(di<DialogNavigator>().depth(), depth);
        QCOMPARE(events, QStringList { QStringLiteral("closed") });
        // Nothing open: closing again does nothing.
        presenter->closeRepeatAlert();
        // Still a single "closed": a second call finds no alert and must not report the old one
        // again.
        QCOMPARE(events, QStringList { QStringLiteral("closed") });
    }

    // ---- progress overlay and toast ----

    void oneOverlayForOverlappingRequests()
    {
        Window window;
        QVERIFY(window.load(kImports + R"(
Item {
    WidgetDialogLayer {}
    WidgetProgressOverlay {}
}
)"));
        ToolsProgressIndicator &progress = di<ToolsProgressIndicator>();
        QQuickItem *overlay = window.find(QStringLiteral("progressOverlay"));
        QVERIFY(overlay);
        QVERIFY(!overlay->property("shown").toBool());
        // Each show() returns a key for its own entry and hide() needs that key, so one request
        // cannot end the wait of another.
        const QString first = progress.show();
        const QString second = progress.show();
        QVERIFY(overlay->property("shown").toBool());
        // Counts how often the overlay appeared and not how many requests asked for it: two
        // overlapping calls make one appearance.
        QCOMPARE(progress.timesShown(), 1);
        QTRY_VERIFY(overlay->isVisible());
        // Above an open dialog.
        di<DialogNavigator>().showAlert({ { QStringLiteral("title"), QStringLiteral("x") } });
        QQuickItem *layer = window.find(QStringLiteral("dialogLayer"));
        // Qt Quick draws siblings by z, and those with equal z in child order. So the overlay
        // needs a z no lower than the layer's and, for a tie, a later place among the root's
        // children.
        QVERIFY(overlay->z() >= layer->z());
        QVERIFY(window.root()->childItems().indexOf(overlay)
                > window.root()->childItems().indexOf(layer));

        // The entries go from 2 to 1 here and to 0 after the second hide; only the last step may
        // take the overlay away. Were it to blink in between, timesShown() would end at 2.
        progress.hide(first);
        // Its entry goes after the hide delay; the overlay stays for the other one.
        QTRY_COMPARE(progress.entryCount(), 1);
        QVERIFY(overlay->property("shown").toBool());
        progress.hide(second);
        QTRY_VERIFY(!overlay->property("shown").toBool());
        QTRY_VERIFY(!overlay->isVisible());
        QCOMPARE(progress.timesShown(), 1);
    }

    // The last number of each colour is its alpha: 102 of 255 is 40 % and 204 is 80 %. The tone is
    // written as #AARRGGBB, so "#40AABBCC" has alpha 0x40 and red 0xAA, and it replaces the colour
    // the preset would give.
    void overlayColourFollowsDesign_data()
    {
        QTest::addColumn<QByteArray>("design");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("basic") << QByteArray(R"({"preset":"basic"})") << QColor(0, 0, 0, 102);
        QTest::newRow("classic dark") << QByteArray(R"({"preset":"classic","color_theme":"dark"})")
                                      << QColor(0x30, 0x30, 0x30, 204);
        QTest::newRow("tone wins")
            << QByteArray("{\"preset\":\"classic\",\"preloader_tone\":\"#40AABBCC\"}")
            << QColor(0xAA, 0xBB, 0xCC, 0x40);
    }

    // The design is set after the window has loaded, so the overlay must follow the change. The
    // rgba() values are compared because QColor's own equality also looks at the colour model and
    // at finer component values.
    void overlayColourFollowsDesign()
    {
        QFETCH(QByteArray, design);
        QFETCH(QColor, expected);
        Window window;
        QVERIFY(window.load(kImports + "Item { WidgetProgressOverlay {} }"));
        KitTestEnv::setDesign(design);
        QCOMPARE(colorOf(window.find(QStringLiteral("progressOverlay"))).rgba(), expected.rgba());
    }

    void toastShowsAtTopCentreUntilClosed()
    {
        Window window;
        QVERIFY(window.load(kImports + "Item { WidgetToast {} }"));
        ToolsFlushbar &flushbar = di<ToolsFlushbar>();
        QQuickItem *toast = window.find(QStringLiteral("toast"));
        QVERIFY(toast);
        QVERIFY(!toast->isVisible());

        // The range checked below leaves almost a second for a slow run before the remaining time
        // is read; with a full 7000 ms left it passes too.
        flushbar.showError(QStringLiteral("Нет сети"));
        // It closes by itself 7 s later.
        QVERIFY2(flushbar.remainingMs() > 6000 && flushbar.remainingMs() <= 7350,
                 qPrintable(QString::number(flushbar.remainingMs())));
        QTRY_VERIFY(toast->isVisible());
        QCOMPARE(toast->property("text").toString(), QStringLiteral("Нет сети"));
        QCOMPARE(toast->y(), 0.0);
        // The centre of a window 1024 wide. A toast 400 wide, for example, must start at x = 312.
        QCOMPARE(toast->x() + toast->width() / 2, 512.0);
        QQuickItem *bar = window.find(QStringLiteral("toastBar"));
        QCOMPARE(colorOf(bar), flushbar.color());

        // A new toast replaces the text; the lifetime's end (the model's close) hides it.
        flushbar.showMessage(QStringLiteral("Готово"));
        QCOMPARE(toast->property("text").toString(), QStringLiteral("Готово"));
        // Called by name through the meta-object, so close() has to stay a slot or an invokable
        // method.
        QMetaObject::invokeMethod(&flushbar, "close");
        QTRY_VERIFY(!toast->isVisible());

        // A tap closes it.
        flushbar.showMessage(QStringLiteral("Ещё"));
        // Waits until the toast is fully shown, so that the tap meets a bar at rest and not one
        // still fading in.
        QTRY_COMPARE(toast->opacity(), 1.0);
        window.click(bar);
        // The model is closed as soon as the click has been handled; the item may take some frames
        // to follow, so it is polled.
        QVERIFY(!flushbar.isVisible());
        QTRY_VERIFY(!toast->isVisible());
    }

    // ---- pictures ----

    void badSvgIsLoggedAndDrawsNothing_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<int>("status");
        QTest::newRow("missing") << QByteArray() << int(WidgetSvgImage::Error);
        QTest::newRow("malformed") << QByteArray("<svg><path d=") << int(WidgetSvgImage::Error);
        // The file exists and has the right extension, but its content is a picture of another
        // format: what counts is the content and not the name.
        QTest::newRow("png bytes")
            << QByteArray("\x89PNG\r\n\x1a\n....") << int(WidgetSvgImage::Error);
        // The shape is filled with black, so the green pixel checked later can only come from the
        // tint.
        QTest::newRow("valid") << QByteArray(
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
            "<rect width=\"8\" height=\"8\" fill=\"#000\"/></svg>")
                               << int(WidgetSvgImage::Ready);
    }

    void badSvgIsLoggedAndDrawsNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        QTemporaryDir assets;
        // The folder is made for each row, so in the "missing" row only the file itself is absent.
        QVERIFY(QDir().mkpath(assets.filePath(QStringLiteral("icons"))));
        if (!content.isEmpty()) {
            // The file object ends with this block, which flushes and closes it; the image would
            // otherwise read an empty or partial file.
            QFile file(assets.filePath(QStringLiteral("icons/x.svg")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // The override stands in for the leading "assets/" of an asset name, so
        // "assets/icons/x.svg" is read from icons/x.svg in the temporary folder.
        AppAssetsPath::setOverride(assets.path());
        // Messages from the set-up may already be in the log, so only the increase counts.
        const int errors = KitTestEnv::errorLines().size();
        WidgetSvgImage image;
        image.setColor(QColor(0, 0x80, 0));
        image.setAsset(QStringLiteral("assets/icons/x.svg"));
        QCOMPARE(int(image.status()), status);
        const QImage drawn = image.render(QSize(8, 8));
        if (status == WidgetSvgImage::Ready) {
            QCOMPARE(drawn.pixelColor(4, 4), QColor(0, 0x80, 0)); // tinted
            QCOMPARE(KitTestEnv::errorLines().size(), errors);
        } else {
            QCOMPARE(drawn.pixelColor(4, 4).alpha(), 0);
            // Exactly one more line: loading and then rendering the same bad picture must not log
            // it twice. render() still returns an image, a transparent one, so a caller can paint
            // it without a special case.
            QCOMPARE(KitTestEnv::errorLines().size(), errors + 1);
        }
    }

    // ---- round corners ----

    // Drawn over a backdrop, the corners are exactly the part of the box outside the rounded
    // rectangle, antialiased, in the item's colour (as one path filled over the whole box would
    // draw them), and nothing else is touched; after a change of size and radius too.
    void roundedCornersPaintOnlyOutsideTheArc_data()
    {
        // Each row draws two shapes with the same item, the second to show that the corners are
        // rebuilt when size or radius changes.
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QSizeF>("box2");
        QTest::addColumn<double>("radius2");
        QTest::newRow("page, then larger")
            << QSizeF(200, 150) << 16.0 << QColor(0xF0, 0xE0, 0x10) << QSizeF(260, 180) << 30.0;
        QTest::newRow("fractional radius and edges")
            << QSizeF(100.5, 60.5) << 22.5 << QColor(0x10, 0xA0, 0x30) << QSizeF(80, 80) << 7.25;
        // The radius is held to half the shorter side: min(50, 120 / 2, 40 / 2) = 20 for the first
        // box, and 20 again for the second, where the width is the shorter side.
        QTest::newRow("radius beyond half the height: half")
            << QSizeF(120, 40) << 50.0 << QColor(Qt::white) << QSizeF(40, 120) << 50.0;
        // The size stays the same and only the radius changes, so a rebuild triggered by the size
        // alone would fail this row.
        QTest::newRow("no radius: nothing, then corners")
            << QSizeF(150, 100) << 0.0 << QColor(Qt::white) << QSizeF(150, 100) << 12.0;
        QTest::newRow("transparent: nothing")
            << QSizeF(150, 100) << 20.0 << QColor(Qt::transparent) << QSizeF(90, 90) << 10.0;
    }
    void roundedCornersPaintOnlyOutsideTheArc()
    {
        QFETCH(QSizeF, box);
        QFETCH(double, radius);
        QFETCH(QColor, color);
        QFETCH(QSizeF, box2);
        QFETCH(double, radius2);
        const QColor backdrop(0x20, 0x40, 0xC0);
        // An offset from the window's corner shows up any mix of item and window coordinates. The
        // largest box, 260 by 180, ends at (270, 200) and so fits in the 300 by 220 window.
        const QPoint at(10, 20);
        Window window(QSize(300, 220));
        QVERIFY(window.load(kImports + "Rectangle { color: '" + backdrop.name().toUtf8()
                            + "'\n  WidgetRoundedCorners { objectName: \"corners\"; x: "
                            + QByteArray::number(at.x()) + "; y: " + QByteArray::number(at.y())
                            + " } }"));
        auto *corners = window.find(QStringLiteral("corners"));
        QVERIFY(corners);
        // Paints the reference picture with QPainter, independently of the item under test:
        // backdrop first, then the part of the box outside the rounded rectangle.
        const auto expected = [&](const QSizeF &size, double r) {
            QImage image(window.view()->size(), QImage::Format_RGB32);
            image.fill(backdrop);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.translate(at);
            const QRectF rect(QPointF(0, 0), size);
            // Despite its name this is the radius actually used: the requested one, cut to half
            // the width or height when that is smaller.
            const double half = std::min({ r, size.width() / 2, size.height() / 2 });
            // With no radius or a fully transparent colour the reference stays plain backdrop, so
            // the item must leave each pixel alone.
            if (half > 0 && color.alpha() > 0) {
                QPainterPath outside;
                outside.addRect(rect);
                QPainterPath inside;
                inside.addRoundedRect(rect, half, half);
                painter.fillPath(outside.subtracted(inside), color);
            }
            return image;
        };
        // Counts the pixels that differ from the reference. Both pictures are read at the same
        // coordinates, so the grabbed one must be as large as the window, as it is at a device
        // pixel ratio of 1.
        const auto differingPixels = [&](const QImage &reference) {
            // The spy has to exist before the update is requested, or the swap could pass unseen
            // and the wait would run its full 2 s.
            QSignalSpy frame(window.view(), &QQuickWindow::frameSwapped);
            window.view()->update();
            frame.wait(2000);
            const QImage drawn = window.view()->grabWindow().convertToFormat(QImage::Format_RGB32);
            int differing = 0;
            for (int y = 0; y < reference.height(); ++y) {
                for (int x = 0; x < reference.width(); ++x) {
                    const QRgb a = drawn.pixel(x, y);
                    const QRgb b = reference.pixel(x, y);
                    // Each channel may be off by 3, since the scene graph and QPainter round
                    // antialiased edges differently. Against 0x40, a value of 0x43 still matches
                    // and 0x44 does not.
                    if (std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3
                        || std::abs(qBlue(a) - qBlue(b)) > 3)
                        ++differing;
                }
            }
            return differing;
        };
        corners->setProperty("color", color);
        corners->setProperty("radius", radius);
        corners->setSize(box);
        QCOMPARE(differingPixels(expected(box, radius)), 0);
        // The size is set before the radius this time, the other way round from the first shape,
        // so the result may not depend on the order of the two.
        corners->setSize(box2);
        corners->setProperty("radius", radius2);
        QCOMPARE(differingPixels(expected(box2, radius2)), 0);
    }

    // ---- after the frame ----

    void afterFrameFiresOnceAfterTheNextSwap()
    {
        Window window;
        QVERIFY(window.load(kImports + "Item {}"));
        WidgetAfterFrame after;
        after.setWindow(window.view());
        // Connected before schedule(), so that the swap which releases the request can already be
        // counted when passed arrives.
        QSignalSpy swaps(window.view(), &QQuickWindow::frameSwapped);
        // Stays -1 if passed never arrives, which fails the check for at least one swap.
        int swapsWhenPassed = -1;
        connect(&after, &WidgetAfterFrame::passed, this,
                [&] { swapsWhenPassed = int(swaps.count()); });
        // Connected after the lambda above. Slots run in the order they were connected, so the
        // swap count has been stored by the time this spy's wait returns.
        QSignalSpy passed(&after, &WidgetAfterFrame::passed);
        after.schedule();
        // The second request joins the one already pending; the final count of 1 would be 2 if
        // each call fired on its own.
        after.schedule();
        QVERIFY(after.isPending());
        QVERIFY(passed.wait());
        QVERIFY(swapsWhenPassed >= 1);
        QVERIFY(!after.isPending());
        // More frames do not fire it again; a cancelled request never fires.
        after.schedule();
        after.cancel();
        // Two more frames are drawn and waited for, so a request that outlived cancel() would have
        // had its swap and raised the count to 2.
        window.view()->update();
        QVERIFY(swaps.wait());
        window.view()->update();
        QVERIFY(swaps.wait());
        QCOMPARE(passed.count(), 1);
    }

    // With no window there is no swap to wait for, so the request is served from the event loop.
    // The count of 0 right after schedule() matters: a caller may rely on passed not arriving
    // inside its own call.
    void afterFrameWithoutWindowFiresOnTheNextPass()
    {
        WidgetAfterFrame after;
        QSignalSpy passed(&after, &WidgetAfterFrame::passed);
        after.schedule();
        QCOMPARE(passed.count(), 0);
        QVERIFY(passed.wait());
        QCOMPARE(passed.count(), 1);
    }

    // A file that is there but cannot be decoded falls back to the dots, while a missing one shows
    // nothing. The gif row names a file the test never creates, so its dots do not depend on the
    // file existing.
    void preloaderShowsDotsPictureOrNothing_data()
    {
        QTest::addColumn<QString>("preloader");
        QTest::addColumn<bool>("dots");
        QTest::addColumn<bool>("picture");
        QTest::newRow("gif: dots") << "some/path/loader.gif" << true << false;
        QTest::newRow("missing png: nothing") << "cdn/missing.png" << false << false;
        QTest::newRow("good png") << "cdn/good.png" << false << true;
        QTest::newRow("broken png: dots") << "cdn/broken.png" << true << false;
    }

    void preloaderShowsDotsPictureOrNothing()
    {
        QFETCH(QString, preloader);
        QFETCH(bool, dots);
        QFETCH(bool, picture);
        QTemporaryDir assets;
        QVERIFY(QDir().mkpath(assets.filePath(QStringLiteral("images"))));
        QImage good(4, 4, QImage::Format_ARGB32);
        good.fill(Qt::red);
        QVERIFY(good.save(assets.filePath(QStringLiteral("images/good.png"))));
        QFile broken(assets.filePath(QStringLiteral("images/broken.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("garbage");
        // Closed by hand because the object lives on to the end of the test, and its text must be
        // on disk before the indicator reads it.
        broken.close();
        // The design names "cdn/good.png" while the file was saved as images/good.png: the picture
        // is looked up in the images folder under the override, so both have to be set before the
        // window loads.
        AppAssetsPath::setOverride(assets.path());
        KitTestEnv::setDesign(QStringLiteral(R"({"preloader_file":"%1"})").arg(preloader).toUtf8());

        Window window;
        QVERIFY(window.load(kImports
                            + "Item { WidgetAppProgressIndicator { objectName: \"indicator\" } }"));
        QQuickItem *indicator = window.find(QStringLiteral("indicator"));
        // Polled, since a picture may finish loading after the item has been created. The row with
        // neither dots nor picture shows that the two flags are independent and not opposites.
        QTRY_COMPARE(
            indicator->findChild<QQuickItem *>(QStringLiteral("progressDots"))->isVisible(), dots);
        QCOMPARE(indicator->findChild<QQuickItem *>(QStringLiteral("progressPicture"))->isVisible(),
                 picture);
    }
};

// A class with Q_OBJECT declared in a .cpp needs its .moc included below it, or its meta-object
// would be undefined when linking.
GS_TEST_MAIN(TestWidgetKit)
#include "tst_WidgetKit.moc"
