#include "GalleryController.h"
#include "GalleryRenderer.h"
#include "GsQmlPlugins.h"
#include "Registry.h"
#include "TestMain.h"

#include <QDir>
#include <QImage>

Q_IMPORT_QML_PLUGIN(GuestScreen_GalleryPlugin)

// Renders the widget gallery in every variant and theme into artifacts/gallery/ (in the
// test's working directory) for a person to look at, and checks the pictures are real:
// all written, decodable, and different where the design differs.
class TestWidgetGallery : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { Registry::instance().reset(); }

    void rendersEveryVariantAndTheme()
    {
        GalleryController::setupServices(QStringLiteral(GS_GALLERY_ASSETS_DIR));
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("artifacts/gallery"));
        QString error;
        const QStringList files = GalleryRenderer::renderAll(dir, &error);
        QVERIFY2(!files.isEmpty(), qPrintable(error));
        qInfo().noquote() << "gallery pictures:" << dir;

        QCOMPARE(files.size(), 12);
        QHash<QString, QImage> images;
        for (const QString &file : files) {
            QImage image(file);
            QVERIFY2(!image.isNull(), qPrintable(file));
            QCOMPARE(image.size(), GalleryRenderer::kSize);
            images.insert(QFileInfo(file).completeBaseName(), image);
        }
        // Each variant and theme looks different from the others.
        const QStringList kits = { "basic_light",  "basic_dark",   "classic_light",
                                   "classic_dark", "modern_light", "modern_dark" };
        for (int i = 0; i < kits.size(); ++i)
            for (int j = i + 1; j < kits.size(); ++j)
                QVERIFY2(images[kits[i]] != images[kits[j]], qPrintable(kits[i] + " " + kits[j]));
        // The page colour is the variant's frame colour: white on basic light, black on dark.
        QCOMPARE(images["basic_light"].pixelColor(4, 880), QColor(0xFE, 0xFE, 0xFE));
        QCOMPARE(images["basic_dark"].pixelColor(4, 880), QColor(0, 0, 0));
        // The dialog pictures have the barrier over the kit.
        for (const QString &kit : kits)
            QVERIFY2(images[kit] != images[kit + "_dialog"], qPrintable(kit));
    }
};

GS_TEST_MAIN(TestWidgetGallery)
#include "tst_WidgetGallery.moc"
