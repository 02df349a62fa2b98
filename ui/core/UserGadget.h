#pragma once

#include "Records.h"

#include <QObject>

namespace velmora {

// The signed-in user as QML reads it; every field empty while nobody is signed in.
class UserGadget {
    Q_GADGET
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString email READ email CONSTANT)
public:
    UserGadget() = default;
    explicit UserGadget(User user) : m_user(std::move(user)) {}

    QString id() const { return m_user.id; }
    QString name() const { return m_user.name; }
    QString email() const { return m_user.email; }

    bool operator==(const UserGadget&) const = default;

private:
    User m_user;
};

} // namespace velmora
