// The localization table under libFuzzer: any text is loaded or refused with one error line,
// and every key of a table it accepts can be looked up in every language.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Localization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        quibo::Log::SetConsole(false);
        return true;
    }();
    (void)quiet;
    if (!quibo::Localization::LoadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json")) return 0;
    for (const std::string& code : quibo::Localization::KnownCodes()) {
        quibo::Localization::SetLanguage(code);
        for (const std::string& key : quibo::Localization::Keys()) (void)quibo::Localization::Get(key);
    }
    return 0;
}
