/*
 * Prepares a QML engine for the Velmora style: links the static style plugin, adds the qrc import
 * path and registers the shadow image provider.
 */
#include "StyleSetup.h"

#include "ShadowImageProvider.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Velmora_StylePlugin)

namespace velmora {

void installStyle(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The check keeps a second call on the same engine from adding a second provider under the
    // same id.
    if (!engine.imageProvider(QStringLiteral("velmora-shadow")))
        engine.addImageProvider(QStringLiteral("velmora-shadow"), new ShadowImageProvider);
}

} // namespace velmora
