#pragma once
// The scene's one sound-effect player. Every effect in the game is played by its sound id
// through here; no other component holds effect clips.
//
// Each id is routed to a numbered layer: a child object "SoundLayer<n>" with an audio source
// of its own, built before the player's first frame from the template source on the player's
// object (mixer group, volume, pitch, spatial blend). A layer plays one loop at a time plus
// any number of overlapping one-shots; ids that share a layer refuse and silence each other
// (a loop is refused on a busy layer, StopSoundLoop silences the whole layer, a non-blocking
// one-shot is dropped while the layer sounds). Which ids share a layer is scene data:
// assets/prefabs/SoundPlayer.json holds the game's assignment.
//
// Callers ask GetSoundPlayer() every time; ids out of range are ignored silently.
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class SoundPlayer : public Component {
public:
    // ---- sound ids (the game's own names, two of them irregular) ----
    static constexpr int burnLoopID = 0;
    static constexpr int leaveDie = 1;
    static constexpr int intoWaterID = 2;
    static constexpr int outOfWaterID = 3;
    static constexpr int litFireID = 4;
    static constexpr int flappingID = 5;
    static constexpr int rockDropID = 6;
    static constexpr int scanningID = 7;
    static constexpr int targetHitID = 8;
    static constexpr int targetDieID = 9;
    static constexpr int stoneDieID = 10;
    static constexpr int spikeHitID = 11;
    static constexpr int doorOpenSlowID = 12;
    static constexpr int doorOpenFastID = 13;
    static constexpr int beforeExplosionID = 14;
    static constexpr int explodeID = 15;
    static constexpr int glueStickID = 16;
    static constexpr int saveFlagID = 17;
    static constexpr int vineDieLoopID = 18;
    static constexpr int bodyImpactID = 19;
    static constexpr int waveDownID = 20;
    static constexpr int waveUpID = 21;
    static constexpr int growLegID = 22;
    static constexpr int firstBrokenID = 23;
    static constexpr int shootingID = 24;
    static constexpr int bulletID = 25;
    static constexpr int elecricID = 26;
    static constexpr int putID = 27;
    static constexpr int coinsID = 28;
    static constexpr int bodyScratchID = 29;
    /// One past the highest id: the default length of both tables.
    static constexpr int maxID = 30;

    /// Clip of each id; an empty entry plays nothing.
    std::vector<Asset<AudioClip>> soundClips = std::vector<Asset<AudioClip>>(maxID);
    /// Layer number of each id. Layers 0 … max are built, used or not.
    std::vector<int> soundLayers = std::vector<int>(maxID, 0);

    /// The scene's player, found once and cached until it is destroyed; null if the scene has none.
    static SoundPlayer* GetSoundPlayer();

    /// One-shot on the id's layer at `volume` × the layer's volume, over whatever the layer plays.
    void PlaySound(int id, float volume);
    /// As PlaySound, but dropped (not queued) while the layer plays anything.
    void PlaySoundNotBlocking(int id, float volume);
    /// Loops the id's clip on its layer at `volume`, unless the layer already plays anything
    /// (a running loop is never restarted). With an empty clip the layer is set up, not started.
    void PlaySoundLoop(int id, float volume);
    /// Silences the id's layer, whatever it plays; its loop flag, clip, volume and pitch stay.
    void StopSoundLoop(int id);
    /// The same two on a caller's own source (a loop that must not share a layer); null is ignored.
    void PlaySoundLoop(AudioSource* audioSource, int id, float volume);
    void StopSoundLoop(AudioSource* audioSource, int id);
    /// Pitch or volume of the id's layer while it plays; on a silent layer nothing, not even later.
    void SetSoundLoopPitch(int id, float pitch);
    void SetSoundLoopVolume(int id, float volume);
    /// Raises the playing layer's volume to `volume`; never lowers it.
    void SetSoundLoopMaxVolume(int id, float volume);
    /// Copies mixer group, volume, pitch and spatial blend from the player's own source.
    void SetAudioSourceToTemplate(AudioSource* audioSource);

    /// Layers built so far (0 before the first frame).
    int LayerCount() const { return static_cast<int>(_playingSounds.size()); }
    /// Layer `n`'s source, or null.
    AudioSource* Layer(int n) const;

    void Start() override;

    static void Reflect(TypeBuilder<SoundPlayer>& t);

private:
    /// The id's layer, or null for an id out of range, without a usable layer entry, or
    /// asked for before the layers exist.
    AudioSource* LayerOf(int id) const;
    const Asset<AudioClip>& ClipOf(int id) const { return soundClips[static_cast<std::size_t>(id)]; }
    bool ValidId(int id) const { return id >= 0 && id < static_cast<int>(soundClips.size()); }

    static Ref<SoundPlayer> _soundPlayer;
    Ref<AudioSource> _audioSource;
    std::vector<Ref<AudioSource>> _playingSounds;
};

}  // namespace quibo
