#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// Qt Quick's path parser reads an arc's two flags as ordinary numbers, so the compact form that icon
// drawings use ("a2 2 0 012-2": flags 0 and 1, then x 2) comes out wrong. This rewrites every arc with
// its flags spelled out ("a2 2 0 0 1 2 -2"); everything else is kept as it was.
QString separateArcFlags(const QString& path);

class SvgPathText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString readable(const QString& path) const { return separateArcFlags(path); }
};

} // namespace velmora
