#pragma once
// The scene's one music player. A track is an optional intro followed by a loop; the loop is
// scheduled on the sample clock to start on the very sample the intro ends, so there is no
// gap and no overlap. Track 0 starts by itself a moment after the scene opens; music areas
// switch tracks through a fade-out in game time, and leaving the scene fades the music out.
//
// All music plays on the AudioSource of the player's own object; its volume at start is the
// full music volume.
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class LoopMusicPlayer : public Component {
public:
    /// Seconds of game time before the default track starts.
    float delayPlayDefaultTime = 1.0f;
    /// Intro of each track by track id; an empty entry starts the track with its loop.
    std::vector<Asset<AudioClip>> intros;
    /// Loop of each track by track id; as many as intros.
    std::vector<Asset<AudioClip>> loops;
    /// Whether the loop clip repeats.
    bool loop = true;
    /// Whether track 0 starts by itself.
    bool playDefault = true;
    /// Seconds of the fade-out when switching tracks.
    float fadeOutTime = 5.0f;

    /// The scene's music player, found once and cached until it is destroyed; null if none.
    static LoopMusicPlayer* GetLoopMusicPlayer();

    /// Switches to track `id` at once, without a fade. An id outside the tracks stops the music.
    void PlayMusic(int id);
    /// Switches to track `id` after fading the current one out; −1 fades to silence. From
    /// silence it starts at once; to the track already current it cancels a fade in progress.
    void PlayNextMusic(int id);
    /// Fades the music out over `time` seconds of game time and stops it (leaving a scene).
    void ExitStopMusic(float time);

    /// The track playing or about to play; −1 for none.
    int CurrentMusicID() const { return _currentMusicID; }
    float OriginalVolume() const { return _originalVolume; }
    int TrackCount() const { return static_cast<int>(intros.size()); }

    void Start() override;

    static void Reflect(TypeBuilder<LoopMusicPlayer>& t);

private:
    Routine PlayDefaultAfterDelay();
    Routine FadeOutTo(int id);
    Routine FadeOutAndStop(float time);

    static Ref<LoopMusicPlayer> _loopMusicPlayer;
    Ref<AudioSource> _audioSource;
    float _originalVolume = 1.0f;
    int _currentMusicID = -1;
    RoutineHandle _fadeOutCoroutine;
};

}  // namespace quibo
