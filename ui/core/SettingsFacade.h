/*
 * Declares the QML view of the settings store: one readable format property with its signal, and
 * an invokable fetch.
 */
#pragma once

#include "ui/foundation/Subscription.h"

#include <QObject>
#include <QString>

namespace velmora {

class SettingsStore;

// The settings store as QML sees it.
class SettingsFacade : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString timeFormat READ timeFormat NOTIFY timeFormatChanged)
public:
    explicit SettingsFacade(SettingsStore& store, QObject* parent = nullptr);

    QString timeFormat() const;

    Q_INVOKABLE void fetchSettings();

signals:
    void timeFormatChanged();

private:
    SettingsStore& m_store;
    // Keeps the listener that emits timeFormatChanged; constructed after m_store.
    Subscription m_subscription;
};

} // namespace velmora
