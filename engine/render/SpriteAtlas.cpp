/*
 * Reads a JSON index into sprites that point at their page textures, and looks them up by name.
 * Load opens the pages first, since each sprite entry is checked against the size of its page. A
 * bad page empties the atlas and fails the load, while a sprite entry that fails the checks is
 * skipped. Lookups go from name to position in the sprite list, and a hit also asks the page to
 * decode ahead.
 */
#include "engine/render/SpriteAtlas.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace quibo {

// The three containers refer to each other, so they are emptied together. Sprite pointers handed
// out earlier dangle after this.
void SpriteAtlas::Clear() {
    _sprites.clear();
    _byName.clear();
    _pages.clear();
}

bool SpriteAtlas::Load(const std::string& indexPath, FilterMode filter) {
    // Done before the file is opened, so a failed load also drops the previous atlas.
    Clear();
    std::ifstream in(indexPath);
    if (!in) {
        Log::Error("Cannot open sprite atlas " + indexPath);
        return false;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value.
    nlohmann::json index = nlohmann::json::parse(in, nullptr, false);
    if (index.is_discarded() || !index.is_object()) {
        Log::Error("Sprite atlas " + indexPath + " is not valid JSON");
        return false;
    }
    const auto pages = index.find("pages");
    const auto sprites = index.find("sprites");
    if (pages == index.end() || !pages->is_array() || sprites == index.end() || !sprites->is_array()) {
        Log::Error("Sprite atlas " + indexPath + " needs \"pages\" and \"sprites\" arrays");
        return false;
    }
    const std::filesystem::path dir = std::filesystem::path(indexPath).parent_path();
    for (const auto& page : *pages) {
        if (!page.is_object() || !page.contains("file") || !page["file"].is_string()) {
            Log::Error("Sprite atlas " + indexPath + ": a page has no \"file\"");
            Clear();
            return false;
        }
        const std::string file = page["file"].get<std::string>();
        // Page names come from our own tool; refuse anything that would leave the atlas folder.
        if (file.find("..") != std::string::npos || std::filesystem::path(file).is_absolute()) {
            Log::Error("Sprite atlas " + indexPath + ": page path " + file + " leaves the atlas folder");
            Clear();
            return false;
        }
        // Only the header is read here: a page is decoded once one of its sprites is wanted.
        std::string error;
        auto texture = Texture::OpenPNG((dir / file).string(), filter, error);
        if (!texture) {
            Log::Error(error);
            Clear();
            return false;
        }
        // Pages keep their index order because sprites name them by position. The textures are
        // held by pointer, so their addresses survive growth of this vector.
        _pages.push_back(std::move(texture));
    }
    _sprites.reserve(sprites->size());
    for (const auto& s : *sprites) {
        auto number = [&](const nlohmann::json& v) { return v.is_number(); };
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("rect") || !s["rect"].is_array() ||
            s["rect"].size() != 4 || !std::all_of(s["rect"].begin(), s["rect"].end(), number)) {
            Log::Warning("Sprite atlas " + indexPath + ": skipping a malformed sprite entry");
            continue;
        }
        Sprite sprite;
        sprite.name = s["name"].get<std::string>();
        const int page = s.value("page", 0);
        sprite.rect = {s["rect"][0].get<int>(), s["rect"][1].get<int>(), s["rect"][2].get<int>(), s["rect"][3].get<int>()};
        if (page < 0 || page >= PageCount()) {
            Log::Warning("Sprite atlas " + indexPath + ": sprite " + sprite.name + " names a missing page");
            continue;
        }
        const Texture* texture = _pages[static_cast<std::size_t>(page)].get();
        const PixelRect& r = sprite.rect;
        // The right and bottom edges may touch the page border: on a page 2048 wide, x = 2000 fits
        // with width 48 but not with 49.
        if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x + r.width > texture->Width() ||
            r.y + r.height > texture->Height()) {
            Log::Warning("Sprite atlas " + indexPath + ": sprite " + sprite.name + " lies outside its page");
            continue;
        }
        sprite.texture = texture;
        if (s.contains("pivot") && s["pivot"].is_array() && s["pivot"].size() == 2 &&
            std::all_of(s["pivot"].begin(), s["pivot"].end(), number))
            sprite.pivot = {s["pivot"][0].get<float>(), s["pivot"][1].get<float>()};
        // A missing or non-positive value leaves the default of 100, which keeps Size() from
        // returning zero.
        if (s.contains("ppu") && s["ppu"].is_number() && s["ppu"].get<float>() > 0) sprite.pixelsPerUnit = s["ppu"].get<float>();
        // The first sprite with a name wins.
        if (_byName.count(sprite.name)) {
            Log::Warning("Sprite atlas " + indexPath + ": duplicate sprite " + sprite.name);
            continue;
        }
        // The size before the push is the new sprite's position, and the name must be copied
        // before the sprite is moved.
        _byName.emplace(sprite.name, _sprites.size());
        _sprites.push_back(std::move(sprite));
    }
    return true;
}

// The pointer stays valid until the next Clear or Load.
const Sprite* SpriteAtlas::Find(std::string_view name) const {
    auto it = _byName.find(std::string(name));
    if (it == _byName.end()) return nullptr;
    const Sprite& sprite = _sprites[it->second];
    sprite.texture->DecodeAhead();
    return &sprite;
}

const Sprite* SpriteAtlas::Get(std::string_view name) const {
    const Sprite* s = Find(name);
    if (!s) Log::Warning("Sprite not found: " + std::string(name));
    return s;
}

int SpriteAtlas::FindFrames(std::string_view prefix, std::vector<const Sprite*>& out) const {
    int count = 0;
    std::string name(prefix);
    name += '_';
    const std::size_t base = name.size();
    for (;; ++count) {
        // Cuts off the previous number, so "walk_9" is followed by "walk_10". Numbering starts at
        // 0, and without "walk_0" nothing is appended.
        name.resize(base);
        name += std::to_string(count);
        const Sprite* s = Find(name);
        if (!s) break;
        out.push_back(s);
    }
    return count;
}

}  // namespace quibo
