#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The debug screen's state and actions: design overrides, the configuration source, slow
// requests, the log file and the reset. Its texts are fixed (no translation).
class ScreenDebugModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentPreset READ currentPreset NOTIFY changed FINAL)
    Q_PROPERTY(QString selectedPreset READ selectedPreset NOTIFY changed FINAL)
    Q_PROPERTY(QString currentTheme READ currentTheme NOTIFY changed FINAL)
    Q_PROPERTY(QString selectedTheme READ selectedTheme NOTIFY changed FINAL)
    Q_PROPERTY(QStringList presetChoices READ presetChoices CONSTANT FINAL)
    Q_PROPERTY(QStringList themeChoices READ themeChoices CONSTANT FINAL)
    Q_PROPERTY(bool useDefaultConfig READ useDefaultConfig NOTIFY changed FINAL)
    Q_PROPERTY(bool showLoadControls READ showLoadControls NOTIFY changed FINAL)
    Q_PROPERTY(bool showUseBuiltIn READ showUseBuiltIn NOTIFY changed FINAL)
    Q_PROPERTY(QString url READ url NOTIFY fieldsChanged FINAL)
    Q_PROPERTY(QString secret READ secret NOTIFY fieldsChanged FINAL)
    Q_PROPERTY(bool slowRequests READ slowRequests NOTIFY changed FINAL)
    Q_PROPERTY(QString slowRequestsUrl READ slowRequestsUrl NOTIFY fieldsChanged FINAL)
    Q_PROPERTY(QString slowRequestsMs READ slowRequestsMs NOTIFY fieldsChanged FINAL)
    Q_PROPERTY(bool savedLogsInFile READ savedLogsInFile NOTIFY changed FINAL)
    // The debug icon on the views, until the next start (the home screen turns it off then).
    Q_PROPERTY(bool debugIconShown READ debugIconShown NOTIFY changed FINAL)
    Q_PROPERTY(QStringList logFilters READ logFilters CONSTANT FINAL)

public:
    using CloseAction = std::function<void()>;

    explicit ScreenDebugModel(QObject *parent = nullptr);

    QString currentPreset() const;
    QString selectedPreset() const;
    QString currentTheme() const;
    QString selectedTheme() const;
    QStringList presetChoices() const;
    QStringList themeChoices() const;
    bool useDefaultConfig() const;
    bool showLoadControls() const { return !useDefaultConfig(); }
    bool showUseBuiltIn() const;
    QString url() const { return m_url; }
    QString secret() const { return m_secret; }
    bool slowRequests() const;
    QString slowRequestsUrl() const { return m_slowUrl; }
    QString slowRequestsMs() const { return m_slowMs; }
    bool savedLogsInFile() const;
    bool debugIconShown() const;
    QStringList logFilters() const;

    // Fills the fields from the stored values (the secret from protected storage).
    Q_INVOKABLE void open();
    Q_INVOKABLE void choosePreset(const QString &choice);
    Q_INVOKABLE void chooseTheme(const QString &choice);
    Q_INVOKABLE void setUseDefaultConfig(bool value);
    Q_INVOKABLE void setSlowRequests(bool value);
    Q_INVOKABLE void setSlowRequestsUrl(const QString &text);
    Q_INVOKABLE void setSlowRequestsMs(const QString &text);
    Q_INVOKABLE void switchSavedLogsInFile();
    Q_INVOKABLE void setDebugIconShown(bool value);
    // "Загрузить конфиг": fetch, remember the source, set the configuration, toast.
    Q_INVOKABLE void loadConfig(const QString &url, const QString &secret);
    // "Использовать встроенный конфиг": forget the source, start the configuration again and
    // close the program.
    Q_INVOKABLE void useBuiltInConfig();
    // "Сбросить": clears the stored authorisation and the plug-in payload.
    Q_INVOKABLE void reset();

    // What closes the program (tests replace it).
    static void setCloseAction(CloseAction action);

signals:
    void changed();
    void fieldsChanged();
    void configLoaded();
    void configFailed();

private:
    QString m_url;
    QString m_secret;
    QString m_slowUrl;
    QString m_slowMs;
};
