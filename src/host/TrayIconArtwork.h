#pragma once

#include "DBusTrayTypes.h"

#include <QString>
#include <QTemporaryDir>

namespace velmora {

// The tray glyph where panels can find it: a symbolic icon in a folder of our own (panels look up
// IconName in IconThemePath), and the same glyph as 106 × 106 pixels for panels that want an image.
// The folder is removed when this object goes.
class TrayIconArtwork {
public:
    // Throws std::runtime_error when the glyph cannot be read or written.
    TrayIconArtwork();

    QString themePath() const { return m_folder.path(); }
    QString iconName() const { return QStringLiteral("velmora-symbolic"); }
    const DBusImage& pixmap() const { return m_pixmap; }

private:
    QTemporaryDir m_folder;
    DBusImage m_pixmap;
};

// The glyph at the given size as ARGB32 pixels in network byte order.
DBusImage renderTrayGlyph(int size);

} // namespace velmora
