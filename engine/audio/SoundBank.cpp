/*
 * Maps sound and music names to clips, using a JSON index for the names and the audio loader for
 * the files. Load fills the two maps with file names only and touches no audio. The first Sound or
 * Music call for an entry loads its clips and keeps them in the entry, so later calls share them.
 * Nothing here locks, and the lookups change the entries they serve.
 */
#include "engine/audio/SoundBank.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace quibo {

bool SoundBank::Load(const std::string& indexPath) {
    // Cleared before anything can fail, so an unsuccessful Load leaves an empty bank rather than
    // the previous one.
    _sounds.clear();
    _music.clear();
    _folder = std::filesystem::path(indexPath).parent_path().string();
    std::ifstream in(indexPath);
    if (!in) {
        Log::Error("Sound bank " + indexPath + ": cannot open the audio index");
        return false;
    }
    nlohmann::json index;
    try {
        index = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        Log::Error("Sound bank " + indexPath + ": " + e.what());
        return false;
    }
    if (!index.is_object()) {
        Log::Error("Sound bank " + indexPath + ": the index is not a JSON object");
        return false;
    }
    // Returns an empty string for a missing, non-string or rejected name, which the callers treat
    // as absent. "burnLoop.wav" passes; "sub/burnLoop.wav" does not.
    auto fileName = [](const nlohmann::json& entry, const char* key) -> std::string {
        if (!entry.contains(key) || !entry[key].is_string()) return {};
        const std::string name = entry[key].get<std::string>();
        // The index names files beside it; anything that climbs out is not ours.
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "..") return {};
        return name;
    };
    if (index.contains("sounds") && index["sounds"].is_object()) {
        for (const auto& [name, entry] : index["sounds"].items()) {
            SoundEntry e;
            if (entry.is_object()) e.file = fileName(entry, "file");
            if (e.file.empty()) {
                Log::Warning("Sound bank " + indexPath + ": sound \"" + name + "\" has no usable file name");
                continue;
            }
            e.loop = entry.value("loop", false);
            _sounds.emplace(name, std::move(e));
        }
    }
    if (index.contains("music") && index["music"].is_object()) {
        for (const auto& [name, entry] : index["music"].items()) {
            MusicEntry e;
            if (entry.is_object()) {
                e.intro = fileName(entry, "intro");
                e.loop = fileName(entry, "loop");
            }
            // The loop is required, while a missing intro is accepted and stays empty. An entry
            // that is not an object also ends up here, with both names empty.
            if (e.loop.empty()) {
                Log::Warning("Sound bank " + indexPath + ": music \"" + name + "\" has no usable loop file");
                continue;
            }
            _music.emplace(name, std::move(e));
        }
    }
    return true;
}

std::shared_ptr<const AudioClip> SoundBank::LoadFile(const std::string& file) const {
    return AudioClip::Load((std::filesystem::path(_folder) / file).string());
}

std::shared_ptr<const AudioClip> SoundBank::Sound(std::string_view idName) {
    const auto it = _sounds.find(idName);
    if (it == _sounds.end()) {
        Log::Warning("Sound bank: no sound \"" + std::string(idName) + "\"");
        return nullptr;
    }
    SoundEntry& e = it->second;
    if (!e.tried) {
        // Set before loading, so a file that failed is not read again on each request; later calls
        // return the same null clip until the next Load.
        e.tried = true;
        e.clip = LoadFile(e.file);
    }
    return e.clip;
}

// Unlike Sound, an unknown name gives false without a warning, and no clip is loaded.
bool SoundBank::IsLoop(std::string_view idName) const {
    const auto it = _sounds.find(idName);
    return it != _sounds.end() && it->second.loop;
}

SoundBank::MusicTrack SoundBank::Music(std::string_view name) {
    const auto it = _music.find(name);
    if (it == _music.end()) {
        Log::Warning("Sound bank: no music \"" + std::string(name) + "\"");
        return {};
    }
    MusicEntry& e = it->second;
    if (!e.tried) {
        e.tried = true;
        // Music is streamed while it plays: only its headers are read here.
        const std::filesystem::path folder(_folder);
        if (!e.intro.empty()) e.clips.intro = AudioClip::OpenStream((folder / e.intro).string());
        e.clips.loop = AudioClip::OpenStream((folder / e.loop).string());
    }
    // The returned copy shares ownership, so a track stays valid for its holder even if the bank
    // is loaded again.
    return e.clips;
}

// The map keeps its keys ordered, so the names come out sorted.
std::vector<std::string> SoundBank::SoundNames() const {
    std::vector<std::string> names;
    for (const auto& [name, e] : _sounds) names.push_back(name);
    return names;
}

std::vector<std::string> SoundBank::MusicNames() const {
    std::vector<std::string> names;
    for (const auto& [name, e] : _music) names.push_back(name);
    return names;
}

}  // namespace quibo
