#pragma once

#include <QObject>
#include <QString>

#include <vector>

namespace velmora {

struct TrayMenuItem {
    // Empty for a separator.
    QString id;
    QString label;
    bool enabled = true;

    bool isSeparator() const { return id.isEmpty(); }
};

// The tray's menu as data: every tray implementation draws it and reports the chosen item here.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    explicit TrayMenu(std::vector<TrayMenuItem> items, QObject* parent = nullptr);

    const std::vector<TrayMenuItem>& items() const { return m_items; }
    // Position of the item with this id, or -1.
    int indexOf(const QString& id) const;

    // Does nothing when the flag is unchanged or no item has the id.
    void setEnabled(const QString& id, bool enabled);
    bool isEnabled(const QString& id) const;

    // Called by a tray when the user chooses an item; disabled items and separators are ignored.
    void choose(const QString& id);

signals:
    void itemChanged(int index);
    void chosen(const QString& id);

private:
    std::vector<TrayMenuItem> m_items;
};

// Open Velmora, Sign out (disabled until a user is signed in), a separator, Quit Velmora.
std::vector<TrayMenuItem> velmoraTrayMenuItems();

// A handle on one item of the menu, as kept in TrayState.
class TrayMenuItemHandle {
public:
    TrayMenuItemHandle(TrayMenu& menu, QString id) : m_menu(&menu), m_id(std::move(id)) {}
    void setEnabled(bool enabled) const { m_menu->setEnabled(m_id, enabled); }
    bool isEnabled() const { return m_menu->isEnabled(m_id); }

private:
    TrayMenu* m_menu;
    QString m_id;
};

} // namespace velmora
