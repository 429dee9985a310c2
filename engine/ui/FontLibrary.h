#pragma once
// Open fonts by (file, pixel size), opened on first use and kept for the run.
// The default font, WenQuanYi Micro Hei, covers Latin, simplified and traditional Chinese,
// Japanese and Korean, so every interface language draws with one face.
#include <string>

struct _TTF_Font;

namespace quibo::ui {

class FontLibrary {
public:
    static constexpr const char* DefaultFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

    /// The font at `pixelSize` (clamped to 1..512); "" means the default font, a relative path
    /// is looked up under the asset roots. Null, with one error line per file, when the file
    /// cannot be opened.
    static _TTF_Font* Get(const std::string& file, int pixelSize);
    /// Closes every font (tests, shutdown).
    static void Clear();
};

}  // namespace quibo::ui
