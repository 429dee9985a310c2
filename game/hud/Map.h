#pragma once
// The mini-map on the HUD: a fog of war lifted under the creature wherever it goes (all the
// time, open or not), and marks the player draws on it with a pen or rubs out with an eraser
// while the panel is open. Both are kept in the save state pixel by pixel as they change.
//
// The masks are held in three layouts, each fixed by what reads it:
//   memory      Mask::At(x, y): x the column from the left, y the row from the bottom;
//   pixel bytes buffer[y × size + x] (texture rows from the bottom), 0 = true, 255 = false;
//   save state  mapMask / markMask [x × size + y].
// The map button (mapRect) slides onto a map board's prompt point and calls OpenMapUI.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "game/hud/ButtonBase.h"

namespace quibo {

class Bag;
class Hints;
class Object;
class Quibo;
class SaveData;
class Texture;

namespace ui {
class Image;
class RawImage;
class RectTransform;
}  // namespace ui

struct MapPixel {
    int x = 0;
    int y = 0;
    friend bool operator==(MapPixel, MapPixel) = default;
};

class Map : public ButtonBase {
public:
    static constexpr int MapSize = 64;
    static constexpr int MarkSize = 256;
    /// Map units covered by one fog pixel (the fog spans 64 × 16 = 1024 units).
    static constexpr float FogPixelUnits = 16.0f;

    /// A square mask of booleans addressed [x, y].
    struct Mask {
        explicit Mask(int n) : size(n), cells(static_cast<std::size_t>(n) * n, 0) {}
        int size;
        std::vector<std::uint8_t> cells;
        bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < size && y < size; }
        bool Get(int x, int y) const { return cells[static_cast<std::size_t>(x) * size + y] != 0; }
        void Set(int x, int y, bool v) { cells[static_cast<std::size_t>(x) * size + y] = v ? 1 : 0; }
    };
    /// Writes one pixel of a mask into the save state.
    using SaveAction = void (*)(SaveData& data, int x, int y, bool value);

    Ref<Quibo> quibo;
    /// Map position of the world origin, in map units.
    Vec2 offset;
    /// Map units per world unit.
    float scale = 1;
    /// The parts of the open map panel.
    std::vector<Ref<Object>> map;
    Ref<ui::Image> quiboImage;
    /// The map button.
    Ref<ui::RectTransform> mapRect;
    float moveLerp = 10;
    Ref<Bag> bag;
    Ref<Hints> hints;
    /// Shows the fog texture.
    Ref<ui::RawImage> maskImage;
    /// Shows the marks; its rectangle, centred on the canvas, is the drawing area.
    Ref<ui::RawImage> markImage;
    /// Optional marks on the tool buttons, shown while their tool is the one in hand (on a
    /// touch screen there is no cursor to tell).
    Ref<Object> penSelected;
    Ref<Object> eraserSelected;

    bool IsPen() const { return _isPen; }
    bool IsMapOpen() const { return _isMapOpen; }
    bool IsDrawing() const { return _isDrawing; }
    /// The creature has passed over fog pixel (x, y).
    bool IsVisited(int x, int y) const { return _mask.Inside(x, y) && _mask.Get(x, y); }
    /// Mark pixel (x, y) is drawn.
    bool IsMarked(int x, int y) const { return _markMask.Inside(x, y) && _markMask.Get(x, y); }
    const Texture* FogTexture() const { return _sourceTexture.get(); }
    const Texture* MarkTexture() const { return _markTexture.get(); }
    /// Texture uploads made by this map so far (a steady fog uploads nothing).
    std::uint64_t UploadCount() const { return _uploads; }
    const std::vector<MapPixel>& CurrentDrawPoints() const { return currentDrawPoints; }
    /// The mark pixel under the screen point `pixels`, by the drawing-area rule.
    MapPixel MarkPixelAt(Vec2 pixels) const;

    void OpenMapUI();
    void OpenMap();
    void CloseMap();
    void SetPenUI(bool isPen) { _isPen = isPen; }

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<Map>& t);

private:
    void EnsureStarted();
    Routine Blink();
    void UpdatePosition();
    void UpdateCompleteTexture(const Mask& mask, std::vector<std::uint8_t>& buffer, Texture* texture);
    void UpdateSinglePixel(Mask& mask, std::vector<std::uint8_t>& buffer, Texture* texture, int x, int y, bool value,
                           SaveAction saveAction, int radius);
    void UpdatePixelLine(Mask& mask, std::vector<std::uint8_t>& buffer, Texture* texture, int x, int y, int x2, int y2,
                         bool value, SaveAction saveAction, int radius);
    void DrawLine(Mask& mask, std::vector<std::uint8_t>& buffer, int x, int y, int x2, int y2, bool value,
                  SaveAction saveAction, bool recordPoints);
    void ApplyStroke(Mask& mask, std::vector<std::uint8_t>& buffer, bool value, SaveAction saveAction, int radius);
    void SetPixel(Mask& mask, std::vector<std::uint8_t>& buffer, int x, int y, bool value, SaveAction saveAction);
    void Upload(const std::vector<std::uint8_t>& buffer, Texture* texture);

    bool _started = false;
    bool _isPen = true;
    bool _isMapOpen = false;
    Mask _mask{MapSize};
    Mask _markMask{MarkSize};
    Vec2 _originMapRectPosition;
    std::shared_ptr<Texture> _sourceTexture;
    std::shared_ptr<Texture> _markTexture;
    std::vector<std::uint8_t> _pixelBuffer;
    std::vector<std::uint8_t> _markPixelBuffer;
    bool _isDrawing = false;
    MapPixel _lastDrawPos;
    std::vector<MapPixel> currentDrawPoints;
    std::vector<MapPixel> _frontier;
    std::vector<MapPixel> _next;
    std::uint64_t _uploads = 0;
};

}  // namespace quibo
