/*
 * Draws a debugging view of a scene: physics shapes, trigger names, joints, contacts, registered
 * extra sources and the pointer. Draw opens the batch, hands one DebugCanvas to each of these in
 * turn and closes the batch again. The canvas takes positions in world units but line widths, dots
 * and text in screen pixels, converted through _pixel, so they keep their size on screen at any
 * zoom. The on/off flag, the sources and the label pictures are shared by the whole program and
 * not kept per scene.
 */
#include "engine/physics/DebugOverlay.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/physics/Box2DBridge.h"
#include "engine/physics/PhysicsWorld2D.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/Texture.h"
#include "engine/ui/FontLibrary.h"

namespace quibo {

namespace {

// Draw does not look at this flag; it is only stored and reported.
bool g_enabled = false;

// Created on first use, so a source can be registered even while other globals are still being set
// up. The map also makes the sources draw in key order.
std::map<std::string, DebugOverlay::Source>& Sources() {
    static std::map<std::string, DebugOverlay::Source> sources;
    return sources;
}

constexpr float kLinePixels = 2.0f;
constexpr int kLabelPixels = 13;

// White text pictures by their words (tinted when drawn); null where the font cannot draw it.
const Texture* LabelTexture(const std::string& text) {
    static std::map<std::string, std::unique_ptr<Texture>> labels;
    if (auto it = labels.find(text); it != labels.end()) return it->second.get();
    if (labels.size() > 512) labels.clear();  // a scene that names objects endlessly must not grow this forever
    // Taken after the clear above, which would have destroyed it. The slot starts out null, so
    // every early return below leaves a remembered failure, and the same text is not rendered
    // again on each frame.
    std::unique_ptr<Texture>& slot = labels[text];
    TTF_Font* font = ui::FontLibrary::Get("", kLabelPixels);
    if (!font || text.empty()) return nullptr;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return nullptr;
    // Fixes the byte order to red, green, blue, alpha on every platform, to match the texture
    // format below.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return nullptr;
    // SDL may pad its rows, so pitch can exceed width times 4. Copying row by row drops the
    // padding: a picture 10 pixels wide takes exactly 40 bytes a row in `packed`.
    const size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
    std::vector<std::uint8_t> packed(rowBytes * static_cast<size_t>(rgba->h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(packed.data() + rowBytes * static_cast<size_t>(y),
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<size_t>(rgba->pitch) * static_cast<size_t>(y),
                    rowBytes);
    SDL_UnlockSurface(rgba);
    auto texture = Texture::Create(rgba->w, rgba->h, TextureFormat::RGBA32, FilterMode::Bilinear);
    SDL_FreeSurface(rgba);
    // A failed upload leaves the slot null, like a failed rendering.
    if (texture->UploadRGBA(packed)) slot = std::move(texture);
    return slot.get();
}
constexpr int kCircleSegments = 28;

Color WithAlpha(Color c, float a) {
    c.a = a;
    return c;
}

// Takes a point from the body's frame to world space.
Vec2 At(const b2Transform& xf, const b2Vec2& v) { return box2d_bridge::FromB2(b2Mul(xf, v)); }

void DrawFixture(DebugCanvas& canvas, const b2Fixture& fixture, const b2Transform& xf) {
    const Collider2D* collider = box2d_bridge::ColliderOf(&fixture);
    // A fixture with no collider behind it is drawn in the colour of layer 0.
    const int layer = collider ? collider->GetObject().Layer() : 0;
    const Color color = DebugOverlay::LayerColor(layer);
    // Solids are filled; triggers are a faint wash with the same outline, so the two read
    // apart at a glance while the colour still says the layer.
    const Color fill = WithAlpha(color, fixture.IsSensor() ? 0.12f : 0.35f);
    const b2Shape* shape = fixture.GetShape();
    switch (shape->GetType()) {
        case b2Shape::e_circle: {
            const auto* c = static_cast<const b2CircleShape*>(shape);
            const Vec2 center = At(xf, c->m_p);
            canvas.Circle(center, c->m_radius, fill, color);
            // A spoke shows how a rolling wheel turns.
            canvas.Line(center, center + box2d_bridge::FromB2(b2Mul(xf.q, b2Vec2(c->m_radius, 0))), color);
            break;
        }
        case b2Shape::e_polygon: {
            const auto* p = static_cast<const b2PolygonShape*>(shape);
            // Box2D itself caps a polygon at this many vertices, so the array cannot overflow.
            Vec2 points[b2_maxPolygonVertices];
            for (int i = 0; i < p->m_count; ++i) points[i] = At(xf, p->m_vertices[i]);
            canvas.Polygon(std::span<const Vec2>(points, static_cast<size_t>(p->m_count)), fill, color);
            break;
        }
        case b2Shape::e_edge: {
            const auto* e = static_cast<const b2EdgeShape*>(shape);
            canvas.Line(At(xf, e->m_vertex1), At(xf, e->m_vertex2), color);
            break;
        }
        case b2Shape::e_chain: {
            const auto* c = static_cast<const b2ChainShape*>(shape);
            std::vector<Vec2> points(static_cast<size_t>(std::max(c->m_count, 0)));
            for (int i = 0; i < c->m_count; ++i) points[static_cast<size_t>(i)] = At(xf, c->m_vertices[i]);
            // Left open even for a loop: Box2D stores a looped chain with its first vertex
            // repeated at the end, so the points close it themselves.
            canvas.Polyline(points, false, color);
            break;
        }
        default: break;
    }
}

void DrawPhysics(DebugCanvas& canvas, b2World& world) {
    // Remembers just the last collider labelled, so a trigger made of several shapes gets one
    // label as long as its fixtures follow one another in the body's list.
    const Collider2D* labelled = nullptr;
    for (const b2Body* body = world.GetBodyList(); body; body = body->GetNext())
        for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            DrawFixture(canvas, *f, body->GetTransform());
            // A trigger volume says which object it is, once however many shapes it has.
            const Collider2D* collider = box2d_bridge::ColliderOf(f);
            if (!f->IsSensor() || !collider || collider == labelled) continue;
            labelled = collider;
            const Bounds2D b = collider->Bounds();
            canvas.Label({b.Center().x, b.max.y}, DebugOverlay::TriggerLabel(collider->GetObject()),
                         DebugOverlay::LayerColor(collider->GetObject().Layer()));
        }

    for (b2Joint* joint = world.GetJointList(); joint; joint = joint->GetNext()) {
        const Vec2 a = box2d_bridge::FromB2(joint->GetAnchorA());
        const Vec2 b = box2d_bridge::FromB2(joint->GetAnchorB());
        const Vec2 bodyA = box2d_bridge::FromB2(joint->GetBodyA()->GetPosition());
        const Vec2 bodyB = box2d_bridge::FromB2(joint->GetBodyB()->GetPosition());
        // The world end of a pinned joint is the fixture-less anchor body at the origin: no arm to it.
        if (joint->GetBodyA()->GetFixtureList()) canvas.Line(bodyA, a, WithAlpha(DebugOverlay::kJointColor, 0.6f));
        if (joint->GetBodyB()->GetFixtureList()) canvas.Line(bodyB, b, WithAlpha(DebugOverlay::kJointColor, 0.6f));
        canvas.Line(a, b, DebugOverlay::kJointColor);
        // The ring marks the anchor on body A and the dot the one on body B. In a hinge that
        // holds, the dot sits inside the ring; a visible line between them shows how far the
        // anchors have drifted apart.
        canvas.Circle(a, 5 * canvas.Pixel(), Color::Clear(), DebugOverlay::kJointColor);
        canvas.Dot(b, 4, DebugOverlay::kJointColor);
    }

    for (b2Contact* contact = world.GetContactList(); contact; contact = contact->GetNext()) {
        // Box2D's list also holds pairs whose bounding boxes overlap while the shapes do not
        // touch, and those have no points to show.
        if (!contact->IsTouching() || !contact->IsEnabled()) continue;
        if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) continue;
        b2WorldManifold m;
        contact->GetWorldManifold(&m);
        const Vec2 normal = box2d_bridge::FromB2(m.normal);
        // The world manifold carries no count, so it comes from the local one; entries past it
        // hold nothing meaningful. The normal points from fixture A to fixture B.
        for (int i = 0; i < contact->GetManifold()->pointCount; ++i) {
            const Vec2 p = box2d_bridge::FromB2(m.points[i]);
            canvas.Dot(p, 6, DebugOverlay::kContactColor);
            canvas.Line(p, p + normal * (14 * canvas.Pixel()), DebugOverlay::kContactColor);
        }
    }
}

}  // namespace

// _pixel is the length of one screen pixel in world units: at 50 pixels per unit it is 0.02, and a
// 2-pixel line is 0.04 wide.
DebugCanvas::DebugCanvas(SpriteBatch& batch, const Camera2D& view) : _batch(batch), _pixel(1.0f / view.PixelsPerUnit()) {}

void DebugCanvas::Polyline(std::span<const Vec2> points, bool loop, Color color) {
    if (points.size() < 2) return;
    LineStyle style;
    style.startWidth = style.endWidth = kLinePixels * _pixel;
    style.startColor = style.endColor = color;
    style.loop = loop;
    _batch.DrawLine(points, style, {});
}

void DebugCanvas::Line(Vec2 a, Vec2 b, Color color) {
    const Vec2 points[2] = {a, b};
    Polyline(points, false, color);
}

void DebugCanvas::Polygon(std::span<const Vec2> outline, Color fill, Color outlineColor) {
    // Fewer than three points enclose no area, so they are drawn as an open line, or not at all
    // for a single point.
    if (outline.size() < 3) {
        Polyline(outline, false, outlineColor);
        return;
    }
    // The fill goes first so that the outline is drawn over it; a fill with zero alpha is skipped.
    if (fill.a > 0) _batch.DrawPolygon(outline, fill, {});
    Polyline(outline, true, outlineColor);
}

void DebugCanvas::Rect(Vec2 min, Vec2 max, Color color) {
    // The corners run round the box in order; swapping two neighbours would draw crossing lines.
    const Vec2 points[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
    Polyline(points, true, color);
}

void DebugCanvas::Circle(Vec2 center, float radius, Color fill, Color outlineColor) {
    Vec2 points[kCircleSegments];
    for (int i = 0; i < kCircleSegments; ++i) {
        // Each step is 1/28 of a turn, so i = 7 lands a quarter turn on, straight above the
        // centre. The first point is not repeated because Polygon closes the loop.
        const float t = 6.2831853f * static_cast<float>(i) / kCircleSegments;
        points[i] = center + Vec2{std::cos(t), std::sin(t)} * radius;
    }
    Polygon(points, fill, outlineColor);
}

void DebugCanvas::Cross(Vec2 p, float pixels, Color color) {
    // `pixels` is the full length of each stroke: 18 reaches 9 pixels to either side of the point.
    const float h = 0.5f * pixels * _pixel;
    Line(p - Vec2{h, 0}, p + Vec2{h, 0}, color);
    Line(p - Vec2{0, h}, p + Vec2{0, h}, color);
}

void DebugCanvas::Label(Vec2 p, const std::string& text, Color color) {
    const Texture* t = LabelTexture(text);
    if (!t) return;
    const Vec2 size{static_cast<float>(t->Width()) * _pixel, static_cast<float>(t->Height()) * _pixel};
    // Raises the picture by half its height plus a gap of 2 pixels. At 50 pixels per unit, a text
    // 16 pixels high moves up by (8 + 2) / 50 = 0.2 units.
    _batch.DrawTexture(*t, p + Vec2{0, size.y * 0.5f + 2 * _pixel}, size, 0, color, {});
}

void DebugCanvas::Dot(Vec2 p, float pixels, Color color) {
    // `pixels` is the side of the square, so each corner lies half of that away on both axes.
    const float h = 0.5f * pixels * _pixel;
    const Vec2 points[4] = {p + Vec2{-h, -h}, p + Vec2{h, -h}, p + Vec2{h, h}, p + Vec2{-h, h}};
    _batch.DrawPolygon(points, color, {});
}

std::string DebugOverlay::TriggerLabel(const Object& object) {
    // The game's ids (a picker's, a flag's, a hint board's page) are what a level designer
    // matches against the save record, so they stand beside the name.
    std::string label = object.Name();
    SaveContext ctx;
    for (const auto& c : object.Components()) {
        const ComponentType* type = c->Type();
        if (!type) continue;
        for (const char* field : {"id", "page"})
            if (const FieldInfo* f = type->FindField(field)) {
                // Reads the value through the field's own save writer, so the label shows what a
                // save would hold. Values that are not whole numbers are left out. An object named
                // Door with a component whose id is 7 becomes "Door id 7".
                const nlohmann::json v = f->write(*c, ctx);
                if (v.is_number_integer()) label += std::string(" ") + field + " " + std::to_string(v.get<long long>());
            }
    }
    return label;
}

bool DebugOverlay::Enabled() { return g_enabled; }
void DebugOverlay::SetEnabled(bool on) { g_enabled = on; }
void DebugOverlay::Toggle() { g_enabled = !g_enabled; }

void DebugOverlay::SetSource(const std::string& key, Source source) {
    // An empty source removes the key, and a used key has its source replaced, so registering
    // twice does not draw twice.
    if (source)
        Sources()[key] = std::move(source);
    else
        Sources().erase(key);
}

Color DebugOverlay::LayerColor(int layer) {
    // Golden-angle hue steps from green: layer 0 (the default) is a clear green.
    const float hue = std::fmod(0.33f + 0.618034f * static_cast<float>(std::clamp(layer, 0, 31)), 1.0f) * 6.0f;
    // Rises from 0 to 1 and falls back over every two sectors, which makes neighbouring sectors
    // meet without a jump. Layer 0 gets 0.02, so its colour is about (0.17, 1, 0.15).
    const float x = 1.0f - std::fabs(std::fmod(hue, 2.0f) - 1.0f);
    const int sector = static_cast<int>(hue) % 6;
    static constexpr float lo = 0.15f;
    const float mid = lo + (1 - lo) * x;
    // In every sector one channel is full, one stays at `lo` and the third takes `mid`; keeping
    // `lo` above zero softens the colours.
    switch (sector) {
        case 0: return {1, mid, lo, 1};
        case 1: return {mid, 1, lo, 1};
        case 2: return {lo, 1, mid, 1};
        case 3: return {lo, mid, 1, 1};
        case 4: return {mid, lo, 1, 1};
        default: return {1, lo, mid, 1};
    }
}

void DebugOverlay::Draw(Scene& scene, SpriteBatch& batch, const Camera2D& view) {
    batch.Begin(view);
    DebugCanvas canvas(batch, view);
    // A scene without a physics world skips this part and still gets its sources and the pointer.
    if (PhysicsWorld2D* physics = scene.FindSystem<PhysicsWorld2D>()) DrawPhysics(canvas, physics->Box2DWorld());
    for (auto& [key, source] : Sources()) source(scene, canvas);
    // Drawn last, after the shapes and the sources, at the world position under the pointer in
    // this same view.
    canvas.Cross(view.ScreenToWorld(Pointer::Position()), 18, kPointerColor);
    batch.End();
}

}  // namespace quibo
