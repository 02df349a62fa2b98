#pragma once

#include "DBusTrayTypes.h"

#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace velmora {

// The tray glyph where panels can find it: the symbolic icon by its name in the installed icon theme; where
// the theme lacks it (a program run from its build folder), the built-in glyph under the same name in a
// folder of our own (panels look up IconName in IconThemePath), removed when this object goes. Always also
// the glyph as 106 × 106 pixels, for panels that want an image.
class TrayIconArtwork {
public:
    static constexpr const char* installedIconName = "com.corvanta.velmora-symbolic";

    // Throws std::runtime_error when the glyph cannot be read or written.
    TrayIconArtwork();

    // Empty when the installed theme has the icon.
    QString themePath() const { return m_folder ? m_folder->path() : QString(); }
    QString iconName() const { return QString::fromLatin1(installedIconName); }
    const DBusImage& pixmap() const { return m_pixmap; }

private:
    std::optional<QTemporaryDir> m_folder;
    DBusImage m_pixmap;
};

// Whether the hicolor theme in the desktop's data folders (XDG_DATA_HOME, XDG_DATA_DIRS) has this icon.
bool installedThemeHasIcon(const QString& name);

// The glyph at the given size as ARGB32 pixels in network byte order.
DBusImage renderTrayGlyph(int size);

} // namespace velmora
