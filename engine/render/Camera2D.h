#pragma once
// The game's orthographic camera: looks along +z from `position`, shows `orthographicSize`
// world units above and below its centre, rotated about the view axis by `rotation` degrees.
//
// Screen points are in drawable pixels with the origin at the bottom-left, as the game's
// formulas use them; their z is the distance in front of the camera along the view axis.
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Affine2D.h"

namespace quibo {

struct Ray {
    Vec3 origin;
    Vec3 direction;
};

struct WorldRect {
    Vec2 min;
    Vec2 max;
    constexpr bool Overlaps(const WorldRect& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
    }
};

class Camera2D {
public:
    Vec3 position{0, 0, -10};
    float rotation = 0;            ///< degrees about the view axis, counter-clockwise
    float orthographicSize = 5;    ///< half-height of the view in world units
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    float nearClipPlane = 0.3f;    ///< where ScreenPointToRay starts, in front of `position`

    /// Size of the target in pixels; the aspect follows it. Zero sizes are treated as 1.
    void SetViewport(int pixelWidth, int pixelHeight);
    int PixelWidth() const { return _pixelWidth; }
    int PixelHeight() const { return _pixelHeight; }
    /// Width over height of the viewport.
    float Aspect() const { return static_cast<float>(_pixelWidth) / static_cast<float>(_pixelHeight); }
    float HalfWidth() const { return orthographicSize * Aspect(); }
    /// Drawable pixels per world unit.
    float PixelsPerUnit() const { return _pixelHeight / (2.0f * orthographicSize); }

    /// World → screen pixels (origin bottom-left); z = world.z − position.z.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    /// Screen pixels (origin bottom-left, z = distance in front of the camera) → world.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec2 WorldToScreen(Vec2 world) const { return WorldToScreenPoint(Vec3(world)).XY(); }
    Vec2 ScreenToWorld(Vec2 screen) const { return ScreenToWorldPoint(Vec3(screen)).XY(); }
    /// The ray through a screen point: from the near plane, along the view axis (+z).
    Ray ScreenPointToRay(Vec2 screen) const;

    /// World → SDL pixel coordinates (origin top-left, y down): what the batcher draws with.
    Affine2D WorldToPixels() const;
    /// Axis-aligned bounds of what the camera sees (larger than the view when rotated).
    WorldRect VisibleBounds() const;

    /// A camera whose world units are the pixels of a width×height target, origin at its
    /// bottom-left: for drawing HUD and overlays with the same batcher.
    static Camera2D ScreenSpace(int pixelWidth, int pixelHeight);

private:
    int _pixelWidth = 1280;
    int _pixelHeight = 720;
};

}  // namespace quibo
