/*
 * Paints the picture held by ToolsFigma, scaled to the item's width with its proportions kept. The
 * picture sends no signal here: a changed revision is what triggers a repaint.
 */
#include "FigmaPicture.h"

#include "Registry.h"
#include "ToolsFigma.h"

#include <QPainter>

FigmaPicture::FigmaPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // pictureHeight depends on the width but shares revision's signal, so a resize must emit it
    // too.
    connect(this, &QQuickItem::widthChanged, this, &FigmaPicture::revisionChanged);
}

void FigmaPicture::setRevision(int revision)
{
    if (revision == m_revision)
        return;
    m_revision = revision;
    emit revisionChanged();
    update();
}

double FigmaPicture::pictureHeight() const
{
    if (!Registry::instance().isRegistered<ToolsFigma>())
        return 0;
    const QImage &picture = di<ToolsFigma>().picture();
    if (picture.isNull() || picture.width() == 0)
        return 0;
    // An 800x600 picture in an item 400 wide gives 300.
    return width() * picture.height() / picture.width();
}

void FigmaPicture::paint(QPainter *painter)
{
    if (!Registry::instance().isRegistered<ToolsFigma>())
        return;
    const QImage &picture = di<ToolsFigma>().picture();
    if (picture.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), pictureHeight()), picture);
}
