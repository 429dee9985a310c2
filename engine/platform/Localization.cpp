/*
 * Keeps one process-wide table of translated texts together with the chosen language, and answers
 * lookups against both. Queries go through EnsureLoaded, which at first use loads the default
 * table and picks a language. A load parses into a separate table and moves it into place only
 * once every entry has been accepted. SetLanguage stores the new code and then runs the subscribed
 * callbacks, through which shown texts are translated again. The shared state has no lock, so
 * calls must not overlap between threads.
 */
#include "engine/platform/Localization.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"

namespace quibo {

namespace {

struct State {
    // key → code → text; std::less<> lets string_view keys look up without a copy.
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> texts;
    // Empty until the first EnsureLoaded call fills it; after that SetLanguage stores only codes
    // found in KnownCodes().
    std::string current;
    // Means that a load was attempted, not that it succeeded.
    bool loaded = false;
    std::vector<std::pair<const void*, std::function<void()>>> listeners;
    // "key" or "key (CODE)" already reported: a text refreshed again and again warns once.
    std::set<std::string, std::less<>> warned;
    // Room for every localized text of a scene: a panel shown in play subscribes its texts
    // without growing the list.
    State() { listeners.reserve(256); }
};

// The function-local static is built on the first call, so it is ready even when another static
// initializer asks for a text.
State& GetState() {
    static State state;
    return state;
}

// insert() reports in `second` whether the message was new, so the set both remembers a message
// and decides whether it is logged.
void WarnOnce(std::string message) {
    if (GetState().warned.insert(message).second) Log::Warning("Missing localized text: " + message);
}

// The two checks are separate: a language is chosen even when the table could not be loaded, and
// an explicit Load beforehand still leaves the language to be picked here.
void EnsureLoaded() {
    State& s = GetState();
    if (!s.loaded) Localization::Load(Localization::DefaultPath());
    if (s.current.empty()) s.current = Localization::SystemLanguage();
}

bool IsKnown(std::string_view code) {
    const auto& codes = Localization::KnownCodes();
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

const std::vector<std::string>& Localization::KnownCodes() {
    static const std::vector<std::string> codes = {"ZH", "TZH", "JP", "EN", "FR", "DE", "ES", "KO", "IT", "PL"};
    return codes;
}

std::string Localization::DefaultPath() { return AssetPaths::Resolve("text/Localization.json"); }

bool Localization::Load(const std::string& path) {
    // Set before the file is opened, so a missing file is reported once and later lookups fall
    // back to their keys instead of trying the disk again each time.
    GetState().loaded = true;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Cannot read the translations " + path);
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LoadText(text, path);
}

bool Localization::LoadText(const std::string& text, const std::string& source) {
    const std::string& path = source;
    State& s = GetState();
    s.loaded = true;
    // With exceptions switched off by the last argument, bad syntax yields a discarded value,
    // which the next check turns into an error line.
    nlohmann::json data = nlohmann::json::parse(text, nullptr, false);
    // The order matters: contains() has to confirm "texts" before data["texts"] is used, because
    // operator[] on a non-const object would insert a null entry for a missing key.
    if (data.is_discarded() || !data.is_object() || !data.contains("texts") || !data["texts"].is_object()) {
        Log::Error(path + ": translations must be {\"texts\": {KEY: {CODE: TEXT}}}");
        return false;
    }
    // Filled apart from the live table, so an early return below leaves both the old texts and the
    // record of warnings as they were.
    decltype(State::texts) texts;
    for (const auto& [key, byCode] : data["texts"].items()) {
        if (!byCode.is_object()) {
            Log::Error(path + ": " + key + ": expected {CODE: TEXT}");
            return false;
        }
        auto& entry = texts[key];
        for (const auto& [code, text] : byCode.items()) {
            // One bad entry rejects the whole table: a code such as "PT", or a number in place of
            // a text, ends the load.
            if (!IsKnown(code) || !text.is_string()) {
                Log::Error(path + ": " + key + ": " + code + ": expected a text for a known language code");
                return false;
            }
            entry[code] = text.get<std::string>();
        }
    }
    s.texts = std::move(texts);
    // Gaps in the new table are reported afresh, even for keys that were already warned about.
    // Listeners are not called here, so shown texts change at their next refresh.
    s.warned.clear();
    return true;
}

bool Localization::SetLanguage(std::string_view code) {
    EnsureLoaded();
    if (!IsKnown(code)) {
        Log::Warning("Unknown language code: " + std::string(code));
        return false;
    }
    // Stored before RefreshAll so that a callback calling Get reads the new language. Choosing the
    // current code again also refreshes.
    GetState().current = std::string(code);
    RefreshAll();
    return true;
}

const std::string& Localization::CurrentLanguage() {
    EnsureLoaded();
    return GetState().current;
}

// Looks up the key first and the language second, and the warning tells which one failed: "^t_a"
// when the key is absent, "^t_a (FR)" when only its French text is. A text that is present but
// empty is returned as it is.
std::string Localization::Get(std::string_view key) {
    EnsureLoaded();
    State& s = GetState();
    auto entry = s.texts.find(key);
    if (entry == s.texts.end()) {
        WarnOnce(std::string(key));
        return std::string(key);
    }
    auto text = entry->second.find(s.current);
    if (text == entry->second.end()) {
        WarnOnce(std::string(key) + " (" + s.current + ")");
        return std::string(key);
    }
    return text->second;
}

// Unlike Get, a miss here logs nothing, so it can be used to probe for translations.
bool Localization::Has(std::string_view key, std::string_view code) {
    EnsureLoaded();
    const State& s = GetState();
    auto entry = s.texts.find(key);
    return entry != s.texts.end() && entry->second.find(code) != entry->second.end();
}

std::vector<std::string> Localization::Keys() {
    EnsureLoaded();
    std::vector<std::string> keys;
    for (const auto& [key, byCode] : GetState().texts) keys.push_back(key);
    return keys;
}

void Localization::RefreshAll() {
    // A refresh never enables or disables texts, but copy anyway: a refresh may log, and a
    // sink could in principle touch the scene.
    auto listeners = GetState().listeners;
    // Runs in subscription order over the copy, so a callback that subscribes or unsubscribes
    // affects the next refresh, not this one.
    for (auto& [owner, call] : listeners) call();
}

void Localization::Subscribe(const void* owner, std::function<void()> onLanguageChange) {
    auto& listeners = GetState().listeners;
    for (auto& [o, call] : listeners)
        if (o == owner) {
            // Replacing in place keeps the owner's position in the calling order.
            call = std::move(onLanguageChange);
            return;
        }
    listeners.emplace_back(owner, std::move(onLanguageChange));
}

void Localization::Unsubscribe(const void* owner) {
    auto& listeners = GetState().listeners;
    std::erase_if(listeners, [owner](const auto& l) { return l.first == owner; });
}

// Lowercases and unifies separators before splitting at the first one, so "zh-Hant-HK" becomes
// language "zh" and rest "hant_hk", which gives "TZH", while "zh_CN" gives "ZH".
std::string Localization::CodeForLocale(std::string_view locale) {
    std::string lower;
    for (char c : locale) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::replace(lower.begin(), lower.end(), '-', '_');
    std::string language = lower.substr(0, lower.find('_'));
    // A bare "fr" has no separator, and taking substr from position 3 of a two-character string
    // would throw; the size check gives an empty rest instead.
    std::string rest = lower.size() > language.size() ? lower.substr(language.size() + 1) : "";
    if (language == "zh") {
        bool traditional = rest.starts_with("hant") || rest.starts_with("tw") || rest.starts_with("hk") ||
                           rest.starts_with("mo") || rest.find("_hant") != std::string::npos;
        return traditional ? "TZH" : "ZH";
    }
    static const std::pair<const char*, const char*> table[] = {{"ja", "JP"}, {"ko", "KO"}, {"en", "EN"}, {"fr", "FR"},
                                                                {"de", "DE"}, {"es", "ES"}, {"it", "IT"}, {"pl", "PL"}};
    for (const auto& [lang, code] : table)
        if (language == lang) return code;
    return "";
}

std::string Localization::SystemLanguage() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    std::string code;
    // The list ends with an entry whose language is null, and the list itself may be null. The
    // first locale that maps to a known code wins: with "pt_BR" before "fr_CA" the result is "FR".
    for (SDL_Locale* l = locales; l && l->language && code.empty(); ++l) {
        std::string name = l->language;
        if (l->country) name += std::string("_") + l->country;
        code = CodeForLocale(name);
    }
    SDL_free(locales);
    return code.empty() ? "EN" : code;
}

}  // namespace quibo
