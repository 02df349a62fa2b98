#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace velmora {

class ApplicationInstance;

// org.freedesktop.Application of the running Velmora, as desktops and later starts call it. Its actions are
// the desktop entry's: "toggle" and "quit"; others are ignored.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(ApplicationInstance& instance);

public slots:
    void Activate(const QVariantMap& platformData);
    // Velmora opens no files: this is a plain activation.
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData);

private:
    ApplicationInstance& m_instance;
};

} // namespace velmora
