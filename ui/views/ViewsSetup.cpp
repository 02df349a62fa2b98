/*
 * Imports the static views QML plugin and installs the style module on an engine.
 */
#include "ViewsSetup.h"

#include "ui/style/StyleSetup.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Velmora_ViewsPlugin)

namespace velmora {

void installViews(QQmlEngine& engine)
{
    installStyle(engine);
}

} // namespace velmora
