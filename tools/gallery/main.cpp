/*
 * Starts the gallery either as a window or as a batch renderer, both on the same services. The
 * assets folder is settled first, then setupServices runs, and only then is a view made. Failures
 * of either mode go to stderr with exit code 1, and the registry is reset last.
 */
#include "GalleryController.h"
#include "GalleryRenderer.h"
#include "GsQmlPlugins.h"
#include "Registry.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickView>
#include <QTextStream>

// A statically linked QML plugin has to be imported by name, or the engine cannot find its types.
Q_IMPORT_QML_PLUGIN(GuestScreen_GalleryPlugin)

// gs_gallery             the gallery window (switch variant and theme with its buttons)
// gs_gallery --render D  writes the pictures of every variant and theme into D and exits
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("GuestScreen"));
    app.setApplicationName(QStringLiteral("gs-gallery"));
    const QString assets = qEnvironmentVariableIsSet("GS_ASSETS_DIR")
        ? qEnvironmentVariable("GS_ASSETS_DIR")
        : QStringLiteral(GS_GALLERY_ASSETS_DIR);
    GalleryController::setupServices(assets);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    int code = 0;
    const qsizetype render = args.indexOf(QStringLiteral("--render"));
    if (render >= 0) {
        // Without a folder after --render the pictures go to artifacts/gallery under the working
        // directory.
        const QString dir
            = render + 1 < args.size() ? args.at(render + 1) : QStringLiteral("artifacts/gallery");
        QString error;
        const QStringList files = GalleryRenderer::renderAll(dir, &error);
        for (const QString &file : files)
            out << QDir(file).absolutePath() << '\n';
        // Success yields 12 paths, so an empty list can only mean failure.
        if (files.isEmpty()) {
            err << "gallery: " << error << '\n';
            code = 1;
        }
    } else {
        QString error;
        std::unique_ptr<QQuickView> view(GalleryRenderer::createView(&error));
        if (!view) {
            err << "gallery: " << error << '\n';
            code = 1;
        } else {
            view->show();
            code = app.exec();
        }
    }
    // Both modes have destroyed their view by now, so no QML is still using the services.
    Registry::instance().reset();
    return code;
}
