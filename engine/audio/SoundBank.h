#pragma once
// The game's generated sounds by name, read from the audio index that the asset build
// writes (<build>/assets/audio/index.json):
//
//   { "sampleRate": 48000,
//     "sounds": { "burnLoopID": { "file": "burnLoop.wav", "loop": true, "length": 3.0 }, ... },
//     "music":  { "title": { "intro": "title_intro.ogg", "loop": "title_loop.ogg",
//                            "introLength": 6.667, "loopLength": 26.667 }, ... } }
//
// File names are relative to the index's folder. Effects are decoded on first request and
// kept; music tracks are opened for streaming (AudioClip::OpenStream) and decoded only as
// they play. Call it while a scene loads, not mid-frame.
#include "engine/audio/AudioClip.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quibo {

class SoundBank {
public:
    struct MusicTrack {
        std::shared_ptr<const AudioClip> intro;  // may be null: the track starts with its loop
        std::shared_ptr<const AudioClip> loop;
    };

    /// Reads the index. False (with an error line naming the file) when it is missing or
    /// malformed; entries that are not objects with a file name are skipped with a warning.
    bool Load(const std::string& indexPath);

    /// The effect played by a sound id ("burnLoopID"); null, with a warning, for an id the
    /// index does not have or a file that cannot be decoded.
    std::shared_ptr<const AudioClip> Sound(std::string_view idName);
    /// Whether the index marks this effect as a loop.
    bool IsLoop(std::string_view idName) const;
    /// A music track by name ("title"); null loop when unknown.
    MusicTrack Music(std::string_view name);

    std::vector<std::string> SoundNames() const;
    std::vector<std::string> MusicNames() const;

private:
    struct SoundEntry {
        std::string file;
        bool loop = false;
        std::shared_ptr<const AudioClip> clip;
        bool tried = false;
    };
    struct MusicEntry {
        std::string intro, loop;
        MusicTrack clips;
        bool tried = false;
    };

    std::shared_ptr<const AudioClip> LoadFile(const std::string& file) const;

    std::string _folder;
    std::map<std::string, SoundEntry, std::less<>> _sounds;
    std::map<std::string, MusicEntry, std::less<>> _music;
};

}  // namespace quibo
