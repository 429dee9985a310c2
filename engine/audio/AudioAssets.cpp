/*
 * Resolves an asset name to a decoded clip and plugs that lookup into the asset registry. Names
 * ending in .wav or .ogg are loaded as files, and other names go through a sound bank built from
 * the audio index. Both routes return null and fill in an error text on failure. The banks are
 * static and shared by all index lookups, guarded by one mutex.
 */
#include "engine/audio/AudioAssets.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/AssetPaths.h"

namespace quibo {

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// One bank per index file, read on first use and kept: the bank keeps its decoded clips.
std::shared_ptr<const AudioClip> FromIndex(const std::string& name, std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<SoundBank>> banks;
    const std::string indexPath = AssetPaths::Resolve("audio/index.json");
    // Held until the function returns, so that the bank itself, and not just the map, is used by
    // one thread at a time.
    std::lock_guard lock(mutex);
    auto& bank = banks[indexPath];
    if (!bank) {
        auto loaded = std::make_unique<SoundBank>();
        if (!loaded->Load(indexPath)) {
            error = "the audio index " + indexPath + " cannot be read";
            // The lookup above already inserted an empty entry. Erasing it leaves `bank` dangling,
            // hence the immediate return; a later request tries to read the index again.
            banks.erase(indexPath);
            return nullptr;
        }
        bank = std::move(loaded);
    }
    std::shared_ptr<const AudioClip> clip;
    if (name.starts_with("music/")) {
        const std::string rest = name.substr(6);
        const std::size_t slash = rest.find('/');
        // For "music/title/loop", rest is "title/loop" and slash is 5, giving track "title" and
        // part "loop". Without a second slash, the whole rest is the track and the empty part is
        // rejected below.
        const std::string track = rest.substr(0, slash);
        const std::string part = slash == std::string::npos ? "" : rest.substr(slash + 1);
        if (part != "intro" && part != "loop") {
            error = "a music clip is named music/<track>/intro or music/<track>/loop";
            return nullptr;
        }
        if (!Contains(bank->MusicNames(), track)) {
            error = "the audio index has no music track \"" + track + "\"";
            return nullptr;
        }
        SoundBank::MusicTrack t = bank->Music(track);
        clip = part == "intro" ? t.intro : t.loop;
        if (!clip) error = "music track \"" + track + "\" has no " + part + " that can be decoded";
    } else {
        if (!Contains(bank->SoundNames(), name)) {
            error = "the audio index has no sound \"" + name + "\"";
            return nullptr;
        }
        clip = bank->Sound(name);
        if (!clip) error = "sound \"" + name + "\" cannot be decoded";
    }
    return clip;
}

std::shared_ptr<const AudioClip> FromFile(const std::string& name, std::string& error) {
    const std::string path = AssetPaths::Resolve(name);
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be queried is reported as a
    // missing file.
    if (!std::filesystem::exists(path, ec)) {
        error = "no such file " + path;
        return nullptr;
    }
    auto clip = AudioClip::Load(path);
    if (!clip) error = path + " cannot be decoded";
    return clip;
}

}  // namespace

void RegisterAudioClipLoader() {
    AssetRegistry::RegisterLoader<AudioClip>([](const std::string& name, std::string& error) -> std::shared_ptr<AudioClip> {
        // The comparison is case-sensitive: "a.WAV" is looked up in the index, not on disk.
        const std::string ext = std::filesystem::path(name).extension().string();
        std::shared_ptr<const AudioClip> clip = (ext == ".wav" || ext == ".ogg") ? FromFile(name, error) : FromIndex(name, error);
        // Clips are immutable; the asset cache just has no const slot for them.
        return std::const_pointer_cast<AudioClip>(clip);
    });
}

}  // namespace quibo
