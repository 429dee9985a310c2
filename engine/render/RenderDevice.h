#pragma once
// The SDL2 window and renderer everything is drawn with.
//
// Backends, in the order Auto tries them: SDL's "opengl" renderer on a window (Mesa also
// provides it under SDL_VIDEODRIVER=offscreen, with no X server), SDL's software renderer on
// that window, and finally a software renderer on an off-screen SDL surface with no video
// driver at all. Tests and headless runs therefore always get pixels they can probe.
//
// Coordinates: the drawable is PixelWidth()×PixelHeight() physical pixels (more than the
// window's size on high-DPI screens). Screen points in the game's formulas are in these
// pixels with the origin at the bottom-left.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/render/Image.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
union SDL_Event;

namespace quibo {

enum class RenderBackend {
    Auto,             ///< opengl window, else software window, else software surface
    OpenGL,           ///< only SDL's "opengl" renderer on a window
    SoftwareWindow,   ///< SDL's software renderer on a window
    SoftwareSurface,  ///< SDL's software renderer on a surface: no window, no video driver
};

struct RenderDeviceSettings {
    std::string title = "Quibo";
    int width = 1280;   ///< window size in screen coordinates (or surface pixels)
    int height = 720;
    bool resizable = true;
    bool fullscreen = false;  ///< desktop fullscreen
    bool highDpi = true;
    bool vsync = true;
    bool hidden = false;      ///< no visible window (headless runs under a real display)
    RenderBackend backend = RenderBackend::Auto;
    /// Copy every finished frame to the CPU before presenting, so ReadPixels always has the
    /// last frame. Costs a read-back per frame: for tests and recorded runs.
    bool keepLastFrame = false;
};

class RenderDevice {
public:
    RenderDevice() = default;
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    /// Opens the window and renderer. Returns false (with an error logged) when no backend of
    /// the requested kind can be made. Calling Open on an open device closes it first.
    bool Open(const RenderDeviceSettings& settings);
    /// Destroys the renderer (and with it every device texture made on it) and the window.
    void Close();
    bool IsOpen() const { return _renderer != nullptr; }

    /// Sees every batch of triangles as it is handed to the renderer: texture, blend mode
    /// (an SDL_BlendMode), vertices, indices. None by default; a benchmark replays a frame's
    /// draws bare with it.
    using GeometryTap = std::function<void(SDL_Texture*, int, const SDL_Vertex*, int, const int*, int)>;
    void SetGeometryTap(GeometryTap tap) { _geometryTap = std::move(tap); }
    const GeometryTap& GetGeometryTap() const { return _geometryTap; }

    /// Handles the window events the device owns: size changes, and the fullscreen toggle on
    /// F11 and on Alt+Enter. Returns true when the event was consumed.
    bool HandleEvent(const SDL_Event& event);
    void SetFullscreen(bool fullscreen);
    bool IsFullscreen() const { return _fullscreen; }

    /// Drawable size in physical pixels.
    int PixelWidth() const { return _pixelWidth; }
    int PixelHeight() const { return _pixelHeight; }
    /// Converts a mouse/touch position in window coordinates (origin top-left) into drawable
    /// pixels with the origin at the bottom-left, as screen points are used by the game.
    Vec2 WindowToScreen(Vec2 windowPoint) const;

    /// Starts a frame: refreshes the drawable size and clears to `clear`.
    void BeginFrame(Color clear);
    /// Flushes drawing, keeps a CPU copy when asked to (keepLastFrame or a pending
    /// screenshot) and presents.
    void EndFrame();
    /// Waits until the GPU has finished all queued drawing (reads back one pixel). For timing.
    void Finish();

    /// The last finished frame, rows top first. False when no frame was kept: enable
    /// keepLastFrame, or call RequestFrameCopy before EndFrame.
    bool ReadPixels(Image& out) const;
    const Image& LastFrame() const { return _lastFrame; }
    /// Keeps a copy of the next finished frame (one-shot).
    void RequestFrameCopy() { _copyNextFrame = true; }
    /// Writes the last kept frame as PNG; false (logged) when there is none or the file fails.
    bool SaveScreenshotPNG(const std::string& path) const;

    SDL_Renderer* Renderer() const { return _renderer; }
    SDL_Window* Window() const { return _window; }
    /// SDL's renderer name ("opengl", "software").
    std::string_view RendererName() const { return _rendererName; }
    RenderBackend Backend() const { return _backend; }
    bool IsSoftware() const { return _backend == RenderBackend::SoftwareWindow || _backend == RenderBackend::SoftwareSurface; }

    /// Identity of the current renderer; changes on every Open. Device textures remember it
    /// so that a texture outliving its renderer is recreated, never reused or double-freed.
    std::uint64_t Id() const { return _id; }
    static bool IsAlive(std::uint64_t id);

private:
    bool OpenWindowRenderer(const RenderDeviceSettings& settings, bool opengl);
    bool OpenSurfaceRenderer(const RenderDeviceSettings& settings);
    void RefreshSize();
    void CopyFrame();
    /// Commands SDL can queue in a frame before it allocates: several times the level's
    /// busiest frame.
    static constexpr int kReservedCommands = 1024;
    void ReserveCommands();

    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Surface* _surface = nullptr;
    bool _videoInitialised = false;
    bool _fullscreen = false;
    bool _keepLastFrame = false;
    bool _copyNextFrame = false;
    int _pixelWidth = 0;
    int _pixelHeight = 0;
    RenderBackend _backend = RenderBackend::Auto;
    std::string _rendererName;
    std::uint64_t _id = 0;
    Image _lastFrame;
    GeometryTap _geometryTap;
};

}  // namespace quibo
