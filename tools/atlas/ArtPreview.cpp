// quibo_art_preview [--atlas sprites.json] [--out preview.png] [--size 1280x720]
// Draws a small forest scene with the packed sprites through the game's own renderer and
// saves it as PNG: the quickest way to see whether new art sits well with the rest.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Log.h"
#include "engine/render/Camera2D.h"
#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/SpriteBatch.h"

using namespace quibo;

namespace {

// Listed from back to front. The enum is unscoped so that its values convert straight into a
// SortKey's layer.
enum Layer { Background = 0, Level = 1, CreatureBack = 2, Creature = 3, Items = 4, Effects = 5 };

// Holds references only, so the atlas and the batch must outlive it. Its calls belong between the
// batch's Begin and End.
struct Preview {
    SpriteAtlas& atlas;
    SpriteBatch& batch;
    void Put(const char* name, Vec2 at, float rotation = 0, float scale = 1, SortKey key = {Level, 0},
             Color color = Color::White(), bool flipX = false, const Material* material = nullptr) {
        // A name the atlas lacks is skipped, so a partly packed atlas still gives a picture.
        if (const Sprite* s = atlas.Get(name)) batch.DrawSprite(*s, SpriteDraw{at, rotation, {scale, scale}, flipX, false, color}, key, material);
    }
    /// A two-segment leg hanging from `hip`; returns the foot position.
    Vec2 Leg(Vec2 hip, float upperAngle, float lowerAngle, bool bi, int order) {
        // The leg takes three consecutive orders: upper segment, lower segment, foot. Callers must
        // space their orders by at least three within a layer. If either segment is missing
        // nothing is drawn and the hip is returned, so whatever is attached to the foot lands
        // there.
        const Sprite* upper = atlas.Get(bi ? "quibo_bileg_upper" : "quibo_leg_upper");
        const Sprite* lower = atlas.Get(bi ? "quibo_bileg_lower" : "quibo_leg_lower");
        if (!upper || !lower) return hip;
        const SortKey key{bi ? CreatureBack : Creature, order};
        // The distance from the pivot down to the sprite's lower edge, less 0.1 so that the next
        // part overlaps the end. A pivot of 0.9 on a sprite 0.8 high gives 0.72 - 0.1 = 0.62.
        const float upperLength = upper->pivot.y * upper->Size().y - 0.1f;
        const float lowerLength = lower->pivot.y * lower->Size().y - 0.1f;
        batch.DrawSprite(*upper, SpriteDraw{hip, upperAngle}, key);
        // Both angles are measured from hanging straight down, not from each other: the lower
        // segment does not inherit the upper one's turn.
        const Vec2 knee = hip + Vec2::Rotate({0, -upperLength}, upperAngle);
        batch.DrawSprite(*lower, SpriteDraw{knee, lowerAngle}, {key.layer, key.order + 1});
        const Vec2 foot = knee + Vec2::Rotate({0, -lowerLength}, lowerAngle);
        // The foot follows only 0.3 of the lower segment's turn, staying nearer level: 60 degrees
        // tilts it by 18.
        Put("quibo_foot", foot, lowerAngle * 0.3f, 1, {key.layer, key.order + 2}, bi ? Color{0.85f, 0.8f, 0.75f, 1} : Color::White());
        return foot;
    }
};

}  // namespace

// Exits with 2 for a malformed size, 1 when the device, the atlas or the PNG fails, and 0 once the
// picture is written.
int main(int argc, char** argv) {
    std::string atlasPath, out = "art_preview.png";
    int width = 1280, height = 720;
    // Arguments are read in pairs, so a last option without a value is ignored, and an unknown one
    // is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--atlas") atlasPath = argv[i + 1];
        else if (a == "--out") out = argv[i + 1];
        else if (a == "--size" && std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2) {
            std::fprintf(stderr, "quibo_art_preview: --size wants WIDTHxHEIGHT\n");
            return 2;
        }
    }
    if (atlasPath.empty()) {
        // The default path is relative to the program's own folder, not the working directory. SDL
        // returns null when it cannot tell, and the buffer is its caller's to free once copied.
        char* base = SDL_GetBasePath();
        atlasPath = std::string(base ? base : "./") + "../assets/art/sprites.json";
        SDL_free(base);
    }
    RenderDevice device;
    RenderDeviceSettings settings;
    settings.width = width;
    settings.height = height;
    settings.hidden = true;
    settings.vsync = false;
    settings.highDpi = false;
    // The picture is saved after EndFrame, so the finished frame has to be kept.
    settings.keepLastFrame = true;
    if (!device.Open(settings)) return 1;
    SpriteAtlas atlas;
    if (!atlas.Load(atlasPath)) return 1;

    Camera2D camera;
    // Uses the pixel size the device reports, not the size asked for.
    camera.SetViewport(device.PixelWidth(), device.PixelHeight());
    camera.orthographicSize = 3;
    camera.position = {0, 0.9f, -10};
    camera.backgroundColor = {0.91f, 0.94f, 0.82f, 1};
    SpriteBatch batch(device);
    Preview p{atlas, batch};
    const float ground = -1.2f;

    device.BeginFrame(camera.backgroundColor);
    batch.Begin(camera);
    // Far layers.
    p.Put("bg_forest", {0, ground - 0.9f}, 0, 1, {Background, 0});
    p.Put("bg_tree", {-3.8f, ground}, 0, 0.95f, {Background, 1}, {0.86f, 0.9f, 0.84f, 1});
    p.Put("bg_tree", {4.6f, ground}, 0, 0.8f, {Background, 1}, {0.8f, 0.86f, 0.8f, 1}, true);
    // Ground: soil tiles under a grass edge.
    for (float x = -6; x <= 6; x += 2) {
        // Seven columns, from x = -6 to 6 in steps of 2. The grass has the higher order in the
        // same layer, so it covers the soil's upper edge.
        p.Put("world_ground_tile", {x, ground - 1.0f}, 0, 1, {Level, 0});
        p.Put("world_grass_top", {x, ground}, 0, 1, {Level, 1});
    }
    // Props.
    p.Put("world_flag_1", {-4.3f, ground + 0.02f}, 0, 1, {Level, 2});
    p.Put("world_rock", {3.9f, ground + 0.42f}, 0, 1, {Level, 2});
    p.Put("world_picker_base", {1.7f, ground + 0.05f}, 0, 1, {Level, 3});
    // Handed to the batch by address, so it must live until the batch has ended.
    Material glow(MaterialLook::Glow, {1, 0.95f, 0.7f, 0.6f});
    p.Put("item_hammer", {1.7f, ground + 0.95f}, -12, 1, {Items, 0});
    p.Put("item_apple", {4.9f, ground + 0.25f}, 8, 1, {Items, 0});
    p.Put("item_shell_stack_2", {5.6f, ground}, 0, 1, {Items, 0});
    p.Put("item_glue_3", {3.0f, ground + 0.08f}, 0, 1, {Items, 0});
    p.Put("item_gun_0", {0.6f, ground + 0.05f}, -70, 0.9f, {Items, 0});
    p.Put("item_wing", {2.7f, ground + 1.6f}, 25, 1, {Items, 0});
    p.Put("item_stick", {-5.2f, ground + 0.1f}, 75, 1, {Items, 0});

    // Quibo: tail, chest and head from left to right, four legs, an antenna with wings.
    const Vec2 head{-1.1f, 0.05f};
    p.Put("quibo_tail", {head.x - 1.35f, head.y - 0.1f}, 6, 1, {Creature, 0});
    p.Put("quibo_chest", {head.x - 0.75f, head.y - 0.12f}, 0, 1, {Creature, 1});
    // The two rear-layer legs use orders 0 to 2 and 4 to 6. The near pair uses 10 to 12 and 14 to
    // 16 in the Creature layer, below the head's 20, so the head hides their hips.
    p.Leg({head.x - 0.95f, head.y - 0.35f}, -28, 8, true, 0);
    p.Leg({head.x - 0.35f, head.y - 0.45f}, 22, -12, true, 4);
    p.Leg({head.x - 0.7f, head.y - 0.4f}, -10, 18, false, 10);
    const Vec2 front = p.Leg({head.x + 0.15f, head.y - 0.45f}, 35, 60, false, 14);
    const Vec2 stalk{head.x + 0.1f, head.y + 0.45f};
    p.Put("quibo_antenna", stalk, -18, 1, {Creature, 2});
    // The offset along the antenna is turned by the same -18 degrees as its sprite. Change one
    // angle and the other must follow, or the wings come off the bulb.
    const Vec2 bulb = stalk + Vec2::Rotate({0.02f, 0.74f}, -18);
    p.Put("quibo_wing", bulb + Vec2{-0.05f, -0.2f}, 150, 0.9f, {CreatureBack, 0}, Color::White());
    p.Put("quibo_wing", bulb + Vec2{0.05f, -0.2f}, 20, 0.9f, {CreatureBack, 0});
    p.Put("quibo_head", head, 0, 1, {Creature, 20});
    p.Put("quibo_energy_4", {head.x - 0.6f, head.y + 0.95f}, 0, 1, {Effects, 0});
    // The torch in the front foot, its flame glowing over everything.
    p.Put("item_torch", front, -30, 1, {Items, 1});
    // Same rule as for the bulb: the torch's -30 degrees must be repeated here for the flame to
    // sit on its tip.
    const Vec2 flame = front + Vec2::Rotate({0, 0.62f}, -30);
    p.Put("item_torch_flame", flame, 0, 1, {Effects, 1});
    // A second, larger and fainter flame over the first makes the halo.
    p.Put("item_torch_flame", flame, 0, 1.3f, {Effects, 2}, {1, 0.7f, 0.3f, 0.35f}, false, &glow);

    // The drag line from a finger to the wing item's picker, thinning toward the finger.
    AnimationCurve widths = AnimationCurve::Linear(0, 0.03f, 1, 0.09f);
    LineStyle style;
    // The style keeps only the curve's address, so the curve must outlive the DrawLine call. Width
    // grows from 0.03 at the first point, the finger, to 0.09 at the last.
    style.widthCurve = &widths;
    style.startColor = {1, 1, 0.95f, 0.2f};
    style.endColor = {1, 1, 0.95f, 0.85f};
    const Vec2 line[] = {{1.6f, 2.8f}, {1.2f, 2.2f}, {0.9f, 1.6f}};
    batch.DrawLine(line, style, {Effects, 3});
    // The batch is ended before the device's frame, so that its sprites belong to the frame that
    // is saved.
    batch.End();
    device.EndFrame();
    if (!device.SaveScreenshotPNG(out)) return 1;
    std::printf("quibo_art_preview: wrote %s (%s renderer)\n", out.c_str(), std::string(device.RendererName()).c_str());
    return 0;
}
