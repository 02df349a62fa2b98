#pragma once

#include <QQuickImageProvider>

namespace velmora {

// Draws the nine-patch image of a soft box shadow, so that shadows look right with Qt Quick's software
// renderer too (shader effects need a GL renderer). The id carries the whole recipe:
// "<radius>/<margin>/<slice>/<dx,dy,blur,spread,opacity>;<…>" with blur and spread as in CSS box-shadow.
// The image is (2 × slice + 1) pixels square; the panel it belongs under sits `margin` pixels inside.
class ShadowImageProvider final : public QQuickImageProvider {
public:
    ShadowImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// The image for one recipe, or a null image when the recipe cannot be read.
QImage renderShadowNinePatch(const QString& recipe);

} // namespace velmora
