/*
 * Turns sprite PNGs into padded atlas pages with a JSON index, and can draw such an index back as
 * a labelled sheet. Build loads the images and their SVG settings, sorts them tallest first, tries
 * page widths through Place, then copies padded cells into the pages and writes the PNGs before
 * the JSON. Place stores its result in the items themselves, so the last call made before the
 * pixels are copied decides the layout. ContactSheet works from the written files alone and shares
 * no state with Build.
 */
#include "AtlasPacker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace quibo::tools {
namespace {

// An empty file still succeeds and gives an empty string; only a failed open returns false.
bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Accepts exactly two finite numbers parted by whitespace: "0.5 0.1" passes, while "0.5,0.1" stops
// at the comma and "64 120 px" fails on the leftover word. The output is untouched on failure.
bool ParsePair(const std::string& text, Vec2& out) {
    std::istringstream s(text);
    float a = 0, b = 0;
    if (!(s >> a >> b)) return false;
    std::string rest;
    if (s >> rest) return false;
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    out = {a, b};
    return true;
}

// Copies the sprite into a padded cell, extruding its border so bilinear sampling at the
// edge never reaches a neighbour, then gives fully transparent texels the colour of their
// nearest visible neighbours so filtering does not darken soft outlines.
Image PadAndBleed(const Image& src, int pad) {
    const int w = src.Width() + 2 * pad, h = src.Height() + 2 * pad;
    Image out(w, h);
    // Clamping the source position repeats the border texels outwards: with a pad of 2, columns 0,
    // 1 and 2 of the cell all read source column 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.Set(x, y, src.At(std::clamp(x - pad, 0, src.Width() - 1), std::clamp(y - pad, 0, src.Height() - 1)));
    // Marks the texels whose colour can be trusted as a source: at first those with any alpha,
    // later also those given a colour by an earlier pass.
    std::vector<std::uint8_t> filled(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) filled[static_cast<std::size_t>(y) * w + x] = out.At(x, y).a > 0;
    // Each pass carries colour one texel further into the transparent area, so it reaches at most
    // 8 texels from a visible one. An opaque or wholly transparent sprite changes nothing and
    // stops after the first pass.
    for (int pass = 0; pass < 8; ++pass) {
        // New marks go into a copy, so a pass averages only colours that existed before it began.
        // Marking in place would let colour run along the scan direction within one pass.
        std::vector<std::uint8_t> next = filled;
        bool changed = false;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (filled[static_cast<std::size_t>(y) * w + x]) continue;
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !filled[static_cast<std::size_t>(ny) * w + nx]) continue;
                        const Color32 c = out.At(nx, ny);
                        r += c.r, g += c.g, b += c.b, ++n;
                    }
                if (!n) continue;
                // Alpha stays 0: only the hidden colour changes, so the sprite looks the same when
                // drawn unfiltered.
                out.Set(x, y, {static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n), static_cast<std::uint8_t>(b / n), 0});
                next[static_cast<std::size_t>(y) * w + x] = 1;
                changed = true;
            }
        }
        filled.swap(next);
        if (!changed) break;
    }
    return out;
}

// Copies all four channels without blending, which keeps the colours PadAndBleed put under zero
// alpha.
void Blit(Image& dst, const Image& src, int x0, int y0) {
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) dst.Set(x0 + x, y0 + y, src.At(x, y));
}

// Draws a rectangle of the source over an opaque background, so the result is given full alpha.
// For example, 200 over 100 at alpha 128 gives (200 * 128 + 100 * 127) / 255 = 150.
void BlendOver(Image& dst, const Image& src, int sx, int sy, int sw, int sh, int dx, int dy) {
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            const Color32 s = src.At(sx + x, sy + y);
            const Color32 d = dst.At(dx + x, dy + y);
            const int a = s.a;
            auto mix = [a](int sc, int dc) { return static_cast<std::uint8_t>((sc * a + dc * (255 - a)) / 255); };
            dst.Set(dx + x, dy + y, {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), 255});
        }
}

// Rasterises the quads stb_easy_font produces. The text is laid out at 0, 0 and moved to x, y
// while the texels are set, with the far edges left out.
void DrawText(Image& dst, int x, int y, const std::string& text, Color32 color) {
    static char buffer[60000];
    const int quads = stb_easy_font_print(0, 0, const_cast<char*>(text.c_str()), nullptr, buffer, sizeof buffer);
    const float* v = reinterpret_cast<const float*>(buffer);
    for (int q = 0; q < quads; ++q) {
        // Each vertex is x, y, z and a packed colour: 16 bytes.
        const float* p = v + q * 16;
        // Vertices 0 and 2 are opposite corners of the quad; the third vertex starts at float 8,
        // as each takes four floats.
        const int x0 = static_cast<int>(p[0]), y0 = static_cast<int>(p[1]);
        const int x1 = static_cast<int>(p[8]), y1 = static_cast<int>(p[9]);
        for (int yy = y0; yy < y1; ++yy)
            for (int xx = x0; xx < x1; ++xx) dst.Set(x + xx, y + yy, color);
    }
}

}  // namespace

// Looks only inside the root tag, so the same attributes on inner elements have no effect. On
// failure some fields of meta may already have been changed.
bool AtlasPacker::ReadSvgMeta(const std::string& svg, SpriteMeta& meta, std::string& error) {
    const std::size_t open = svg.find("<svg");
    if (open == std::string::npos) {
        error = "no <svg> element";
        return false;
    }
    const std::size_t close = svg.find('>', open);
    const std::string root = svg.substr(open, close == std::string::npos ? std::string::npos : close - open);
    auto attribute = [&](const char* name, std::string& value) {
        // The leading whitespace stops a match in the tail of a longer attribute name, and
        // requiring the equals sign right after the name keeps data-pivot from matching
        // data-pivot-px. Only double-quoted values are found.
        const std::regex re(std::string("\\s") + name + "\\s*=\\s*\"([^\"]*)\"");
        std::smatch m;
        if (!std::regex_search(root, m, re)) return false;
        value = m[1];
        return true;
    };
    std::string value;
    // The pixel form wins when both are present. Its flag leaves the conversion to Build, since
    // the image size is not known here.
    if (attribute("data-pivot-px", value)) {
        if (!ParsePair(value, meta.pivot)) return error = "data-pivot-px must be two numbers", false;
        meta.pivotInPixels = true;
    } else if (attribute("data-pivot", value)) {
        if (!ParsePair(value, meta.pivot)) return error = "data-pivot must be two numbers", false;
    }
    if (attribute("data-ppu", value)) {
        char* end = nullptr;
        meta.ppu = std::strtof(value.c_str(), &end);
        // Rejects text with no number, trailing characters such as "128px", zero, negatives and
        // infinity. Writing the test as !(ppu > 0) also catches NaN, which fails every comparison.
        if (end == value.c_str() || *end != '\0' || !(meta.ppu > 0) || !std::isfinite(meta.ppu))
            return error = "data-ppu must be a positive number", false;
    }
    return true;
}

// Fills pages, pageHeights and the position of each item, relying on the caller's sort by height.
// With padding 2 and a 256 page, three 100x50 sprites take 104x54 cells: two go at x 0 and 104,
// and the third would end at 312, so it opens a shelf at y 54. On false the results are incomplete
// and must not be used.
bool AtlasPacker::Place(std::vector<Item>& items, int pageWidth, int& pages, std::vector<int>& pageHeights) const {
    // Shelves, tallest first: simple and good enough for a few hundred sprites.
    pages = 0;
    pageHeights.clear();
    int x = 0, y = 0, shelf = 0;
    auto newPage = [&] {
        ++pages;
        pageHeights.push_back(0);
        x = y = shelf = 0;
    };
    newPage();
    for (Item& item : items) {
        const int w = item.image.Width() + 2 * padding, h = item.image.Height() + 2 * padding;
        if (w > pageWidth || h > maxPageSize) return false;
        if (x + w > pageWidth) {
            y += shelf;
            x = shelf = 0;
        }
        // With items sorted by height this happens only at the start of a shelf, as later items
        // are no taller than the one that opened it.
        if (y + h > maxPageSize) newPage();
        item.page = pages - 1;
        // The stored position is that of the sprite itself, inside its padding; Build subtracts
        // the padding again to place the whole cell.
        item.x = x + padding;
        item.y = y + padding;
        x += w;
        shelf = std::max(shelf, h);
        pageHeights.back() = std::max(pageHeights.back(), y + h);
    }
    return true;
}

bool AtlasPacker::Build(const std::vector<AtlasInput>& inputs, const std::string& outDir, const std::string& baseName,
                        std::string& error) {
    std::vector<Item> items;
    // Maps each name to its SVG path so the message can point at both entries. Duplicates are
    // refused before any file is read.
    std::map<std::string, std::string> seen;
    for (const AtlasInput& in : inputs) {
        if (seen.count(in.name)) return error = "two sprites are called " + in.name + ": " + seen[in.name] + " and " + in.svgPath, false;
        seen[in.name] = in.svgPath;
    }
    for (const AtlasInput& in : inputs) {
        Item item;
        item.name = in.name;
        std::string why;
        std::string svg;
        // Without an SVG path the sprite keeps the default pivot and ppu.
        if (!in.svgPath.empty()) {
            if (!ReadText(in.svgPath, svg)) return error = "cannot read " + in.svgPath, false;
            if (!ReadSvgMeta(svg, item.meta, why)) return error = in.svgPath + ": " + why, false;
        }
        if (!item.image.LoadPNG(in.pngPath, &why)) return error = why, false;
        if (item.meta.pivotInPixels) {
            // Needs the loaded image's size, so it must follow LoadPNG. The y axis flips from
            // top-down to bottom-up: pixel 64, 120 in a 128x160 image becomes 0.5, 0.25.
            item.meta.pivot = {item.meta.pivot.x / item.image.Width(), 1.0f - item.meta.pivot.y / item.image.Height()};
            item.meta.pivotInPixels = false;
        }
        items.push_back(std::move(item));
    }
    // Height order keeps shelves tight, and the final comparison by name, unique by now, makes the
    // layout independent of the input order.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.image.Height() != b.image.Height()) return a.image.Height() > b.image.Height();
        if (a.image.Width() != b.image.Width()) return a.image.Width() > b.image.Width();
        return a.name < b.name;
    });

    // The narrowest page width that keeps everything on as few, squarish pages as possible.
    int pages = 0;
    std::vector<int> heights;
    int width = 256;
    // Doubles the width until everything fits one page no taller than it is wide. A failed Place
    // just means trying the next width.
    for (; width <= maxPageSize; width *= 2) {
        if (Place(items, width, pages, heights) && pages == 1 && heights[0] <= width) break;
    }
    // No single page would do, so the layout is redone at the largest size and may spread over
    // several pages.
    if (width > maxPageSize) {
        width = maxPageSize;
        if (!Place(items, width, pages, heights)) return error = "a sprite is larger than an atlas page", false;
    }

    std::filesystem::create_directories(outDir);
    nlohmann::json index;
    index["version"] = 1;
    index["pages"] = nlohmann::json::array();
    index["sprites"] = nlohmann::json::array();
    std::vector<Image> pageImages;
    // Heights are rounded up to a multiple of 4, for example 54 to 56.
    for (int p = 0; p < pages; ++p) pageImages.emplace_back(width, (heights[static_cast<std::size_t>(p)] + 3) / 4 * 4);
    for (const Item& item : items) {
        Blit(pageImages[static_cast<std::size_t>(item.page)], PadAndBleed(item.image, padding), item.x - padding, item.y - padding);
    }
    // Index entries go out in name order; each item carries its page and position, so reordering
    // is harmless once placement is done.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    for (const Item& item : items) {
        index["sprites"].push_back({{"name", item.name},
                                    {"page", item.page},
                                    {"rect", {item.x, item.y, item.image.Width(), item.image.Height()}},
                                    {"pivot", {item.meta.pivot.x, item.meta.pivot.y}},
                                    {"ppu", item.meta.ppu}});
    }
    for (int p = 0; p < pages; ++p) {
        const std::string file = baseName + "_" + std::to_string(p) + ".png";
        if (!pageImages[static_cast<std::size_t>(p)].SavePNG((std::filesystem::path(outDir) / file).string(), PngCompression::Small))
            return error = "cannot write " + file, false;
        index["pages"].push_back({{"file", file}, {"width", width}, {"height", pageImages[static_cast<std::size_t>(p)].Height()}});
    }
    // The index is written last, so a page that cannot be saved returns before the JSON is
    // touched.
    const std::string indexPath = (std::filesystem::path(outDir) / (baseName + ".json")).string();
    std::ofstream out(indexPath);
    out << index.dump(1) << "\n";
    if (!out) return error = "cannot write " + indexPath, false;
    return true;
}

bool AtlasPacker::ContactSheet(const std::string& indexPath, const std::string& outPng, std::string& error) {
    std::string text;
    if (!ReadText(indexPath, text)) return error = "cannot read " + indexPath, false;
    // With exceptions turned off, bad JSON comes back as a discarded value, tested on the next
    // line.
    const nlohmann::json index = nlohmann::json::parse(text, nullptr, false);
    if (index.is_discarded()) return error = indexPath + " is not JSON", false;
    std::vector<Image> pages;
    // Page file names in the index are relative to the index's own directory.
    const std::filesystem::path dir = std::filesystem::path(indexPath).parent_path();
    for (const auto& page : index["pages"]) {
        pages.emplace_back();
        std::string why;
        if (!pages.back().LoadPNG((dir / page["file"].get<std::string>()).string(), &why)) return error = why, false;
    }
    const int cell = 176, label = 14, columns = 10;
    const auto& sprites = index["sprites"];
    const int count = static_cast<int>(sprites.size());
    // Rounds up, so 23 sprites take 3 rows; an empty index still gets a sheet one row high.
    const int rows = (count + columns - 1) / columns;
    Image sheet(columns * cell, std::max(1, rows) * (cell + label), {236, 228, 206, 255});
    for (int i = 0; i < count; ++i) {
        const auto& s = sprites[static_cast<std::size_t>(i)];
        const int cx = (i % columns) * cell, cy = (i / columns) * (cell + label);
        // A pale checker behind each sprite shows its transparent parts.
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
                sheet.Set(cx + x, cy + y, ((x / 8 + y / 8) % 2) ? Color32{244, 238, 222, 255} : Color32{228, 220, 198, 255});
        const int w = s["rect"][2], h = s["rect"][3];
        // Downscale big sprites by whole steps so the sheet stays readable.
        const int step = std::max(1, static_cast<int>(std::ceil(std::max(w, h) / static_cast<float>(cell - 8))));
        const Image& page = pages[s["page"].get<std::size_t>()];
        const int rx = s["rect"][0], ry = s["rect"][1];
        Image small(w / step, h / step);
        for (int y = 0; y < small.Height(); ++y)
            for (int x = 0; x < small.Width(); ++x) small.Set(x, y, page.At(rx + x * step, ry + y * step));
        const int ox = cx + (cell - small.Width()) / 2, oy = cy + (cell - small.Height()) / 2;
        BlendOver(sheet, small, 0, 0, small.Width(), small.Height(), ox, oy);
        // The pivot, as a small red cross.
        const int px = ox + static_cast<int>(s["pivot"][0].get<float>() * small.Width());
        // The pivot counts from the bottom but image rows count from the top: 0.25 in a sprite 160
        // high lands on row 120.
        const int py = oy + static_cast<int>((1.0f - s["pivot"][1].get<float>()) * small.Height());
        for (int d = -3; d <= 3; ++d) {
            sheet.Set(px + d, py, {220, 40, 40, 255});
            sheet.Set(px, py + d, {220, 40, 40, 255});
        }
        DrawText(sheet, cx + 3, cy + cell + 2, s["name"].get<std::string>(), {60, 48, 32, 255});
    }
    if (!sheet.SavePNG(outPng, PngCompression::Small)) return error = "cannot write " + outPng, false;
    return true;
}

}  // namespace quibo::tools
