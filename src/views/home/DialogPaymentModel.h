/*
 * Keeps a snapshot of the payment dialog for QML: the wording in a Content, with the colours and
 * fonts beside it. The getters only hand out stored values and the model subscribes to nothing, so
 * its owner has to call rebuild() after the order or the look changes. All properties share one
 * signal, so a single rebuild refreshes the whole dialog.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppContext;

// The payment dialog over both panels: the request to pay with the progress indicator while
// the terminal is at payment, then the thank-you (with the points credited to a client) and
// the check mark once the order is paid. The home screen shows and removes it.
class DialogPaymentModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool paid READ paid NOTIFY changed FINAL)
    Q_PROPERTY(bool withPoints READ withPoints NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString message READ message NOTIFY changed FINAL)
    Q_PROPERTY(QString pointsText READ pointsText NOTIFY changed FINAL)
    Q_PROPERTY(QString pointsWord READ pointsWord NOTIFY changed FINAL)
    Q_PROPERTY(double gapAfterTitle READ gapAfterTitle NOTIFY changed FINAL)
    Q_PROPERTY(double gapAfterMessage READ gapAfterMessage NOTIFY changed FINAL)
    Q_PROPERTY(QColor scrimColor READ scrimColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor successColor READ successColor NOTIFY changed FINAL)
    Q_PROPERTY(QFont titleFont READ titleFont NOTIFY changed FINAL)
    Q_PROPERTY(QFont messageFont READ messageFont NOTIFY changed FINAL)
    Q_PROPERTY(QFont pointsFont READ pointsFont NOTIFY changed FINAL)

public:
    static inline const QString kDoneIcon = QStringLiteral("assets/icons/promo_done.svg");

    // The part that depends on the order alone, apart from translations; being plain values, it
    // can be checked without creating a model.
    struct Content
    {
        bool paid = false;
        // Implies paid and an order with a client; when false, pointsText and pointsWord are
        // empty.
        bool withPoints = false;
        QString title;
        QString message;
        QString pointsText; // "+N" when withPoints
        QString pointsWord; // lower case
        // 10 and 40 apply without points; compute() sets 18 and 26 with them.
        double gapAfterTitle = 10; // design units, height-scaled by the view
        double gapAfterMessage = 40;
    };
    // Accepts null and treats it as a context without an order.
    static Content compute(const AppContext *context);

    explicit DialogPaymentModel(QObject *parent = nullptr);

    // Emits changed() even when the new values equal the old ones.
    Q_INVOKABLE void rebuild();

    // Refers to the member that rebuild() overwrites, so take a copy to compare before and after.
    const Content &content() const { return m_content; }
    bool paid() const { return m_content.paid; }
    bool withPoints() const { return m_content.withPoints; }
    QString title() const { return m_content.title; }
    QString message() const { return m_content.message; }
    QString pointsText() const { return m_content.pointsText; }
    QString pointsWord() const { return m_content.pointsWord; }
    double gapAfterTitle() const { return m_content.gapAfterTitle; }
    double gapAfterMessage() const { return m_content.gapAfterMessage; }
    QColor scrimColor() const { return m_scrimColor; }
    QColor cardColor() const { return m_cardColor; }
    QColor textColor() const { return m_textColor; }
    QColor accentColor() const { return m_accentColor; }
    QColor successColor() const { return m_successColor; }
    QFont titleFont() const { return m_titleFont; }
    QFont messageFont() const { return m_messageFont; }
    QFont pointsFont() const { return m_pointsFont; }

signals:
    // Emitted after the last member is set. The constructor's own emission reaches nobody, so a
    // new listener should read the current values first.
    void changed();

private:
    Content m_content;
    QColor m_scrimColor;
    QColor m_cardColor;
    QColor m_textColor;
    // Derived from the card colour and the points font, so both must be set before it.
    QColor m_accentColor;
    QColor m_successColor;
    QFont m_titleFont;
    QFont m_messageFont;
    // The message font with its pixel size scaled by 24/20; it follows the message font in
    // rebuild().
    QFont m_pointsFont;
};
