/*
 * Loads widgets from small QML snippets, gives most of them mark-up as text and checks the format
 * of every Text item found. Each data row names a snippet and says whether it needs an order; the
 * test sets that order before it loads the QML, then walks the window's objects and checks each
 * Text. The window is a member, so it outlives a check that returns early and cleanup() can
 * destroy it before the environment is torn down.
 */
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "TestMain.h"

#include <QQuickItem>
#include <QQuickWindow>

using namespace HomeTestEnv;

namespace {

// As rich text this would start a picture load and lose its tags; as plain text it appears letter
// for letter.
const QString kMarkup = QStringLiteral("<img src=\"http://127.0.0.1:9/x.png\"><b>Борщ</b>");

// Every Text item under the window, shown or not.
QList<QQuickItem *> textItems(QQuickItem *root)
{
    QList<QQuickItem *> found;
    QSet<QObject *> seen;
    // The walk starts at the window's content item, not at the loaded root, so items placed beside
    // the root are found too. The root must already be in a window.
    QList<QObject *> pending { root->window()->contentItem() };
    while (!pending.isEmpty()) {
        QObject *object = pending.takeFirst();
        // An item is often both a QObject child and a visual child, so it can be queued twice. The
        // set keeps it from being listed twice.
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        auto *item = qobject_cast<QQuickItem *>(object);
        // QQuickText is a private Qt class, so it is matched by name; types derived from it match
        // as well.
        if (item && object->inherits("QQuickText"))
            found << item;
        // Both relations are followed because neither covers the other: an item's visual parent
        // can differ from its QObject parent.
        pending += object->children();
        if (item)
            for (QQuickItem *child : item->childItems())
                pending << child;
    }
    return found;
}

} // namespace

// Texts from outside (dish names, client names, error texts) are shown as they are: mark-up
// in them must never restyle the screen or make the engine fetch an address.
class TestViewsPlainText : public QObject
{
    Q_OBJECT

private slots:
    void init() { HomeTestEnv::setUp(); }
    void cleanup()
    {
        m_window.reset();
        HomeTestEnv::tearDown();
    }

    void everyTextIsPlain_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<bool>("withOrder");
        // The quotes are escaped because the mark-up is pasted into a QML string literal, which a
        // bare quote would end early.
        const QByteArray markup = kMarkup.toUtf8().replace("\"", "\\\"");
        QTest::newRow("order panel")
            << QByteArray("import QtQuick\nimport GuestScreen.Order\nWidgetOrder {}\n") << true;
        QTest::newRow("button")
            << "import QtQuick\nimport GuestScreen.Widgets\nWidgetAppButton { text: \"" + markup
                + "\" }\n"
            << false;
        QTest::newRow("secondary button")
            << "import QtQuick\nimport GuestScreen.Widgets\nWidgetAppButtonSecondary { text: \""
                + markup + "\" }\n"
            << false;
        QTest::newRow("field")
            << "import QtQuick\nimport GuestScreen.Widgets\nWidgetAppField { hint: \"" + markup
                + "\"; errorText: \"" + markup + "\"; isError: true }\n"
            << false;
        QTest::newRow("alert")
            << "import QtQuick\nimport GuestScreen.Widgets\nWidgetAlert { title: \"" + markup
                + "\"; message: \"" + markup + "\"; debugMessage: \"" + markup
                + "\"; isError: true; buttonText: \"" + markup + "\" }\n"
            << false;
        QTest::newRow("toast") << QByteArray(
            "import QtQuick\nimport GuestScreen.Widgets\nItem { WidgetToast {} }\n")
                               << false;
    }

    void everyTextIsPlain()
    {
        QFETCH(QByteArray, qml);
        QFETCH(bool, withOrder);
        if (withOrder) {
            AppContext context = orderContext(3);
            context.order->orderItems
                << line(product(kMarkup, "1", "100"), { modifier(kMarkup, "1", "10") });
            di<ServiceAppContext>().setContext(context);
        }
        m_window = std::make_unique<Window>();
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1024, 768), 1);
        QQuickItem *root = m_window->load(qml);
        QVERIFY(root);
        const QList<QQuickItem *> texts = textItems(root);
        // With no Text items the loop below would pass without checking anything.
        QVERIFY(!texts.isEmpty());
        for (QQuickItem *text : texts) {
            // A QML Text defaults to AutoText, which detects mark-up by itself. One that leaves
            // textFormat unset therefore fails here even when its current text has no tags, as can
            // happen in the toast row.
            QVERIFY2(text->property("textFormat").toInt() == 0, // Text.PlainText
                     qPrintable(text->objectName() + QLatin1Char(' ')
                                + text->property("text").toString()));
        }
        if (withOrder) {
            bool shown = false;
            for (QQuickItem *text : texts)
                shown = shown
                    || text->property("text").toString().contains(QStringLiteral("<img"),
                                                                  Qt::CaseInsensitive);
            QVERIFY(shown); // the dish name is on screen as its own text
        }
    }

private:
    std::unique_ptr<Window> m_window;
};

GS_TEST_MAIN(TestViewsPlainText)
#include "tst_ViewsPlainText.moc"
