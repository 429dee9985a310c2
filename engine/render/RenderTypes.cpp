#include "engine/render/RenderTypes.h"

#include <SDL.h>

#include <memory>
#include <mutex>

#include "engine/assets/Asset.h"
#include "engine/assets/JsonAsset.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/DebugOverlay.h"
#include "engine/platform/App.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ParallaxLayer.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace quibo {

namespace {

// The game's packed sprites, loaded on first use and kept for the process.
std::shared_ptr<SpriteAtlas> GameAtlas() {
    static std::mutex mutex;
    static std::shared_ptr<SpriteAtlas> atlas;
    std::lock_guard lock(mutex);
    if (!atlas) {
        atlas = std::make_shared<SpriteAtlas>();
        std::string path = AssetPaths::Resolve("art/sprites.json");
        if (!atlas->Load(path)) Log::Error(path + ": the sprite atlas could not be loaded");
    }
    return atlas;
}

bool ParseLook(const std::string& name, MaterialLook& look) {
    static const std::pair<const char*, MaterialLook> looks[] = {{"Sprite", MaterialLook::Sprite}, {"Line", MaterialLook::Line},
                                                                {"Fade", MaterialLook::Fade},     {"Glow", MaterialLook::Glow},
                                                                {"Mask", MaterialLook::Mask}};
    for (const auto& [n, l] : looks)
        if (name == n) {
            look = l;
            return true;
        }
    return false;
}

RenderDevice g_device;

}  // namespace

void RegisterRenderTypes() {
    AssetRegistry::RegisterLoader<Sprite>([](const std::string& name, std::string& error) -> std::shared_ptr<Sprite> {
        std::shared_ptr<SpriteAtlas> atlas = GameAtlas();
        const Sprite* s = atlas->Find(name);
        if (!s) {
            error = "no sprite of that name in the atlas";
            return nullptr;
        }
        // Shares ownership of the atlas, which owns the sprite and its texture page.
        return std::shared_ptr<Sprite>(atlas, const_cast<Sprite*>(s));
    });
    // Whole pictures by PNG path under the asset roots: what UI raw images name in scene data.
    // Opened like the atlas pages: decoded ahead where frames are drawn, else when first needed.
    AssetRegistry::RegisterLoader<Texture>([](const std::string& name, std::string& error) -> std::shared_ptr<Texture> {
        std::shared_ptr<Texture> texture = Texture::OpenPNG(AssetPaths::Resolve(name), FilterMode::Bilinear, error);
        if (texture) texture->DecodeAhead();
        return texture;
    });
    RegisterJsonAsset<Material>([](Material& m, const std::string& path, const nlohmann::json& j, std::string&) {
        LoadContext ctx;
        ctx.file = path;
        // A file of another kind (a template, say) named where a material belongs is refused, not read as a blank material.
        if (!j.is_object()) ctx.Fail("a material is {\"look\", \"color\", \"params\"}");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "look" && it.key() != "color" && it.key() != "params") {
                ctx.field = it.key();
                ctx.Fail("not a material key (a material has \"look\", \"color\" and \"params\")");
            }
        if (j.contains("look")) {
            MaterialLook look;
            if (!j["look"].is_string() || !ParseLook(j["look"].get<std::string>(), look)) ctx.Fail("unknown look " + j["look"].dump());
            m.SetLook(look);
        }
        if (j.contains("color")) m.color = ParseColor(j["color"], ctx);
        if (j.contains("params")) {
            if (!j["params"].is_object()) ctx.Fail("\"params\" is an object of numbers");
            for (auto it = j["params"].begin(); it != j["params"].end(); ++it) {
                ctx.field = "params." + it.key();
                m.SetFloat(it.key(), ReadFloat(it.value(), ctx));
            }
        }
        return true;
    });

    TypeRegistry::Register<Camera>("Camera");
    TypeRegistry::Register<SpriteRenderer>("SpriteRenderer");
    TypeRegistry::Register<LineRenderer>("LineRenderer");
    TypeRegistry::Register<ShapeRenderer>("ShapeRenderer");
    TypeRegistry::Register<ParallaxLayer>("ParallaxLayer");
    TypeRegistry::Register<ParticleSystem>("ParticleSystem");
}

void InstallRenderServices() {
    AppServices& s = App::Services();
    s.openDisplay = [](const AppOptions& o) {
        RenderDeviceSettings settings;
        settings.width = o.width;
        settings.height = o.height;
        settings.hidden = o.headless;
        settings.vsync = !o.headless;
        if (o.headless) {
            if (!g_device.Open(settings)) return false;
        } else {
            // Playing needs a real window: never fall back to an invisible surface.
            settings.backend = RenderBackend::OpenGL;
            if (!g_device.Open(settings)) {
                settings.backend = RenderBackend::SoftwareWindow;
                if (!g_device.Open(settings)) return false;
            }
        }
        Screen::SetSize(g_device.PixelWidth(), g_device.PixelHeight());
        RenderSystem::SetDevice(&g_device);
        // This process draws, on this one device: pictures decode beside the scene's load,
        // and once on the device their CPU copies are not needed again.
        Texture::decodeAhead = true;
        Texture::releaseFileCopies = true;
        DebugOverlay::SetEnabled(o.debugDraw);
        return true;
    };
    s.present = [](bool keepCopy) {
        if (!g_device.IsOpen()) return;
        if (keepCopy) g_device.RequestFrameCopy();
        g_device.EndFrame();
        Screen::SetSize(g_device.PixelWidth(), g_device.PixelHeight());
    };
    s.willPresent = [](bool presented) { RenderSystem::SetDrawing(presented); };
    s.handleEvent = [](const void* e) {
        const SDL_Event& event = *static_cast<const SDL_Event*>(e);
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F3 && !event.key.repeat) DebugOverlay::Toggle();
        g_device.HandleEvent(event);
    };
    s.screenshot = [](const std::string& path) { return g_device.SaveScreenshotPNG(path); };
    s.closeDisplay = [] {
        RenderSystem::SetDrawing(true);
        RenderSystem::SetDevice(nullptr);  // overlays drop what they made on it first
        g_device.Close();
    };
}

}  // namespace quibo
