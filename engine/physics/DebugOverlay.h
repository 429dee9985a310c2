#pragma once
// A see-through drawing of the physics world over the scene, for building and checking levels:
// every collider (solids filled, triggers outlined, both in their layer's colour), trigger
// volumes named with their game ids, hinge joints and their anchors, the contact points of
// touching solids and the pointer's world point. Game code adds its own marks (the camera's
// clamp rectangle, paths, the bound control point) through sources.
//
// Off by default. The render system draws it after the world and before the HUD, and only
// while it is on, so it costs one test a frame when off.
#include <functional>
#include <span>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/render/Camera2D.h"

namespace quibo {

class Object;
class Scene;
class SpriteBatch;

/// World-space marks of a fixed pixel thickness, whatever the camera's zoom.
class DebugCanvas {
public:
    DebugCanvas(SpriteBatch& batch, const Camera2D& view);
    void Line(Vec2 a, Vec2 b, Color color);
    void Polyline(std::span<const Vec2> points, bool loop, Color color);
    /// Filled (either winding) when `fill` has alpha, outlined in `outline`.
    void Polygon(std::span<const Vec2> outline, Color fill, Color outlineColor);
    void Rect(Vec2 min, Vec2 max, Color color);
    void Circle(Vec2 center, float radius, Color fill, Color outlineColor);
    /// A cross `pixels` wide at a world point.
    void Cross(Vec2 p, float pixels, Color color);
    /// A filled square `pixels` wide at a world point.
    void Dot(Vec2 p, float pixels, Color color);
    /// `text` in a small font, centred above a world point; labels are kept between frames.
    void Label(Vec2 p, const std::string& text, Color color);
    /// World units of one pixel.
    float Pixel() const { return _pixel; }

private:
    SpriteBatch& _batch;
    float _pixel;
};

class DebugOverlay {
public:
    static bool Enabled();
    static void SetEnabled(bool on);
    static void Toggle();

    /// Adds (or, under the same key, replaces) a drawing of the game's own over the physics.
    using Source = std::function<void(Scene&, DebugCanvas&)>;
    static void SetSource(const std::string& key, Source source);

    /// What a trigger volume is labelled: its object's name, then each integer "id" or "page"
    /// field of its components ("Flag0 id 1").
    static std::string TriggerLabel(const Object& object);

    /// The colour of a physics layer (0..31): far-apart hues so that neighbours differ.
    static Color LayerColor(int layer);
    static constexpr Color kJointColor{1.0f, 0.85f, 0.1f, 1};
    static constexpr Color kContactColor{1.0f, 0.15f, 0.15f, 1};
    static constexpr Color kPointerColor{1.0f, 0.3f, 1.0f, 1};

    /// Draws the scene's physics world as `view` sees it, in a pass of its own on `batch`.
    static void Draw(Scene& scene, SpriteBatch& batch, const Camera2D& view);
};

}  // namespace quibo
