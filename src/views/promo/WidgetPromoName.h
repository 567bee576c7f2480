#pragma once

#include "PromoNameLayout.h"

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QTextLayout;

// The promotion name fitted into the item's box: the largest whole size between half and the
// whole of the variant's style size at which it takes at most `maxLines` lines, drawn with
// rounded highlights behind its coloured words. The text is never read as markup.
class WidgetPromoName : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(int maxLines READ maxLines WRITE setMaxLines NOTIFY nameChanged FINAL)
    Q_PROPERTY(double fittedSize READ fittedSize NOTIFY laidOut FINAL)
    Q_PROPERTY(QString text READ text NOTIFY laidOut FINAL)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY laidOut FINAL)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY laidOut FINAL)
    // The colour the name is drawn in: its style's, or, above the picture, the least change
    // of it that reads on what it stands on there.
    Q_PROPERTY(QColor color READ color NOTIFY laidOut FINAL)
    // The font at the fitted size: how large the name reads.
    Q_PROPERTY(QFont font READ font NOTIFY laidOut FINAL)
    // What the name stands on where the picture leaves the slide free (colours; empty over
    // the artwork).
    Q_PROPERTY(QVariantList backdrops READ backdrops WRITE setBackdrops NOTIFY nameChanged FINAL)
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY nameChanged FINAL)
    // With a limit (0 or more) the name is fitted within it rather than within the item's
    // height, and the item's implicit height follows the laid-out text: a name box that is as
    // tall as its name. Negative: fitted within the item's own box.
    Q_PROPERTY(double maxHeight READ maxHeight WRITE setMaxHeight NOTIFY nameChanged FINAL)

public:
    explicit WidgetPromoName(QQuickItem *parent = nullptr);
    ~WidgetPromoName() override;

    QString name() const { return m_name; }
    void setName(const QString &name);
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int maxLines);
    int revision() const { return m_revision; }
    void setRevision(int revision);
    double maxHeight() const { return m_maxHeight; }
    void setMaxHeight(double maxHeight);
    QVariantList backdrops() const { return m_backdrops; }
    void setBackdrops(const QVariantList &backdrops);

    double fittedSize() const { return m_fittedSize; }
    QString text() const { return m_text; }
    int lineCount() const { return m_lineCount; }
    double contentHeight() const { return m_contentHeight; }
    const QList<PromoNameLayout::Highlight> &highlightBoxes() const { return m_highlights; }
    // The line boxes in item coordinates.
    QList<QRectF> lineRects() const;
    const PromoNameLayout::Style &nameStyle() const { return m_style; }
    QColor color() const { return m_color; }
    QFont font() const { return m_font; }

    void paint(QPainter *painter) override;
    // Lays the name out again for the current box and design.
    Q_INVOKABLE void relayout();

signals:
    void nameChanged();
    void laidOut();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QString m_name;
    int m_maxLines = PromoNameLayout::kMaxLinesOther;
    int m_revision = 0;
    double m_maxHeight = -1;
    QVariantList m_backdrops;
    QColor m_color;
    QFont m_font;
    double m_fittedSize = 0;
    QString m_text;
    int m_lineCount = 0;
    double m_contentHeight = 0;
    PromoNameLayout::Style m_style;
    std::unique_ptr<QTextLayout> m_layout;
    QList<PromoNameLayout::Highlight> m_highlights;
};
