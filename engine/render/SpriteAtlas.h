#pragma once
// Sprites packed by the atlas tool: one or more PNG pages and a JSON index.
//
// Index format (written by tools/atlas):
//   { "version": 1,
//     "pages":   [ { "file": "atlas_0.png", "width": 2048, "height": 2048 } ],
//     "sprites": [ { "name": "quibo_head", "page": 0, "rect": [x, y, w, h],
//                    "pivot": [0.5, 0.5], "ppu": 128 } ] }
// rect is in texels from the page's top-left; pivot is normalised from the bottom-left;
// page files are relative to the index file.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace quibo {

class SpriteAtlas {
public:
    /// Loads the index and opens its pages (their headers; a page's pixels are decoded when
    /// first needed, or ahead once one of its sprites is found, see Texture::DecodeAhead).
    /// On any error logs it (naming the file) and returns false; the atlas is then empty.
    /// Sprites whose rect falls outside their page are refused one by one with a warning,
    /// the rest load.
    bool Load(const std::string& indexPath, FilterMode filter = FilterMode::Bilinear);

    /// The sprite called `name`, or null.
    const Sprite* Find(std::string_view name) const;
    /// Like Find, but logs a warning naming the missing sprite.
    const Sprite* Get(std::string_view name) const;
    /// Appends the frames `prefix_0`, `prefix_1`, ... in number order, stopping at the first
    /// gap. Returns how many were appended.
    int FindFrames(std::string_view prefix, std::vector<const Sprite*>& out) const;

    std::span<const Sprite> Sprites() const { return _sprites; }
    int PageCount() const { return static_cast<int>(_pages.size()); }
    Texture* Page(int index) const { return _pages.at(static_cast<std::size_t>(index)).get(); }
    void Clear();

private:
    std::vector<std::unique_ptr<Texture>> _pages;
    std::vector<Sprite> _sprites;
    std::unordered_map<std::string, std::size_t> _byName;
};

}  // namespace quibo
