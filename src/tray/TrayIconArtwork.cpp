/*
 * Supplies the tray glyph in both forms panels read: rendered pixel buffers and icon names. The
 * constructor renders both looks at 106 pixels. It then checks whether the installed hicolor theme
 * already holds both named icons; if not, it writes both SVGs into a new uniquely named folder so
 * panels can find them by name under a theme path. The adaptor reads the pixmaps, icon names and
 * theme path on each request.
 */
#include "TrayIconArtwork.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace velmora {

namespace {

QString folderTemplate()
{
    // Prefers the per-user runtime folder and falls back to the temp folder when the platform
    // gives none.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    // The trailing XXXXXX is the part replaced to make the folder name unique.
    return base + QStringLiteral("/velmora-tray-XXXXXX");
}

void copyGlyph(const QString& folder, const QString& iconName, TrayLook look)
{
    QFile glyph(trayGlyphResource(look));
    if (!glyph.open(QIODevice::ReadOnly))
        throw std::runtime_error("the tray glyph is missing from the program");
    const QByteArray svg = glyph.readAll();
    // Directly in the theme path and where theme lookups search, as panels differ.
    for (const QString& dir : {folder, folder + QStringLiteral("/hicolor/scalable/apps")}) {
        // A folder that cannot be made shows up as the open failure below.
        QDir().mkpath(dir);
        QFile out(dir + QLatin1Char('/') + iconName + QStringLiteral(".svg"));
        // A short write counts as a failure just like a failed open.
        if (!out.open(QIODevice::WriteOnly) || out.write(svg) != svg.size())
            throw std::runtime_error("could not write the tray glyph to " + out.fileName().toStdString() +
                                     ": " + out.errorString().toStdString());
    }
}

} // namespace

QString trayGlyphResource(TrayLook look)
{
    return look == TrayLook::Running ? QStringLiteral(":/velmora/host/icons/velmora-running-symbolic.svg")
                                     : QStringLiteral(":/velmora/host/icons/velmora-symbolic.svg");
}

DBusImage renderTrayGlyph(int size, TrayLook look)
{
    QSvgRenderer renderer(trayGlyphResource(look));
    if (!renderer.isValid())
        throw std::runtime_error("the tray glyph cannot be drawn");
    // Plain, non-premultiplied ARGB32, which is the pixel form the DBusImage carries.
    QImage image(size, size, QImage::Format_ARGB32);
    // Cleared so that pixels the SVG does not cover have alpha 0 rather than leftover memory.
    image.fill(Qt::transparent);
    {
        // The scope ends the painter before the pixels are read.
        QPainter painter(&image);
        renderer.render(&painter);
    }
    // Four bytes per pixel: at 106 pixels that is 106 × 106 × 4 = 44944 bytes.
    DBusImage result{size, size, QByteArray(size * size * 4, Qt::Uninitialized)};
    auto* out = reinterpret_cast<uchar*>(result.pixels.data());
    for (int y = 0; y < size; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x, out += 4)
            qToBigEndian<quint32>(line[x], out);
    }
    return result;
}

bool installedThemeHasIcon(const QString& name)
{
    // Looks in both the symbolic and the scalable folders; the first match is enough.
    for (const char* folder : {"symbolic", "scalable"}) {
        const QString path = QStringLiteral("icons/hicolor/%1/apps/%2.svg").arg(QLatin1String(folder), name);
        // locate searches every generic data folder, the user's and the system's.
        if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation, path).isEmpty())
            return true;
    }
    return false;
}

TrayIconArtwork::TrayIconArtwork()
    : m_pixmap(renderTrayGlyph(106)), m_runningPixmap(renderTrayGlyph(106, TrayLook::Running))
{
    constexpr TrayLook looks[] = {TrayLook::Idle, TrayLook::Running};
    // When both looks are installed, no folder is made and m_folder stays empty.
    if (std::all_of(std::begin(looks), std::end(looks),
                    [this](TrayLook look) { return installedThemeHasIcon(iconName(look)); }))
        return;
    // Reached when either look is missing; both looks are then written into the new folder.
    m_folder.emplace(folderTemplate());
    if (!m_folder->isValid())
        throw std::runtime_error("could not create a folder for the tray glyph: " +
                                 m_folder->errorString().toStdString());
    for (const TrayLook look : looks)
        copyGlyph(m_folder->path(), iconName(look), look);
}

QString TrayIconArtwork::iconName(TrayLook look) const
{
    // The names are the installed-icon constants, so the copied files and the installed theme use
    // the same names.
    return QString::fromLatin1(look == TrayLook::Running ? installedRunningIconName : installedIconName);
}

} // namespace velmora
