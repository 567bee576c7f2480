/*
 * Turns text into a vector path with its size: a linear barcode through libzint or a QR code
 * through libqrencode. render() tries the linear kind when the type is a known one, and draws a QR
 * code for an unknown type or when the linear attempt fails, so its result is empty only if the QR
 * code fails as well. The two drawing methods hand back an error text and leave logging to
 * render().
 */
#include "BarcodeRenderer.h"

#include "Log.h"

#include <qrencode.h>
#include <zint.h>

#include <cerrno>
#include <memory>

namespace {
struct ZintDeleter
{
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

struct QrDeleter
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};

// Accepts only ASCII 0 to 9; QChar::isDigit() would also let through digits of other scripts.
// Empty text does not count as digits.
bool barcodeAllDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !text.isEmpty();
}

// libzint's EAN symbology picks EAN-2, -5, -8 or -13 from the length: hold each type to its
// own lengths (with or without the check digit) so that "ean13" never draws an EAN-5.
bool barcodeEanLengthFits(const QString &type, qsizetype length)
{
    if (type == QLatin1String("ean13"))
        return length == 12 || length == 13;
    if (type == QLatin1String("ean8"))
        return length == 7 || length == 8;
    if (type == QLatin1String("ean5"))
        return length == 5;
    if (type == QLatin1String("ean2"))
        return length == 2;
    return true;
}

int barcodeSymbology(const QString &type)
{
    if (type == QLatin1String("code128"))
        return BARCODE_CODE128;
    if (type == QLatin1String("upca"))
        return BARCODE_UPCA;
    if (type == QLatin1String("upce"))
        return BARCODE_UPCE;
    if (type == QLatin1String("code39"))
        return BARCODE_CODE39;
    // The four EAN types share one symbology and are told apart by the length check above.
    return BARCODE_EANX;
}
} // namespace

const QStringList &BarcodeRenderer::linearTypes()
{
    static const QStringList types { QStringLiteral("code128"), QStringLiteral("ean13"),
                                     QStringLiteral("upca"),    QStringLiteral("upce"),
                                     QStringLiteral("ean8"),    QStringLiteral("ean5"),
                                     QStringLiteral("ean2"),    QStringLiteral("code39") };
    return types;
}

QString BarcodeRenderer::normalizedType(const QString &type)
{
    return type.trimmed().toLower();
}

BarcodeRenderer::Symbol BarcodeRenderer::render(const QString &data, const QString &type)
{
    // " EAN13 " becomes "ean13", the form in which the type names are compared from here on.
    const QString t = normalizedType(type);
    if (linearTypes().contains(t)) {
        QString error;
        Symbol symbol = renderLinear(data, t, &error);
        if (!symbol.isEmpty())
            return symbol;
        // Not the end: the same data goes on to the QR code below.
        logE(QStringLiteral("Barcode error"), error);
    }
    QString error;
    Symbol symbol = renderQr(data, &error);
    if (symbol.isEmpty())
        logE(QStringLiteral("QR code error"), error);
    return symbol;
}

BarcodeRenderer::Symbol BarcodeRenderer::renderLinear(const QString &data,
                                                      const QString &normalizedType, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return Symbol();
    };
    const int symbology = barcodeSymbology(normalizedType);
    if (symbology == BARCODE_EANX
        && (!barcodeAllDigits(data) || !barcodeEanLengthFits(normalizedType, data.size())))
        return fail(QStringLiteral("%1: unsuitable data of %2 characters")
                        .arg(normalizedType)
                        .arg(data.size()));

    std::unique_ptr<zint_symbol, ZintDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return fail(QStringLiteral("%1: no memory").arg(normalizedType));
    symbol->symbology = symbology;
    symbol->show_hrt = 0;
    // Tells libzint that the input is UTF-8, matching toUtf8() below.
    symbol->input_mode = UNICODE_MODE;
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()),
        0);
    // Codes below ZINT_ERROR are warnings that still leave a usable symbol, so only errors or a
    // missing vector count as failure.
    if (rc >= ZINT_ERROR || !symbol->vector)
        return fail(
            QStringLiteral("%1: %2").arg(normalizedType, QString::fromUtf8(symbol->errtxt)));

    Symbol result;
    // With the default odd-even rule, overlapping rectangles would cancel out into holes; winding
    // keeps them dark.
    result.path.setFillRule(Qt::WindingFill);
    result.size = QSizeF(symbol->vector->width, symbol->vector->height);
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next) {
        // Zint's vector output may carry background-coloured rectangles: only dark ones count.
        if (r->colour == -1 || r->colour == 7)
            result.path.addRect(QRectF(r->x, r->y, r->width, r->height));
    }
    // A symbol without dark rectangles is reported as a failure, so render() can move on to the QR
    // code.
    if (result.path.isEmpty())
        return fail(QStringLiteral("%1: nothing drawn").arg(normalizedType));
    return result;
}

BarcodeRenderer::Symbol BarcodeRenderer::renderQr(const QString &data, QString *error)
{
    const QByteArray bytes = data.toUtf8();
    // The data as bytes (8-bit mode): NUL and other control characters stay in the code.
    // Medium error correction first; level L holds the most when M does not fit.
    std::unique_ptr<QRcode, QrDeleter> code;
    for (const QRecLevel level : { QR_ECLEVEL_M, QR_ECLEVEL_L }) {
        // Cleared before each attempt, so the value read after the loop comes from the last one,
        // level L. ERANGE there means the data is too long even at that level.
        errno = 0;
        code.reset(QRcode_encodeData(int(bytes.size()),
                                     reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                     level));
        if (code)
            break;
    }
    if (!code) {
        if (error) {
            *error = errno == ERANGE ? QStringLiteral("text too long [%1 bytes]").arg(bytes.size())
                                     : QStringLiteral("cannot encode [%1 bytes]").arg(bytes.size());
        }
        return Symbol();
    }
    Symbol result;
    result.path.setFillRule(Qt::WindingFill);
    result.isQr = true;
    const int width = code->width;
    // The quiet zone lies on both sides, hence twice: a code 21 modules wide measures 21 + 2 *
    // kQrQuietZone. One unit is one module.
    result.size = QSizeF(width + 2 * kQrQuietZone, width + 2 * kQrQuietZone);
    // Runs of dark modules in a row become one rectangle: fewer shapes, no seams between them.
    for (int y = 0; y < width; ++y) {
        int x = 0;
        while (x < width) {
            // The lowest bit of a module's byte says whether it is dark; the other bits hold
            // information that does not matter for drawing.
            if (!(code->data[y * width + x] & 1)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && (code->data[y * width + x] & 1))
                ++x;
            // x now stands one past the run, so x - start is its length: dark modules 0 to 6 give
            // one rectangle 7 wide, shifted by the quiet zone.
            result.path.addRect(QRectF(start + kQrQuietZone, y + kQrQuietZone, x - start, 1));
        }
    }
    return result;
}
