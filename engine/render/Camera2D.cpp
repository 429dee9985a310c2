/*
 * Converts between world units and pixels for a rotated orthographic view. Both point conversions
 * share PixelsPerUnit and the viewport centre and undo each other; WorldToPixels expresses the
 * forward mapping as one matrix, with y flipped.
 */
#include "engine/render/Camera2D.h"

#include <algorithm>
#include <cmath>

namespace quibo {

void Camera2D::SetViewport(int pixelWidth, int pixelHeight) {
    // At least one pixel each way keeps the aspect ratio and the scale from becoming zero or
    // dividing by zero.
    _pixelWidth = std::max(1, pixelWidth);
    _pixelHeight = std::max(1, pixelHeight);
}

Vec3 Camera2D::WorldToScreenPoint(Vec3 world) const {
    // With the default 1280×720 viewport and size 5 the scale is 72, so a point one unit right of
    // an unrotated camera lands at (712, 360).
    const Vec2 view = Vec2::Rotate(world.XY() - position.XY(), -rotation);
    const float ppu = PixelsPerUnit();
    return {view.x * ppu + 0.5f * _pixelWidth, view.y * ppu + 0.5f * _pixelHeight, world.z - position.z};
}

Vec3 Camera2D::ScreenToWorldPoint(Vec3 screen) const {
    const float ppu = PixelsPerUnit();
    const Vec2 view{(screen.x - 0.5f * _pixelWidth) / ppu, (screen.y - 0.5f * _pixelHeight) / ppu};
    const Vec2 world = position.XY() + Vec2::Rotate(view, rotation);
    return {world.x, world.y, position.z + screen.z};
}

Ray Camera2D::ScreenPointToRay(Vec2 screen) const {
    return {ScreenToWorldPoint(Vec3(screen, nearClipPlane)), Vec3(0, 0, 1)};
}

Affine2D Camera2D::WorldToPixels() const {
    const float ppu = PixelsPerUnit();
    // Flip y for SDL's top-left origin, scale, rotate by −rotation, and move the camera to 0.
    const Affine2D toPixels{ppu, 0, 0, -ppu, 0.5f * _pixelWidth, 0.5f * _pixelHeight};
    const Affine2D view = Affine2D::TRS({}, -rotation, {1, 1}) * Affine2D{1, 0, 0, 1, -position.x, -position.y};
    return toPixels * view;
}

WorldRect Camera2D::VisibleBounds() const {
    const float r = rotation * 0.017453292519943295f;
    const float c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
    const float hw = HalfWidth(), hh = orthographicSize;
    // Projects the rotated half-extents onto the axes. At 90 degrees c is about 0 and s about 1,
    // so width and height swap.
    const float ex = hw * c + hh * s, ey = hw * s + hh * c;
    return {{position.x - ex, position.y - ey}, {position.x + ex, position.y + ey}};
}

Camera2D Camera2D::ScreenSpace(int pixelWidth, int pixelHeight) {
    Camera2D camera;
    camera.SetViewport(pixelWidth, pixelHeight);
    camera.position = {0.5f * camera._pixelWidth, 0.5f * camera._pixelHeight, -10};
    // Half the pixel height makes PixelsPerUnit exactly 1.
    camera.orthographicSize = 0.5f * camera._pixelHeight;
    return camera;
}

}  // namespace quibo
