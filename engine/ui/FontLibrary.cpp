#include "engine/ui/FontLibrary.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"

namespace quibo::ui {

namespace {
struct Store {
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
    std::set<std::string> failed;
    bool initFailed = false;
    bool startedLibrary = false;
    // Fonts are kept for the life of the process; at its end they are closed, and the font
    // library stopped if this started it, so that nothing they hold is left unreleased.
    ~Store() {
        if (!TTF_WasInit()) return;
        for (auto& [key, font] : fonts) TTF_CloseFont(font);
        fonts.clear();
        if (startedLibrary) TTF_Quit();
    }
};
Store& GetStore() {
    static Store store;
    return store;
}

std::string ResolveFontPath(const std::string& file) {
    if (file.empty()) return FontLibrary::DefaultFontPath;
    if (file.front() == '/') return file;
    return AssetPaths::Resolve(file);
}
}  // namespace

TTF_Font* FontLibrary::Get(const std::string& file, int pixelSize) {
    Store& s = GetStore();
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(file, pixelSize);
    if (auto it = s.fonts.find(key); it != s.fonts.end()) return it->second;
    if (s.initFailed) return nullptr;
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) {
            s.initFailed = true;
            Log::Error(std::string("Cannot start the font library: ") + TTF_GetError());
            return nullptr;
        }
        s.startedLibrary = true;
    }
    std::string path = ResolveFontPath(file);
    if (s.failed.count(path)) return nullptr;
    TTF_Font* font = TTF_OpenFontIndex(path.c_str(), pixelSize, 0);
    if (!font) {
        s.failed.insert(path);
        Log::Error("Cannot open font " + path + ": " + TTF_GetError());
        return nullptr;
    }
    // Light hinting keeps CJK strokes even at small sizes without distorting Latin.
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    s.fonts.emplace(std::move(key), font);
    return font;
}

void FontLibrary::Clear() {
    Store& s = GetStore();
    for (auto& [key, font] : s.fonts) TTF_CloseFont(font);
    s.fonts.clear();
    s.failed.clear();
}

}  // namespace quibo::ui
