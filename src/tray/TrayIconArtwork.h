#pragma once

#include "DBusTrayTypes.h"

#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace velmora {

// The two looks of the glyph: the anchor, and the anchor with a filled dot while a timer runs (panels that
// draw no text beside the icon show that something runs only through the icon).
enum class TrayLook { Idle, Running };

// The tray glyph where panels can find it: the symbolic icons by their names in the installed icon theme;
// where the theme lacks one (a program run from its build folder), the built-in glyphs under the same names
// in a folder of our own (panels look up IconName in IconThemePath), removed when this object goes. Always
// also each glyph as 106 × 106 pixels, for panels that want an image.
class TrayIconArtwork {
public:
    static constexpr const char* installedIconName = "com.corvanta.velmora-symbolic";
    static constexpr const char* installedRunningIconName = "com.corvanta.velmora-running-symbolic";

    // Throws std::runtime_error when a glyph cannot be read or written.
    TrayIconArtwork();

    // Empty when the installed theme has both icons.
    QString themePath() const { return m_folder ? m_folder->path() : QString(); }
    QString iconName(TrayLook look = TrayLook::Idle) const;
    const DBusImage& pixmap(TrayLook look = TrayLook::Idle) const
    {
        return look == TrayLook::Running ? m_runningPixmap : m_pixmap;
    }

private:
    std::optional<QTemporaryDir> m_folder;
    DBusImage m_pixmap;
    DBusImage m_runningPixmap;
};

// Whether the hicolor theme in the desktop's data folders (XDG_DATA_HOME, XDG_DATA_DIRS) has this icon.
bool installedThemeHasIcon(const QString& name);

// The glyph at the given size as ARGB32 pixels in network byte order.
DBusImage renderTrayGlyph(int size, TrayLook look = TrayLook::Idle);
// The glyph's artwork as SVG, from the program's resources.
QString trayGlyphResource(TrayLook look);

} // namespace velmora
