#pragma once
// Plays a video clip into a texture that a UI raw image shows. Preparing (reading the file,
// demuxing it, setting up the decoder) runs on a worker thread; the player picks the result
// up in a later frame and reports it through IsPrepared. Playback follows real time, not game
// time, so a paused game still plays its clip. Once playing, decoding a frame allocates
// nothing: the frame buffer and the texture are made when the clip is prepared.
// A clip that cannot be opened or decoded logs one line and stays unprepared.
#include <cstdint>
#include <future>
#include <memory>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/video/VideoClip.h"

namespace quibo {

class Texture;
class TheoraDecoder;

namespace ui {
class RawImage;
}

class VideoPlayer : public Component {
public:
    Asset<VideoClip> clip;
    /// Start again from the first frame at the end.
    bool isLooping = true;
    /// Shows the frames; the player gives it its texture when the clip is prepared.
    Ref<ui::RawImage> targetImage;

    VideoPlayer();
    ~VideoPlayer() override;

    /// Changes the clip; a different clip stops playback and drops what was prepared.
    void SetClip(const Asset<VideoClip>& newClip);
    /// Starts preparing the clip on a worker thread (nothing when prepared or preparing).
    void Prepare();
    /// Plays from the current frame, preparing first when needed.
    void Play();
    /// Stops, rewinds and releases the prepared clip; the next Play prepares again.
    void Stop();
    void Pause() { _isPlaying = false; }

    bool IsPrepared() const { return _decoder != nullptr; }
    bool IsPreparing() const { return _pending.valid(); }
    bool IsPlaying() const { return _isPlaying; }
    /// Wants to play (Play called, Stop not) even while still preparing.
    bool PlayRequested() const { return _playRequested; }
    /// Seconds of the clip played since the last (re)start, looping included.
    double PlaybackTime() const { return _time; }
    /// Frame now shown, −1 before the first.
    int Frame() const;
    int FrameCount() const;
    /// The texture the frames are uploaded into (null until prepared).
    const std::shared_ptr<Texture>& TargetTexture() const { return _texture; }
    /// Frames decoded since the clip was prepared.
    std::uint64_t DecodedFrames() const { return _decodedFrames; }

    /// Waits for a preparation in flight and takes its result now (tests and headless tools,
    /// which must not depend on how fast a worker thread runs).
    void FinishPreparing();
    /// Headless runs set this: a clip is then always taken up in the first frame after it was
    /// asked for (waiting for the worker if need be), so a replay gives the same state each time.
    static bool preparedInNextFrame;

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<VideoPlayer>& t);

private:
    struct Prepared;
    void TakePrepared(std::unique_ptr<Prepared> result);
    void Release();
    void Advance(double seconds);
    void Show();

    std::future<std::unique_ptr<Prepared>> _pending;
    std::unique_ptr<TheoraDecoder> _decoder;
    std::shared_ptr<Texture> _texture;
    Asset<VideoClip> _failedClip;
    bool _isPlaying = false;
    bool _playRequested = false;
    double _time = 0;
    std::uint64_t _decodedFrames = 0;
};

}  // namespace quibo
