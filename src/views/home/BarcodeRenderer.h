#pragma once

#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Turns a text into the drawing of a QR code or a one-dimensional barcode: dark rectangles in
// module units, drawn black by WidgetBarcode. One-dimensional types go through libzint, the QR
// code through libqrencode.
class BarcodeRenderer
{
public:
    struct Symbol
    {
        QPainterPath path; // the dark modules, origin at 0,0, in module units
        QSizeF size; // the whole symbol with its quiet zone, in module units
        bool isQr = false;

        bool isEmpty() const { return size.isEmpty(); }
    };

    // Modules of light margin around a QR code inside its box.
    static constexpr int kQrQuietZone = 2;

    // The one-dimensional types, compared after trimming and lower-casing.
    static const QStringList &linearTypes();
    static QString normalizedType(const QString &type);

    // `data` in the symbology `type`: a one-dimensional type when it is one of linearTypes()
    // and the data suits it (else "Barcode error" is logged), otherwise a QR code. A text too
    // long for any QR version is logged and gives an empty symbol.
    static Symbol render(const QString &data, const QString &type);

    // Single steps, for tests: empty with `error` set when the data does not suit.
    static Symbol renderLinear(const QString &data, const QString &normalizedType,
                               QString *error = nullptr);
    static Symbol renderQr(const QString &data, QString *error = nullptr);
};
