// quibo-mapart: draws a scene's map picture from the scene's own ground, so the map never
// drifts from the level. It reads the scene's Map component for how world units become map
// units (offset, scale), the same rule the map uses to place the creature's icon, and draws
// the 1024 × 1024 map units the fog covers:
//   paper, the solid ground filled in soil and outlined in ink, rocks and stones in stone, the
//   wet walls glue does not hold on in slate, water in blue.
//   quibo-mapart SCENE.json OUT.png [SIZE]     (SIZE pixels across, default 1024)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/assets/SceneFile.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Image.h"
#include "game/GameTypes.h"
#include "game/hud/Map.h"

using namespace quibo;

namespace {

// Channels run from 0 to 1 and stay floats through the drawing, so blended edges are not rounded
// at each step; they become bytes only when Canvas::Save writes the picture.
struct Rgb {
    float r, g, b;
};
constexpr Rgb kPaperLight{0xFF / 255.f, 0xF1 / 255.f, 0xD2 / 255.f};
constexpr Rgb kPaperDark{0xF6 / 255.f, 0xD0 / 255.f, 0x8A / 255.f};
// Soil well apart from the paper's darker corner, so solid and open never read alike.
constexpr Rgb kSoil{0xB8 / 255.f, 0x8B / 255.f, 0x5A / 255.f};
// For solids tagged Slippy, whatever layer they are on.
constexpr Rgb kWet{0x6F / 255.f, 0x87 / 255.f, 0x96 / 255.f};
constexpr Rgb kWater{0x8C / 255.f, 0xC4 / 255.f, 0xD8 / 255.f};
// For every solid that is neither tagged Slippy nor on the Ground layer.
constexpr Rgb kStone{0xD2 / 255.f, 0xCE / 255.f, 0xBE / 255.f};
constexpr Rgb kInk{0x3B / 255.f, 0x2A / 255.f, 0x1E / 255.f};

// A square picture painted in order: what is drawn later covers what lies beneath, so the caller's
// order decides what shows. Coordinates are pixels with y down, and pixel (x, y) is sampled at its
// centre, (x + 0.5, y + 0.5). Shapes may reach past the edges; the parts outside are skipped.
class Canvas {
public:
    explicit Canvas(int size) : _size(size), _rgb(static_cast<std::size_t>(size) * size) {
        // Parchment, lighter toward the upper left where the house light comes from.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // The factor and shift leave a flat patch at both ends of the diagonal. At size
                // 1024 the paper is fully light until x + y is about 157, a little over half dark
                // (0.55) in the middle, and fully dark from about 1733 on.
                const float t = std::clamp((x + y) / (2.0f * size) * 1.3f - 0.1f, 0.0f, 1.0f);
                At(x, y) = Mix(kPaperLight, kPaperDark, t);
            }
    }
    int Size() const { return _size; }

    /// Even-odd fill of a closed outline (pixel coordinates, y down).
    void Fill(const std::vector<Vec2>& poly, Rgb colour) {
        // Fewer than three points enclose nothing. This also guards poly[0] below against an empty
        // outline.
        if (poly.size() < 3) return;
        float top = poly[0].y, bottom = poly[0].y;
        for (Vec2 p : poly) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        std::vector<float> xs;
        // Rows are cut to the picture, so an outline wholly above or below it runs no row at all.
        for (int y = std::max(0, static_cast<int>(top)); y <= std::min(_size - 1, static_cast<int>(bottom)); ++y) {
            const float cy = y + 0.5f;
            xs.clear();
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
                // Counting one end as inside and the other not makes a corner that lies exactly on
                // the row count once where the outline passes through it, and twice or not at all
                // at a tip, so crossings stay even. A level edge never passes the test, so the
                // division is never by zero. For an edge from (2, 1) to (6, 5) and cy 2.5, the
                // crossing is at x = 2 + 1.5 / 4 * 4 = 3.5.
                if ((a.y <= cy) != (b.y <= cy)) xs.push_back(a.x + (cy - a.y) / (b.y - a.y) * (b.x - a.x));
            }
            std::sort(xs.begin(), xs.end());
            // Sorted crossings pair up as entry and exit, and the gaps between pairs stay open,
            // which leaves holes and overlaps unfilled. Writing i + 1 on the left keeps an empty
            // row from wrapping the unsigned size.
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = std::max(0, static_cast<int>(std::ceil(xs[i] - 0.5f)));
                     x <= std::min(_size - 1, static_cast<int>(std::floor(xs[i + 1] - 0.5f))); ++x)
                    At(x, y) = colour;
        }
    }
    void FillCircle(Vec2 c, float r, Rgb colour) {
        for (int y = static_cast<int>(c.y - r - 1); y <= static_cast<int>(c.y + r + 1); ++y)
            for (int x = static_cast<int>(c.x - r - 1); x <= static_cast<int>(c.x + r + 1); ++x)
                if (Inside(x, y)) {
                    // Coverage falls from full to none over one pixel around the rim: with r = 10,
                    // a centre 9.5 away is fully painted, one at 10 is half blended and one at
                    // 10.5 is untouched. The loops reach a pixel further than r to take in that
                    // ring.
                    const float d = std::hypot(x + 0.5f - c.x, y + 0.5f - c.y);
                    Blend(x, y, colour, std::clamp(r + 0.5f - d, 0.0f, 1.0f));
                }
    }
    /// An ink line `width` pixels wide with round ends, anti-aliased.
    void Line(Vec2 a, Vec2 b, float width, Rgb colour) {
        const float half = width / 2;
        const int x0 = static_cast<int>(std::min(a.x, b.x) - half - 1), x1 = static_cast<int>(std::max(a.x, b.x) + half + 1);
        const int y0 = static_cast<int>(std::min(a.y, b.y) - half - 1), y1 = static_cast<int>(std::max(a.y, b.y) + half + 1);
        const Vec2 ab = b - a;
        // The floor keeps a segment of no length from dividing by zero; it comes out as a round
        // dot.
        const float len2 = std::max(ab.x * ab.x + ab.y * ab.y, 1e-6f);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                if (!Inside(x, y)) continue;
                const Vec2 p{x + 0.5f, y + 0.5f};
                // The nearest point of the segment, as a fraction of the way from a to b. Clamping
                // it measures pixels beyond an end from the end point itself, which rounds the
                // ends and lets joined lines meet without a notch.
                const float t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0f, 1.0f);
                const float d = std::hypot(p.x - (a.x + ab.x * t), p.y - (a.y + ab.y * t));
                Blend(x, y, colour, std::clamp(half + 0.5f - d, 0.0f, 1.0f));
            }
    }
    void Outline(const std::vector<Vec2>& poly, bool closed, float width, Rgb colour) {
        // A closed outline gets one more line, from the last point back to the first: four points
        // give four lines closed and three open. An empty outline draws nothing either way.
        for (std::size_t i = 0; i + 1 < poly.size() + (closed ? 1 : 0); ++i) Line(poly[i], poly[(i + 1) % poly.size()], width, colour);
    }
    void CircleOutline(Vec2 c, float r, float width, Rgb colour) {
        // With 48 chords the line strays from the true circle by about 0.2 percent of the radius,
        // a fifth of a pixel at r = 100.
        const int n = 48;
        for (int i = 0; i < n; ++i) {
            const float a0 = 6.2831853f * i / n, a1 = 6.2831853f * (i + 1) / n;
            Line({c.x + r * std::cos(a0), c.y + r * std::sin(a0)}, {c.x + r * std::cos(a1), c.y + r * std::sin(a1)}, width, colour);
        }
    }
    bool Save(const std::string& path) const {
        Image image(_size, _size);
        for (int y = 0; y < _size; ++y)
            for (int x = 0; x < _size; ++x) {
                const Rgb c = _rgb[static_cast<std::size_t>(y) * _size + x];
                auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
                image.Set(x, y, {byte(c.r), byte(c.g), byte(c.b), 255});
            }
        return image.SavePNG(path, PngCompression::Small);
    }

private:
    static Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < _size && y < _size; }
    // Rows are stored one after another and nothing is checked here, so callers must clip first,
    // by Inside or by loop bounds.
    Rgb& At(int x, int y) { return _rgb[static_cast<std::size_t>(y) * _size + x]; }
    void Blend(int x, int y, Rgb c, float alpha) {
        if (alpha > 0) At(x, y) = Mix(At(x, y), c, alpha);
    }
    int _size;
    std::vector<Rgb> _rgb;
};

// Solids that a simulated dynamic body can move have no fixed place and stay off the map. A
// collider without a body counts as static, and so does one whose body is not simulated or not
// dynamic.
bool IsStatic(const Collider2D& c) {
    const Rigidbody2D* body = c.AttachedRigidbody();
    return !body || !body->simulated || body->bodyType != RigidbodyType2D::Dynamic;
}

// Works in place through every nested object and array. Only members of objects are removed; a
// matching string that stands directly in an array stays.
void DropMapPictures(nlohmann::json& j) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end();) {
            // rfind from position 0 tests the prefix alone. Erasing hands back the next member, so
            // the iterator advances in just one of the two branches.
            if (it.value().is_string() && it.value().get<std::string>().rfind("art/maps/", 0) == 0)
                it = j.erase(it);
            else
                DropMapPictures(*it++);
        }
    } else if (j.is_array()) {
        for (auto& e : j) DropMapPictures(e);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: quibo-mapart SCENE.json OUT.png [SIZE]\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, which the range check below then refuses.
    const int size = argc == 4 ? std::atoi(argv[3]) : 1024;
    if (size < 16 || size > 4096) {
        std::fprintf(stderr, "quibo-mapart: SIZE must be 16 to 4096 pixels\n");
        return 2;
    }
    RegisterGameTypes();
    Layers::EnsureLoaded();
    std::unique_ptr<Scene> scene;
    try {
        // The scene names the picture this tool is about to draw: leave it out.
        nlohmann::json data = SceneFile::ReadJson(argv[1]);
        DropMapPictures(data);
        scene = SceneFile::Build(data, argv[1], "MapArt");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quibo-mapart: %s\n", e.what());
        return 1;
    }
    Scene::SetActive(scene.get());
    SceneFile::Activate(*scene);

    const Map* map = nullptr;
    scene->ForEachObject([&](Object& o) {
        // The walk cannot be stopped early, so the test keeps the first Map found.
        if (!map) map = o.GetComponent<Map>();
    });
    if (!map) {
        std::fprintf(stderr, "quibo-mapart: %s has no Map: nothing says how the world fits the map\n", argv[1]);
        return 1;
    }
    // World point to picture pixel: world → map units (the icon's rule) → pixels, rows down.
    const float pixelsPerMapUnit = size / (Map::MapSize * Map::FogPixelUnits);
    auto toPixel = [&](Vec2 w) {
        const Vec2 m{w.x * map->scale + map->offset.x, w.y * map->scale + map->offset.y};
        // Map y grows upward and picture rows grow downward, hence the subtraction. With 1024 map
        // units drawn at size 512, map point (256, 100) lands on pixel (128, 462).
        return Vec2{m.x * pixelsPerMapUnit, size - m.y * pixelsPerMapUnit};
    };
    // For lengths such as a radius, which take the scale but not the offset.
    const float worldToPixel = map->scale * pixelsPerMapUnit;

    Canvas canvas(size);
    const int ground = Layers::NameToLayer("Ground");
    const int water = Layers::NameToLayer("Water");
    // About 3 pixels at size 1024 and growing with the picture; below 680 it stays at 2 so that
    // outlines remain visible.
    const float ink = std::max(2.0f, size / 340.0f);
    // Three passes: water, then every solid fill, then the outlines, so the ground's edge covers
    // a pool's and no outline is painted over by a neighbour's fill.
    for (int pass = -1; pass < 2; ++pass) {
        scene->ForEachObject([&](Object& o) {
            if (!o.ActiveInHierarchy()) return;
            const Transform& t = o.GetTransform();
            // The tag is tested before the layer, so slippery ground shows as wet rather than as
            // soil.
            const Rgb fill = o.CompareTag("Slippy") ? kWet : o.Layer() == ground ? kSoil : kStone;
            std::vector<Collider2D*> colliders;
            o.GetComponents(colliders);
            for (Collider2D* c : colliders) {
                if (pass == -1) {
                    // Water is a trigger on the Water layer. Triggers are skipped by the later
                    // passes, so a pool is filled here and never inked.
                    if (!c->isTrigger || o.Layer() != water) continue;
                    if (auto* box = dynamic_cast<BoxCollider2D*>(c)) {
                        const Vec2 h = box->size * 0.5f;
                        std::vector<Vec2> outline;
                        for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}})
                            outline.push_back(toPixel(t.TransformPoint(corner + c->offset)));
                        canvas.Fill(outline, kWater);
                    }
                    continue;
                }
                // Triggers are areas without a solid surface, so they are left out along with the
                // solids that can move.
                if (c->isTrigger || !IsStatic(*c)) continue;
                // A collider of a kind not handled below leaves this empty, and Fill and Outline
                // then draw nothing.
                std::vector<Vec2> outline;
                bool closed = true;
                if (auto* poly = dynamic_cast<PolygonCollider2D*>(c)) {
                    // The collider's offset is in the object's own space, so it is added before
                    // the transform; that way it turns and scales with the object.
                    for (Vec2 p : poly->points) outline.push_back(toPixel(t.TransformPoint(p + c->offset)));
                } else if (auto* box = dynamic_cast<BoxCollider2D*>(c)) {
                    const Vec2 h = box->size * 0.5f;
                    for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}})
                        outline.push_back(toPixel(t.TransformPoint(corner + c->offset)));
                } else if (auto* edge = dynamic_cast<EdgeCollider2D*>(c)) {
                    for (Vec2 p : edge->points) outline.push_back(toPixel(t.TransformPoint(p + c->offset)));
                    // An edge is a bare line with no inside: it is inked in the last pass but
                    // never filled.
                    closed = false;
                } else if (auto* circle = dynamic_cast<CircleCollider2D*>(c)) {
                    const Vec2 centre = toPixel(t.TransformPoint(c->offset));
                    // A mirrored object has a negative scale, and the absolute value keeps the
                    // radius positive.
                    const float r = circle->radius * std::abs(t.LossyScale().x) * worldToPixel;
                    if (pass == 0) canvas.FillCircle(centre, r, fill);
                    else canvas.CircleOutline(centre, r, ink, kInk);
                    // The circle has been drawn whole, so the outline steps below are passed over.
                    continue;
                }
                if (pass == 0 && closed) canvas.Fill(outline, fill);
                if (pass == 1) canvas.Outline(outline, closed, ink, kInk);
            }
        });
    }
    if (!canvas.Save(argv[2])) {
        std::fprintf(stderr, "quibo-mapart: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
