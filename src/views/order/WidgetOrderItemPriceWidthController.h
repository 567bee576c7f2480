#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Makes every price box of the order list as wide as the widest one. Each box reports its
// drawn width after it has been laid out; once as many reports as expected have arrived the
// widest becomes the common minimum width and `completed` asks for one more layout. Reports
// after that are ignored until reset().
class WidgetOrderItemPriceWidthController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double maxWidth READ maxWidth NOTIFY changed)
    Q_PROPERTY(int expectedCount READ expectedCount WRITE setExpectedCount NOTIFY changed)
    Q_PROPERTY(int reportedCount READ reportedCount NOTIFY changed) // announced at completion
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY changed)
    // The width every box falls back to while measuring (70, width-scaled, set by the view).
    Q_PROPERTY(double fallbackWidth READ fallbackWidth WRITE setFallbackWidth NOTIFY changed)
    Q_PROPERTY(double minWidth READ minWidth NOTIFY changed)
    // Bumped by reset(): boxes report again after the next layout.
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)

public:
    explicit WidgetOrderItemPriceWidthController(QObject *parent = nullptr);

    double maxWidth() const { return m_maxWidth; }
    int expectedCount() const { return m_expectedCount; }
    void setExpectedCount(int count);
    int reportedCount() const { return m_reportedCount; }
    bool isComplete() const { return m_isComplete; }
    double fallbackWidth() const { return m_fallbackWidth; }
    void setFallbackWidth(double width);
    // maxWidth once complete (and not 0), else the fallback width.
    double minWidth() const;
    int generation() const { return m_generation; }

    Q_INVOKABLE void checkWidth(double width);
    Q_INVOKABLE void reset();

signals:
    void changed();
    void generationChanged();
    // Once per measuring round, when the last expected report arrived.
    void completed();

private:
    double m_maxWidth = 0;
    int m_expectedCount = 0;
    int m_reportedCount = 0;
    bool m_isComplete = false;
    double m_fallbackWidth = 70;
    int m_generation = 0;
};
