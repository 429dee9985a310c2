/*
 * Owns the SDL window or off-screen surface, the renderer on it, and the CPU copy of the last kept
 * frame. Open tries the permitted backends in turn, and on success registers a fresh id that
 * IsAlive can check until Close removes it. A frame runs from BeginFrame, which resets target and
 * viewport and clears, through the drawing, to EndFrame, which may copy the pixels before it
 * presents. ReadPixels and SaveScreenshotPNG work from that copy, not from the renderer.
 */
#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "engine/core/Log.h"

namespace quibo {
namespace {

// Ids of the renderers now open, shared by all devices. Neither this list nor the counter takes a
// lock, so opening, closing and IsAlive calls must not overlap across threads.
std::vector<std::uint64_t>& LiveIds() {
    static std::vector<std::uint64_t> ids;
    return ids;
}
// Starts at 1 because 0 marks a device with no renderer.
std::uint64_t g_nextId = 1;

// Gives the index SDL_CreateRenderer expects. SDL reads -1 as "the first driver that fits the
// flags", so a caller that insists on this driver has to check for it.
int FindRenderDriver(const char* name) {
    const int n = SDL_GetNumRenderDrivers();
    for (int i = 0; i < n; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) return i;
    }
    return -1;
}

}  // namespace

RenderDevice::~RenderDevice() { Close(); }

bool RenderDevice::IsAlive(std::uint64_t id) {
    const auto& ids = LiveIds();
    return id != 0 && std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool RenderDevice::Open(const RenderDeviceSettings& settings) {
    Close();
    _keepLastFrame = settings.keepLastFrame;
    const RenderBackend want = settings.backend;
    bool ok = false;
    if (want == RenderBackend::Auto || want == RenderBackend::OpenGL) ok = OpenWindowRenderer(settings, true);
    // Each attempt cleans up its own window or surface on failure, so the next one starts with
    // neither.
    if (!ok && (want == RenderBackend::Auto || want == RenderBackend::SoftwareWindow)) ok = OpenWindowRenderer(settings, false);
    if (!ok && (want == RenderBackend::Auto || want == RenderBackend::SoftwareSurface)) ok = OpenSurfaceRenderer(settings);
    if (!ok) {
        // The error text is read before Close, whose SDL calls could replace it. Close also shuts
        // down video if a window attempt had started it.
        Log::Error(std::string("Cannot open a renderer: ") + SDL_GetError());
        Close();
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(_renderer, &info) == 0) _rendererName = info.name;
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    ReserveCommands();
    // Taken from a counter that only goes up, so reopening a device doesn't bring back the id its
    // old textures remember.
    _id = g_nextId++;
    LiveIds().push_back(_id);
    RefreshSize();
    return true;
}

bool RenderDevice::OpenWindowRenderer(const RenderDeviceSettings& settings, bool opengl) {
    // Auto can come through here twice, first for OpenGL and then for software. The flag keeps
    // SDL's counted initialisation to one, matching the single quit in Close.
    if (!_videoInitialised) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        _videoInitialised = true;
    }
    int driver = -1;
    if (opengl) {
        // Checked before the window is made, so a system without this driver doesn't flash up a
        // window only to destroy it.
        driver = FindRenderDriver("opengl");
        if (driver < 0) return false;
    }
    Uint32 flags = 0;
    if (opengl) flags |= SDL_WINDOW_OPENGL;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    _window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(1, settings.width), std::max(1, settings.height), flags);
    if (!_window) return false;
    // SDL turns its own command batching off when a driver is named explicitly; nothing of
    // ours talks to OpenGL behind SDL's back, so keep it on.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    Uint32 rflags = opengl ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
    if (settings.vsync && opengl) rflags |= SDL_RENDERER_PRESENTVSYNC;
    _renderer = SDL_CreateRenderer(_window, opengl ? driver : FindRenderDriver("software"), rflags);
    if (!_renderer) {
        SDL_DestroyWindow(_window);
        _window = nullptr;
        return false;
    }
    _fullscreen = settings.fullscreen;
    _backend = opengl ? RenderBackend::OpenGL : RenderBackend::SoftwareWindow;
    return true;
}

bool RenderDevice::OpenSurfaceRenderer(const RenderDeviceSettings& settings) {
    _surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, settings.width), std::max(1, settings.height), 32,
                                              SDL_PIXELFORMAT_RGBA32);
    if (!_surface) return false;
    _renderer = SDL_CreateSoftwareRenderer(_surface);
    if (!_renderer) {
        SDL_FreeSurface(_surface);
        _surface = nullptr;
        return false;
    }
    _backend = RenderBackend::SoftwareSurface;
    return true;
}

void RenderDevice::ReserveCommands() {
    // SDL keeps the records of a frame's queued commands for the next frame and takes new ones
    // from the heap only when a frame queues more than any before: a view busier than the
    // scene's first ones, or the bag opened on a full HUD. Filling its pool now, with
    // viewport changes that draw nothing, keeps those frames off the heap.
    const SDL_Rect corner{0, 0, 1, 1};
    // Even passes set the one-pixel corner and odd ones the full view, so neighbouring commands
    // differ.
    for (int i = 0; i < kReservedCommands; ++i) SDL_RenderSetViewport(_renderer, i % 2 ? nullptr : &corner);
    SDL_RenderSetViewport(_renderer, nullptr);
    SDL_RenderFlush(_renderer);
}

// Can be called on a closed or half-opened device, since each handle is tested and then cleared.
// The id goes first, so IsAlive already denies the renderer when it is destroyed. The renderer
// goes before the window or surface it draws on, and the video subsystem comes last.
void RenderDevice::Close() {
    if (_id) {
        auto& ids = LiveIds();
        ids.erase(std::remove(ids.begin(), ids.end(), _id), ids.end());
        _id = 0;
    }
    if (_renderer) SDL_DestroyRenderer(_renderer);
    _renderer = nullptr;
    if (_window) SDL_DestroyWindow(_window);
    _window = nullptr;
    if (_surface) SDL_FreeSurface(_surface);
    _surface = nullptr;
    if (_videoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    _videoInitialised = false;
    _pixelWidth = _pixelHeight = 0;
    _rendererName.clear();
}

void RenderDevice::RefreshSize() {
    if (!_renderer) return;
    int w = 0, h = 0;
    // On failure the previous size stays in force.
    if (SDL_GetRendererOutputSize(_renderer, &w, &h) != 0) return;
    _pixelWidth = w;
    _pixelHeight = h;
}

bool RenderDevice::HandleEvent(const SDL_Event& event) {
    // The surface backend has no window, so it consumes no events.
    if (!_window) return false;
    if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(_window)) {
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED) {
            RefreshSize();
            return true;
        }
        return false;
    }
    // Key repeats are skipped, or holding F11 would flip the mode back and forth.
    if (event.type == SDL_KEYDOWN && !event.key.repeat) {
        const SDL_Keycode key = event.key.keysym.sym;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
            SetFullscreen(!_fullscreen);
            return true;
        }
    }
    return false;
}

void RenderDevice::SetFullscreen(bool fullscreen) {
    if (!_window || fullscreen == _fullscreen) return;
    // The flag changes only after SDL succeeds, so a failed switch leaves IsFullscreen correct and
    // the next toggle tries again.
    if (SDL_SetWindowFullscreen(_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("Cannot switch fullscreen: ") + SDL_GetError());
        return;
    }
    _fullscreen = fullscreen;
    RefreshSize();
}

Vec2 RenderDevice::WindowToScreen(Vec2 p) const {
    float sx = 1.0f, sy = 1.0f;
    if (_window) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(_window, &ww, &wh);
        if (ww > 0 && wh > 0) {
            sx = static_cast<float>(_pixelWidth) / ww;
            sy = static_cast<float>(_pixelHeight) / wh;
        }
    }
    // In a 640×360 window with a 1280×720 drawable both scales are 2, so window point (100, 50)
    // becomes (200, 720 - 100) = (200, 620).
    return {p.x * sx, static_cast<float>(_pixelHeight) - p.y * sy};
}

void RenderDevice::BeginFrame(Color clear) {
    if (!_renderer) return;
    RefreshSize();
    // Drawing in the previous frame may have left another target or viewport set; both go back to
    // the whole drawable.
    SDL_SetRenderTarget(_renderer, nullptr);
    SDL_RenderSetViewport(_renderer, nullptr);
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps
    // out-of-range colours from wrapping.
    auto c8 = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    SDL_SetRenderDrawColor(_renderer, c8(clear.r), c8(clear.g), c8(clear.b), c8(clear.a));
    SDL_RenderClear(_renderer);
}

void RenderDevice::CopyFrame() {
    if (_pixelWidth <= 0 || _pixelHeight <= 0) return;
    // The image is reallocated only when the size changes, so keeping each frame reuses one
    // buffer.
    if (_lastFrame.Width() != _pixelWidth || _lastFrame.Height() != _pixelHeight) _lastFrame.Reset(_pixelWidth, _pixelHeight);
    if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, _lastFrame.Data(), _pixelWidth * 4) != 0) {
        Log::Warning(std::string("Cannot read back the frame: ") + SDL_GetError());
        // An empty image makes ReadPixels and SaveScreenshotPNG report failure instead of handing
        // out an older or partial frame.
        _lastFrame.Reset(0, 0);
    }
}

void RenderDevice::EndFrame() {
    if (!_renderer) return;
    // The copy has to come before presenting, because SDL doesn't guarantee the back buffer's
    // contents afterwards.
    if (_keepLastFrame || _copyNextFrame) {
        SDL_RenderFlush(_renderer);
        CopyFrame();
        // Cleared even if the copy failed, so one request leads to one attempt.
        _copyNextFrame = false;
    }
    SDL_RenderPresent(_renderer);
}

void RenderDevice::Finish() {
    if (!_renderer) return;
    SDL_RenderFlush(_renderer);
    Uint32 pixel = 0;
    SDL_Rect one{0, 0, 1, 1};
    // A flush only hands the commands over; fetching a pixel makes the CPU wait for their result.
    // The pixel's value is not used.
    SDL_RenderReadPixels(_renderer, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
}

// Gives the caller its own copy of the image; when there is none, `out` is left as it was.
bool RenderDevice::ReadPixels(Image& out) const {
    if (_lastFrame.Empty()) return false;
    out = _lastFrame;
    return true;
}

bool RenderDevice::SaveScreenshotPNG(const std::string& path) const {
    if (_lastFrame.Empty()) {
        Log::Error("No frame to save as " + path);
        return false;
    }
    if (!_lastFrame.SavePNG(path)) {
        Log::Error("Cannot write screenshot " + path);
        return false;
    }
    return true;
}

}  // namespace quibo
