/*
 * Renders a square shadow image for QML from the recipe passed as the image id:
 * "radius/margin/slice/layers". The layers are separated by ";", and each has five values: dx, dy,
 * blur, spread and opacity. Each layer draws the rounded panel as an antialiased alpha mask in a
 * square of side 2*slice+1, blurs it, scales it by its opacity and composites it over the earlier
 * layers. The result is black carrying the combined alpha. Any malformed recipe yields a null
 * image.
 */
#include "ShadowImageProvider.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {
namespace {

struct ShadowLayer {
    double dx = 0, dy = 0, blur = 0, spread = 0, opacity = 0;
};

// Three box blurs approximate a Gaussian of the given standard deviation.
void boxBlurAlpha(std::vector<float>& alpha, int width, int height, double sigma)
{
    // A sigma of zero or less leaves the mask unblurred.
    if (sigma <= 0)
        return;
    // The ideal box width for three passes is sqrt(12·σ²/3 + 1), and halving it gives the radius;
    // for σ 4 that is sqrt(65)/2 ≈ 4.03, so radius 4, a width of 9, and never less than 1.
    const int radius = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)));
    std::vector<float> line;
    auto pass = [&](bool horizontal) {
        const int length = horizontal ? width : height;
        const int lines = horizontal ? height : width;
        // Each line is copied first, so the running sum reads the original values while the
        // results overwrite alpha in place.
        line.resize(length);
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> float& {
                return horizontal ? alpha[l * width + i] : alpha[i * width + l];
            };
            for (int i = 0; i < length; ++i)
                line[i] = at(i);
            double sum = 0;
            // The window for index 0 spans -radius to radius, and pixels outside the image count
            // as zero, so the shadow fades out toward the edges.
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < length) ? line[i] : 0.0;
            for (int i = 0; i < length; ++i) {
                at(i) = float(sum / (2 * radius + 1));
                // The window slides by one pixel: the pixel leaving on the left is subtracted and
                // the one entering on the right is added. in is never negative, so only its upper
                // bound needs checking.
                const int out = i - radius, in = i + radius + 1;
                sum -= (out >= 0 && out < length) ? line[out] : 0.0;
                sum += (in < length) ? line[in] : 0.0;
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

} // namespace

QImage renderShadowNinePatch(const QString& recipe)
{
    const QStringList parts = recipe.split(u'/');
    if (parts.size() != 4)
        return {};
    bool ok1 = false, ok2 = false, ok3 = false;
    const double radius = parts[0].toDouble(&ok1);
    const int margin = parts[1].toInt(&ok2);
    const int slice = parts[2].toInt(&ok3);
    // A slice above the margin keeps the panel at least 3 pixels wide, since its width is
    // 2*(slice-margin)+1. The cap of 512 limits the side to 1025.
    if (!ok1 || !ok2 || !ok3 || margin < 0 || slice <= margin || slice > 512)
        return {};
    std::vector<ShadowLayer> layers;
    // An empty layer list is accepted and gives a fully transparent image. The layer values are
    // not checked, so an unparsable number reads as 0.
    for (const QString& text : parts[3].split(u';', Qt::SkipEmptyParts)) {
        const QStringList v = text.split(u',');
        if (v.size() != 5)
            return {};
        layers.push_back(
            {v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble(), v[4].toDouble()});
    }

    // For example, slice 20 and margin 8 give side 41 and a panel from 8 to 33, 25 pixels across.
    const int side = 2 * slice + 1;
    const QRectF panel(margin, margin, side - 2 * margin, side - 2 * margin);
    std::vector<float> total(std::size_t(side) * side, 0.0f);
    for (const ShadowLayer& layer : layers) {
        QImage mask(side, side, QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter painter(&mask);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF shape = panel.adjusted(-layer.spread, -layer.spread, layer.spread, layer.spread)
                                     .translated(layer.dx, layer.dy);
            // A negative spread shrinks the corner radius too, but never below 0.
            const double r = std::max(0.0, radius + layer.spread);
            QPainterPath path;
            path.addRoundedRect(shape, r, r);
            painter.fillPath(path, Qt::black);
        }
        std::vector<float> alpha(std::size_t(side) * side);
        for (int y = 0; y < side; ++y) {
            const uchar* row = mask.constScanLine(y);
            for (int x = 0; x < side; ++x)
                alpha[y * side + x] = row[x] / 255.0f;
        }
        // The layer's blur is halved to give the standard deviation.
        boxBlurAlpha(alpha, side, side, layer.blur / 2.0);
        for (std::size_t i = 0; i < total.size(); ++i) {
            const float a = alpha[i] * float(layer.opacity);
            // Layers combine like "over" compositing: two layers of alpha 0.5 give 0.5 + 0.5·0.5 =
            // 0.75.
            total[i] = total[i] + a * (1.0f - total[i]);
        }
    }

    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            row[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(total[y * side + x] * 255)), 0, 255));
    }
    return image;
}

ShadowImageProvider::ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage ShadowImageProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    QImage image = renderShadowNinePatch(id);
    // Reports the size of the rendered image; the requested size is ignored.
    if (size)
        *size = image.size();
    return image;
}

} // namespace velmora
