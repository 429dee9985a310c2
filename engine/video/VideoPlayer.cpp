/*
 * Prepares a clip on a worker thread and then shows its frames at the pace of real time. Prepare
 * starts the worker, which hands back one Prepared; Update or FinishPreparing passes that to
 * TakePrepared, which moves the decoder and texture into the player. From then on Update calls
 * Advance, which decodes up to the frame that is due. A non-null _decoder means prepared and a
 * valid _pending means preparing. Release ends both states and may block until the worker is done.
 */
#include "engine/video/VideoPlayer.h"

#include <cmath>
#include <string>

#include "engine/core/GameTime.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "engine/video/TheoraDecoder.h"

namespace quibo {

// What the worker hands back. A null decoder means failure, and error then holds the text for the
// log.
struct VideoPlayer::Prepared {
    Asset<VideoClip> clip;
    std::unique_ptr<TheoraDecoder> decoder;
    std::shared_ptr<Texture> texture;
    std::string error;
};

bool VideoPlayer::preparedInNextFrame = false;

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() {
    // A worker still reading must finish before what it reports into goes away.
    if (_pending.valid()) _pending.wait();
}

// Setting the clip already in use changes nothing, so playback goes on undisturbed.
void VideoPlayer::SetClip(const Asset<VideoClip>& newClip) {
    if (newClip == clip) return;
    Stop();
    clip = newClip;
}

void VideoPlayer::Prepare() {
    if (_decoder || _pending.valid() || !clip) return;
    // A clip that failed once fails again: one line in the log is enough.
    if (_failedClip == clip) return;
    // The worker gets its own copy of the clip handle and touches no member of the player, so clip
    // may change meanwhile.
    Asset<VideoClip> wanted = clip;
    // The async policy matters: a deferred task would never report ready to the zero-length wait
    // in Update.
    _pending = std::async(std::launch::async, [wanted]() {
        auto out = std::make_unique<Prepared>();
        Prepared& result = *out;
        result.clip = wanted;
        auto decoder = std::make_unique<TheoraDecoder>();
        if (!decoder->Open(wanted->path, result.error)) return out;
        // The first picture is ready with the texture, so a prepared player never shows black.
        if (!decoder->DecodeNext(&result.error)) {
            if (result.error.empty()) result.error = wanted->path + ": no frame can be decoded";
            return out;
        }
        result.texture = Texture::Create(decoder->Width(), decoder->Height(), TextureFormat::RGBA32, FilterMode::Bilinear);
        result.texture->UploadRGBA(decoder->Pixels());
        result.decoder = std::move(decoder);
        return out;
    });
}

// Without a decoder this only records the wish to play; TakePrepared starts playback once the clip
// is ready.
void VideoPlayer::Play() {
    _playRequested = true;
    if (_decoder) {
        _isPlaying = true;
        return;
    }
    Prepare();
}

void VideoPlayer::Stop() {
    _playRequested = false;
    _isPlaying = false;
    Release();
}

// The result of a worker still running is waited for and dropped. _texture is kept, so the image
// can go on showing the last picture.
void VideoPlayer::Release() {
    if (_pending.valid()) _pending.wait();
    _pending = {};
    _decoder.reset();
    _time = 0;
    _decodedFrames = 0;
}

int VideoPlayer::Frame() const { return _decoder ? _decoder->CurrentFrame() : -1; }
int VideoPlayer::FrameCount() const { return _decoder ? _decoder->FrameCount() : 0; }

void VideoPlayer::FinishPreparing() {
    if (!_pending.valid()) return;
    TakePrepared(_pending.get());
}

// SetClip drops a pending result itself through Stop, so the stale check matters when the public
// clip field was written directly.
void VideoPlayer::TakePrepared(std::unique_ptr<Prepared> taken) {
    _pending = {};
    Prepared& result = *taken;
    // The clip changed while this one was being read: its result is stale.
    if (!(result.clip == clip)) return;
    if (!result.decoder) {
        _failedClip = result.clip;
        Log::Error("Video clip " + result.clip.Name() + " cannot be played: " + result.error);
        return;
    }
    _decoder = std::move(result.decoder);
    _texture = std::move(result.texture);
    _time = 0;
    // The worker has already decoded the first picture.
    _decodedFrames = 1;
    Show();
    if (_playRequested) _isPlaying = true;
}

void VideoPlayer::Show() {
    if (ui::RawImage* image = targetImage.Get(); image && _texture && image->texture.Shared() != _texture)
        image->SetTexture(_texture);
}

void VideoPlayer::Update() {
    // With preparedInNextFrame set, the poll is skipped and get() blocks until the worker is done.
    if (_pending.valid() && (preparedInNextFrame || _pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready))
        TakePrepared(_pending.get());
    // Real time: a paused or slowed game still plays its clip at its own speed.
    if (_isPlaying && _decoder) Advance(Time().unscaledDeltaTime);
}

void VideoPlayer::Advance(double seconds) {
    TheoraDecoder& d = *_decoder;
    _time += seconds;
    bool decoded = false;
    for (;;) {
        // At 25 frames per second, a _time of 0.1 gives floor(2.5) = 2, so a player still on frame
        // 0 decodes two frames and uploads only the second.
        const int wanted = static_cast<int>(std::floor(_time * d.FramesPerSecond()));
        if (d.CurrentFrame() >= wanted) break;
        std::string error;
        if (d.DecodeNext(&error)) {
            ++_decodedFrames;
            decoded = true;
            continue;
        }
        // DecodeNext returns false both for a failure and at the end of the clip; only a failure
        // leaves an error text.
        if (!error.empty()) {
            Log::Error("Video clip " + clip.Name() + " cannot be played: " + error);
            _failedClip = clip;
            _isPlaying = false;
            // Release destroys the decoder that d refers to, so the return must follow before d is
            // used again.
            Release();
            return;
        }
        // The end of the clip.
        if (!isLooping || d.Duration() <= 0) {
            _isPlaying = false;
            break;
        }
        // The overshoot carries into the next round: a 10 s clip at 10.25 s goes on from 0.25 s.
        _time = std::fmod(_time, d.Duration());
        d.Rewind();
    }
    if (decoded && _texture) _texture->UploadRGBA(d.Pixels());
}

// Stop also clears the play request, so playback starts again only after another Play.
void VideoPlayer::OnDisable() { Stop(); }
void VideoPlayer::OnDestroy() { Release(); }

void VideoPlayer::Reflect(TypeBuilder<VideoPlayer>& t) {
    t.Field("clip", &VideoPlayer::clip)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("targetImage", &VideoPlayer::targetImage)
        .Property("IsPrepared", &VideoPlayer::IsPrepared)
        .Property("IsPlaying", &VideoPlayer::IsPlaying)
        .Property("Frame", &VideoPlayer::Frame)
        .Operation("Play", &VideoPlayer::Play)
        .Operation("Stop", &VideoPlayer::Stop)
        .Operation("Prepare", &VideoPlayer::Prepare);
}

}  // namespace quibo
