/*
 * Loads the gallery window and photographs it in each variant and theme. renderAll gets the window
 * from createView, changes the shared design through a GalleryController, and calls settle between
 * steps so that the event loop can redraw before each grab. It needs the services set up
 * beforehand, as it resolves DialogNavigator and the design from the registry.
 */
#include "GalleryRenderer.h"

#include "DialogNavigator.h"
#include "GalleryController.h"
#include "Registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>
#include <memory>

// Runs a nested event loop, so timers, repaints and queued calls are delivered while the caller
// waits.
void GalleryRenderer::settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QQuickView *GalleryRenderer::createView(QString *error)
{
    auto view = std::make_unique<QQuickView>();
    // Must come before setSource, which resolves the imports of the loaded QML.
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(kSize);
    view->setSource(QUrl(QString::fromLatin1(kGalleryUrl)));
    if (view->status() != QQuickView::Ready) {
        QStringList texts;
        for (const QQmlError &e : view->errors())
            texts << e.toString();
        if (error)
            *error = texts.join(QLatin1Char('\n'));
        return nullptr;
    }
    // Ownership passes to the caller; on failure the unique_ptr has already destroyed the view.
    return view.release();
}

QStringList GalleryRenderer::renderAll(const QString &dir, QString *error)
{
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot make ") + dir;
        return {};
    }
    std::unique_ptr<QQuickView> view(createView(error));
    if (!view)
        return {};
    view->show();
    QElapsedTimer exposing;
    exposing.start();
    // Waits at most 5 seconds for the window to be exposed, in 20 ms turns, then goes on either
    // way.
    while (!view->isExposed() && exposing.elapsed() < 5000)
        settle(20);

    // Acts on the shared design service, so the loaded window follows although it does not know
    // this object.
    GalleryController controller;
    DialogNavigator &dialogs = di<DialogNavigator>();
    QStringList written;
    // 3 variants times 2 themes give 6 rounds of 2 pictures, 12 files in all, from basic_light.png
    // to modern_dark_dialog.png.
    for (const QString &preset : GalleryController::kPresets) {
        for (const QString &theme : GalleryController::kThemes) {
            controller.apply(preset, theme);
            settle(400); // colour animations are 200 ms
            const QString base = QDir(dir).filePath(preset + QLatin1Char('_') + theme);
            const QString kit = base + QStringLiteral(".png");
            if (!view->grabWindow().save(kit)) {
                if (error)
                    *error = QStringLiteral("cannot write ") + kit;
                // Pictures saved in earlier rounds stay on disk, though the returned list is
                // empty.
                return {};
            }
            written << kit;

            const int id = dialogs.showAlert(
                { { QStringLiteral("title"), QStringLiteral("Не удалось подключиться") },
                  { QStringLiteral("message"),
                    QStringLiteral("Проверьте сеть и попробуйте ещё раз") },
                  { QStringLiteral("debugMessage"), QStringLiteral("HttpError 503 /connect") },
                  { QStringLiteral("isError"), true },
                  { QStringLiteral("buttonText"), QStringLiteral("Повторить") },
                  { QStringLiteral("secondaryButtonText"), QStringLiteral("Отмена") } },
                true);
            settle(400); // the route fades in over 200 ms
            const QString dialog = base + QStringLiteral("_dialog.png");
            // The result is kept until the dialog is closed, so a failed save does not leave it
            // open.
            const bool saved = view->grabWindow().save(dialog);
            dialogs.close(id);
            settle(300);
            if (!saved) {
                if (error)
                    *error = QStringLiteral("cannot write ") + dialog;
                return {};
            }
            written << dialog;
        }
    }
    return written;
}
