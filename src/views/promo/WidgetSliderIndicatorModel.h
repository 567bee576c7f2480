#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the slide indicator shows for `count` slides with `current` on screen, in the active
// variant and theme: nothing for one slide, a row of dots for 2 to 5, the text "i / n" for 6
// or more. Any slide show (the idle view, the promotion bar) sets the two inputs and draws
// WidgetSliderIndicator.
class WidgetSliderIndicatorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged FINAL)
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged FINAL)
    Q_PROPERTY(Form form READ form NOTIFY changed FINAL)
    Q_PROPERTY(QString text READ text NOTIFY changed FINAL)
    Q_PROPERTY(QColor pillColor READ pillColor NOTIFY changed FINAL)
    Q_PROPERTY(double pillRadius READ pillRadius CONSTANT FINAL)
    Q_PROPERTY(double pillInset READ pillInset CONSTANT FINAL)
    Q_PROPERTY(double dotGap READ dotGap CONSTANT FINAL)
    Q_PROPERTY(double currentDotSize READ currentDotSize CONSTANT FINAL)
    Q_PROPERTY(QColor currentDotColor READ currentDotColor NOTIFY changed FINAL)
    Q_PROPERTY(double otherDotSize READ otherDotSize NOTIFY changed FINAL)
    Q_PROPERTY(QColor otherDotFill READ otherDotFill NOTIFY changed FINAL)
    Q_PROPERTY(QColor otherDotBorder READ otherDotBorder NOTIFY changed FINAL)
    Q_PROPERTY(double otherDotBorderWidth READ otherDotBorderWidth NOTIFY changed FINAL)
    Q_PROPERTY(double textPillWidth READ textPillWidth CONSTANT FINAL)
    Q_PROPERTY(double textPillHeight READ textPillHeight CONSTANT FINAL)
    Q_PROPERTY(QFont textFont READ textFont NOTIFY changed FINAL)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed FINAL)

public:
    enum Form { Nothing, Dots, Text };
    Q_ENUM(Form)

    explicit WidgetSliderIndicatorModel(QObject *parent = nullptr);

    static Form formFor(int count);
    // "3 / 12" for the third of twelve slides (`current` counts from 0).
    static QString textFor(int current, int count);

    int count() const { return m_count; }
    void setCount(int count);
    int current() const { return m_current; }
    void setCurrent(int current);

    Form form() const { return formFor(m_count); }
    QString text() const { return textFor(m_current, m_count); }
    QColor pillColor() const { return m_pillColor; }
    double pillRadius() const { return 12; }
    double pillInset() const { return 5; }
    double dotGap() const { return 5; }
    double currentDotSize() const { return 10; }
    QColor currentDotColor() const { return m_currentDotColor; }
    double otherDotSize() const { return m_otherDotSize; }
    QColor otherDotFill() const { return m_otherDotFill; }
    QColor otherDotBorder() const { return m_otherDotBorder; }
    double otherDotBorderWidth() const { return m_otherDotBorderWidth; }
    double textPillWidth() const { return 50; }
    double textPillHeight() const { return 20; }
    QFont textFont() const { return m_textFont; }
    QColor textColor() const { return m_textColor; }

public slots:
    // Reads the colours and fonts of the live design again.
    void refresh();

signals:
    void countChanged();
    void currentChanged();
    void changed();

private:
    int m_count = 0;
    int m_current = 0;
    QColor m_pillColor;
    QColor m_currentDotColor;
    double m_otherDotSize = 10;
    QColor m_otherDotFill;
    QColor m_otherDotBorder;
    double m_otherDotBorderWidth = 0;
    QFont m_textFont;
    QColor m_textColor;
};
