#pragma once
// Packs rasterised sprites into atlas pages and writes the index SpriteAtlas loads.
//
// Each sprite's pivot and pixels-per-unit come from attributes on its SVG's root element:
//   data-pivot="0.5 0.1"   normalised, from the bottom-left (default "0.5 0.5"), or
//   data-pivot-px="64 120" in drawing pixels from the top-left, as read off the drawing;
//   data-ppu="128"         texels per world unit (default 128).
#include <string>
#include <vector>

#include "engine/core/Vec2.h"
#include "engine/render/Image.h"

namespace quibo::tools {

struct AtlasInput {
    std::string name;
    std::string pngPath;
    std::string svgPath;
};

struct SpriteMeta {
    Vec2 pivot{0.5f, 0.5f};
    bool pivotInPixels = false;  ///< pivot holds drawing pixels from the top-left
    float ppu = 128.0f;
};

class AtlasPacker {
public:
    /// Reads the pivot and ppu attributes from SVG text. False (with `error`) on a malformed
    /// value; absent attributes keep the defaults.
    static bool ReadSvgMeta(const std::string& svgText, SpriteMeta& meta, std::string& error);

    /// Loads every input, packs, and writes `<outDir>/<baseName>.json` and its page PNGs.
    bool Build(const std::vector<AtlasInput>& inputs, const std::string& outDir, const std::string& baseName, std::string& error);

    /// Draws every sprite of an atlas index on a labelled grid, for looking at the art.
    static bool ContactSheet(const std::string& indexPath, const std::string& outPng, std::string& error);

    int maxPageSize = 2048;
    int padding = 2;  ///< texels between sprites, filled by extruding their edges

private:
    struct Item {
        std::string name;
        Image image;
        SpriteMeta meta;
        int page = 0, x = 0, y = 0;
    };
    bool Place(std::vector<Item>& items, int pageWidth, int& pages, std::vector<int>& pageHeights) const;
};

}  // namespace quibo::tools
