#pragma once
// Decodes one Ogg Theora video stream held whole in memory. Opening demuxes every packet of
// the stream once (the clips are short), so playing, looping and restarting are index moves
// with no allocation; frames come out as RGBA into a buffer made once at open.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quibo {

class TheoraDecoder {
public:
    TheoraDecoder();
    ~TheoraDecoder();
    TheoraDecoder(const TheoraDecoder&) = delete;
    TheoraDecoder& operator=(const TheoraDecoder&) = delete;

    /// Reads the file and opens its first Theora stream. False with `error` set when the file
    /// is missing, is not Ogg, has no Theora stream or its headers are damaged.
    bool Open(const std::string& path, std::string& error);
    /// The same from bytes already in memory (kept by the decoder).
    bool OpenBytes(std::vector<std::uint8_t> bytes, std::string& error);

    /// Picture size in pixels (the visible frame, not the padded one).
    int Width() const { return _width; }
    int Height() const { return _height; }
    double FramesPerSecond() const { return _fps; }
    /// Frames in the clip (one per data packet).
    int FrameCount() const { return static_cast<int>(_packets.size()) - _firstDataPacket; }
    double Duration() const { return _fps > 0 ? FrameCount() / _fps : 0; }

    /// Decodes the next frame into Pixels(); false at the end of the stream or on a damaged
    /// packet (`error` then says which). A duplicate-frame packet keeps the previous picture.
    bool DecodeNext(std::string* error = nullptr);
    /// Back to the first frame; the next DecodeNext yields frame 0.
    void Rewind();
    /// Index of the frame now in Pixels(), −1 before the first.
    int CurrentFrame() const { return _current; }
    /// RGBA, rows top first, Width() × Height() × 4 bytes.
    std::span<const std::uint8_t> Pixels() const { return _rgba; }

private:
    struct Packet {
        std::size_t offset;
        std::size_t size;
        std::int64_t granule;
        bool bos;
        bool eos;
    };
    struct State;
    void Close();
    void ConvertFrame();

    std::unique_ptr<State> _state;
    std::vector<std::uint8_t> _bytes;    // the packets' data, back to back
    std::vector<Packet> _packets;        // headers first, then one per frame
    int _firstDataPacket = 0;
    int _nextPacket = 0;
    int _current = -1;
    int _width = 0;
    int _height = 0;
    double _fps = 0;
    std::vector<std::uint8_t> _rgba;
};

}  // namespace quibo
