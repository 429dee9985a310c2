/*
 * Turns the creature's position and the player's pointer into pixels of two masks, and keeps each
 * mask, its byte buffer, its texture and its saved copy in agreement. Each frame Update slides the
 * button, draws or erases under a held pointer while the panel is open, and lifts the fog. Drawing
 * and fog both write through SetPixel, which changes mask and buffer and submits the save change;
 * its callers then upload the buffer. EnsureStarted has to load the masks and size the buffers
 * first.
 */
#include "game/hud/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/GameTime.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/input/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/hud/Bag.h"
#include "game/hud/Hints.h"
#include "game/persistence/SaveManager.h"
#include "game/world/HintBoard.h"

namespace quibo {

namespace {

// The saved arrays may be missing or short in a record from an older game: they are grown
// (with false) before a pixel is written, so a write never lands outside them.
void WriteSaved(SaveArray<bool>& array, int size, int x, int y, bool value) {
    const std::size_t n = static_cast<std::size_t>(size) * size;
    if (!array) array.emplace();
    if (array->size() < n) array->resize(n, false);
    (*array)[static_cast<std::size_t>(x) * size + y] = value;
}
void SaveFog(SaveData& d, int x, int y, bool value) { WriteSaved(d.mapMask, Map::MapSize, x, y, value); }
void SaveMark(SaveData& d, int x, int y, bool value) { WriteSaved(d.markMask, Map::MarkSize, x, y, value); }

// Pixels past the end of a short or missing array read as false, so they load as fog or as blank
// marks.
void ReadSaved(const SaveArray<bool>& array, Map::Mask& mask) {
    const std::size_t n = array ? array->size() : 0;
    for (int x = 0; x < mask.size; ++x)
        for (int y = 0; y < mask.size; ++y) {
            // Column first, as in WriteSaved: fog pixel (2, 3) with size 64 is entry 2 × 64 + 3 =
            // 131.
            const std::size_t i = static_cast<std::size_t>(x) * mask.size + y;
            mask.Set(x, y, i < n && (*array)[i]);
        }
}

void ShowObject(Object* o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

void Map::Start() {
    EnsureStarted();
    StartRoutine(Blink());
}

// Runs once, at the map's start step or earlier when a script or a first-frame press opens the
// map before it: the buffers must exist before the first pixel is written, and the button's
// normal look must be recorded before the open puts on the return look.
void Map::EnsureStarted() {
    if (_started) return;
    _started = true;
    if (mapRect) _originMapRectPosition = mapRect->anchoredPosition;

    if (SaveManager* save = SaveManager::GetSaveManager()) {
        const SaveData& data = save->GetSaveData();
        ReadSaved(data.mapMask, _mask);
        ReadSaved(data.markMask, _markMask);
    }

    _sourceTexture = Texture::Create(MapSize, MapSize, TextureFormat::R8, FilterMode::Bilinear);
    // Point filtering keeps pen pixels hard-edged, while the fog's bilinear filtering blends
    // neighbouring pixels into soft borders.
    _markTexture = Texture::Create(MarkSize, MarkSize, TextureFormat::R8, FilterMode::Point);
    if (maskImage) maskImage->SetTexture(_sourceTexture);
    if (markImage) markImage->SetTexture(_markTexture);
    // The buffers get their full size here because UpdateCompleteTexture and SetPixel index them
    // without resizing.
    _pixelBuffer.assign(static_cast<std::size_t>(MapSize) * MapSize, 255);
    _markPixelBuffer.assign(static_cast<std::size_t>(MarkSize) * MarkSize, 255);
    // A line across the whole mark mask, widened by the eraser, stays well inside this.
    currentDrawPoints.reserve(4096);
    _frontier.reserve(4096);
    _next.reserve(4096);

    UpdateCompleteTexture(_mask, _pixelBuffer, _sourceTexture.get());
    UpdateCompleteTexture(_markMask, _markPixelBuffer, _markTexture.get());
    RecordSprite(mapRect.Get());
}

Routine Map::Blink() {
    for (;;) {
        co_await Seconds(0.5);
        if (ui::Image* icon = quiboImage.Get()) icon->SetEnabled(!icon->Enabled());
    }
}

// The drawing area is wherever the mark image is on screen (its rect scaled and placed by the
// panel's layout); the pointer's place inside it is the pixel. A map that shows only a band of
// itself (a long level) shows that part of the marks too, so the pen lands where the ink shows.
MapPixel Map::MarkPixelAt(Vec2 pixels) const {
    // Without a mark image the answer is a pixel outside the mask, which Inside rejects.
    if (!markImage) return {-1, -1};
    const ui::UiRect area = ui::RectTransform::ScreenRectOf(markImage->GetObject());
    // At least one pixel each way, so a collapsed area does not divide by zero.
    const float w = std::max(area.Width(), 1.0f), h = std::max(area.Height(), 1.0f);
    const Vec2 uvOffset = markImage->uvOffset, uvSize = markImage->uvSize;
    // Screen distance is scaled by the shown part of the texture, then turned into mask pixels.
    // With w = 512, uvOffset.x = 0.25 and uvSize.x = 0.5, a pointer 100 pixels in gives (128 + 50)
    // × 256 / 512 = 89. With no offset, floor sends a point just left of the area to -1, where a
    // plain cast would give 0.
    return {static_cast<int>(std::floor((uvOffset.x * w + (pixels.x - area.min.x) * uvSize.x) * MarkSize / w)),
            static_cast<int>(std::floor((uvOffset.y * h + (pixels.y - area.min.y) * uvSize.y) * MarkSize / h))};
}

void Map::Update() {
    if (ui::RectTransform* rect = mapRect.Get()) {
        Vec2 target = _originMapRectPosition;
        Object* board = quibo ? quibo->CurrentMapBoard() : nullptr;
        const bool anyOpen = _isMapOpen || (bag && bag->IsBagOpened()) || (hints && hints->IsHintsOpen());
        Camera* camera = Camera::Main();
        if (board && !anyOpen && camera) {
            const HintBoard* hb = board->GetComponent<HintBoard>();
            const Vec2 box = hb ? hb->GetBoxPosition() : board->GetTransform().Position().XY();
            const Vec3 screen = camera->WorldToScreenPoint(Vec3{box.x, box.y, 0});
            target = PromptTarget(*rect, Vec2{screen.x, screen.y});
        }
        rect->anchoredPosition = Slide(rect->anchoredPosition, target, moveLerp, Time().deltaTime);
    }

    if (_isMapOpen && Pointer::GetButton(Pointer::Primary)) {
        const MapPixel g = MarkPixelAt(Pointer::Position());
        const bool value = _isPen;
        // The pen changes single pixels; the eraser reaches up to 3 pixels further on each side,
        // at most a 7 × 7 square around a point.
        const int radius = _isPen ? 0 : 3;
        // A fast pointer skips pixels between frames, so a held press is joined to the previous
        // frame's pixel by a line; the first frame of a press has no previous pixel and starts
        // with a point.
        if (_isDrawing)
            UpdatePixelLine(_markMask, _markPixelBuffer, _markTexture.get(), g.x, g.y, _lastDrawPos.x, _lastDrawPos.y,
                            value, SaveMark, radius);
        else
            UpdateSinglePixel(_markMask, _markPixelBuffer, _markTexture.get(), g.x, g.y, value, SaveMark, radius);
        // Recorded even when it lies outside the mask, so a stroke that leaves the area and
        // returns is clipped at the edge.
        _lastDrawPos = g;
        _isDrawing = true;
    } else {
        _isDrawing = false;
    }
    if (_isMapOpen) {
        ShowObject(penSelected.Get(), _isPen);
        ShowObject(eraserSelected.Get(), !_isPen);
    }
    UpdatePosition();
}

void Map::UpdatePosition() {
    if (!quibo) return;
    const Vec2 p = quibo->GetTransform().Position().XY();
    const Vec2 a{p.x * scale + offset.x, p.y * scale + offset.y};
    if (ui::Image* icon = quiboImage.Get())
        if (auto* rect = icon->GetComponent<ui::RectTransform>()) rect->anchoredPosition = a;
    // Map units to fog pixels: at x = 10 with scale 2 and offset 512 the icon sits at 532, and 532
    // / 16 = 33.25 floors to pixel 33. Off the left edge floor gives a negative index, which
    // UpdateSinglePixel drops.
    const int x = static_cast<int>(std::floor(a.x / FogPixelUnits));
    const int y = static_cast<int>(std::floor(a.y / FogPixelUnits));
    // With radius 0 a pixel already lifted returns early, so a creature standing still costs
    // neither an upload nor a save.
    UpdateSinglePixel(_mask, _pixelBuffer, _sourceTexture.get(), x, y, true, SaveFog, 0);
}

void Map::UpdateCompleteTexture(const Mask& mask, std::vector<std::uint8_t>& buffer, Texture* texture) {
    // The mask is stored by column and the buffer by row, so this copy swaps the index order; a
    // straight memory copy would mirror the picture across its diagonal.
    for (int y = 0; y < mask.size; ++y)
        for (int x = 0; x < mask.size; ++x) buffer[static_cast<std::size_t>(y) * mask.size + x] = mask.Get(x, y) ? 0 : 255;
    Upload(buffer, texture);
}

void Map::Upload(const std::vector<std::uint8_t>& buffer, Texture* texture) {
    if (!texture) return;
    texture->Upload(buffer);
    ++_uploads;
}

// Callers must have checked Inside, since neither the mask nor the buffer access is bounds-checked
// here. An unchanged pixel submits nothing to the save.
void Map::SetPixel(Mask& mask, std::vector<std::uint8_t>& buffer, int x, int y, bool value, SaveAction saveAction) {
    if (mask.Get(x, y) != value) {
        mask.Set(x, y, value);
        if (SaveManager* save = SaveManager::GetSaveManager())
            save->SubmitSaveData([saveAction, x, y, value](SaveData& d) { saveAction(d, x, y, value); });
    }
    buffer[static_cast<std::size_t>(y) * mask.size + x] = value ? 0 : 255;
}

void Map::UpdateSinglePixel(Mask& mask, std::vector<std::uint8_t>& buffer, Texture* texture, int x, int y, bool value,
                            SaveAction saveAction, int radius) {
    currentDrawPoints.clear();
    if (!mask.Inside(x, y)) return;
    // An eraser goes on even when its centre is already blank, because pixels around it may still
    // be marked.
    if (mask.Get(x, y) == value && radius == 0) return;
    SetPixel(mask, buffer, x, y, value, saveAction);
    currentDrawPoints.push_back({x, y});
    if (radius >= 1) ApplyStroke(mask, buffer, value, saveAction, radius);
    Upload(buffer, texture);
}

void Map::UpdatePixelLine(Mask& mask, std::vector<std::uint8_t>& buffer, Texture* texture, int x, int y, int x2, int y2,
                          bool value, SaveAction saveAction, int radius) {
    currentDrawPoints.clear();
    DrawLine(mask, buffer, x, y, x2, y2, value, saveAction, true);
    if (radius > 0) ApplyStroke(mask, buffer, value, saveAction, radius);
    Upload(buffer, texture);
}

// Bresenham's line in integers: err holds the balance between the two axes and decides which of
// them steps next. From (0, 0) to (3, 1), err starts at 2 and the walk visits (0, 0), (1, 0), (2,
// 1) and (3, 1). Both ends are included.
void Map::DrawLine(Mask& mask, std::vector<std::uint8_t>& buffer, int x, int y, int x2, int y2, bool value,
                   SaveAction saveAction, bool recordPoints) {
    const int dx = std::abs(x2 - x), dy = std::abs(y2 - y);
    const int sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
    int err = dx - dy;
    int cx = x, cy = y;
    for (;;) {
        // Outside pixels are passed over while the walk goes on, so a line that starts outside
        // still draws its inner part.
        if (mask.Inside(cx, cy)) {
            SetPixel(mask, buffer, cx, cy, value, saveAction);
            if (recordPoints) currentDrawPoints.push_back({cx, cy});
        }
        if (cx == x2 && cy == y2) break;
        // Taken once before either step, so both tests see the same error and a diagonal move can
        // happen in one pass.
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            cx += sx;
        }
        if (e2 < dx) {
            err += dx;
            cy += sy;
        }
    }
}

// Widens the recorded points ring by ring: the first step visits their eight neighbours, later
// steps those of the pixels just changed. The spread therefore passes through pixels that change
// value, and stops where a ring changes none.
void Map::ApplyStroke(Mask& mask, std::vector<std::uint8_t>& buffer, bool value, SaveAction saveAction, int radius) {
    if (currentDrawPoints.empty() || radius < 1) return;
    static constexpr MapPixel kNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    _frontier.assign(currentDrawPoints.begin(), currentDrawPoints.end());
    for (int step = 0; step < radius; ++step) {
        _next.clear();
        for (const MapPixel p : _frontier)
            for (const MapPixel d : kNeighbours) {
                const int nx = p.x + d.x, ny = p.y + d.y;
                // SetPixel makes a neighbour equal to value, so this test also keeps a pixel from
                // entering the next ring twice.
                if (!mask.Inside(nx, ny) || mask.Get(nx, ny) == value) continue;
                SetPixel(mask, buffer, nx, ny, value, saveAction);
                _next.push_back({nx, ny});
            }
        _frontier.swap(_next);
        if (_frontier.empty()) break;
    }
}

void Map::OpenMapUI() {
    if (_isMapOpen)
        CloseMap();
    else
        OpenMap();
}

void Map::OpenMap() {
    EnsureStarted();
    if (bag && bag->IsBagOpened()) bag->CloseBag();
    if (hints && hints->IsHintsOpen()) hints->CloseHints();
    // Each open starts with the pen, whatever tool was in hand before.
    _isPen = true;
    SetToReturnSprite(mapRect.Get());
    _isMapOpen = true;
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = false;
    for (const Ref<Object>& part : map) ShowObject(part.Get(), true);
    UpdatePosition();
}

void Map::CloseMap() {
    // A closed map has nothing to close, and must not hand back control another sequence took.
    if (!_isMapOpen) return;
    _isMapOpen = false;
    // The press that closes the map must not begin a line the next time it opens.
    _isDrawing = false;
    RecoverSprite(mapRect.Get());
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = true;
    for (const Ref<Object>& part : map) ShowObject(part.Get(), false);
}

void Map::Reflect(TypeBuilder<Map>& t) {
    t.Inherit<ButtonBase>();
    t.Field("quibo", &Map::quibo)
        .Field("offset", &Map::offset)
        .Field("scale", &Map::scale)
        .Field("map", &Map::map)
        .Field("quiboImage", &Map::quiboImage)
        .Field("mapRect", &Map::mapRect)
        .Field("moveLerp", &Map::moveLerp)
        .Field("bag", &Map::bag)
        .Field("hints", &Map::hints)
        .Field("maskImage", &Map::maskImage)
        .Field("markImage", &Map::markImage)
        .Field("penSelected", &Map::penSelected)
        .Field("eraserSelected", &Map::eraserSelected)
        .Property("IsPen", &Map::IsPen)
        .Property("IsMapOpen", &Map::IsMapOpen)
        .Operation("OpenMapUI", &Map::OpenMapUI)
        .Operation("CloseMap", &Map::CloseMap)
        .Operation("SetPenUI", &Map::SetPenUI);
}

}  // namespace quibo
