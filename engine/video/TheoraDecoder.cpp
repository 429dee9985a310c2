/*
 * Turns an Ogg file into RGBA pictures with libogg and libtheora. Open reads the file for
 * OpenBytes, which copies out the packets of the first Theora stream, parses the leading headers
 * and notes where the frames begin. DecodeNext then steps through the packets and has ConvertFrame
 * write each new picture, while Rewind moves the index back. Until an open has succeeded,
 * DecodeNext returns false and Rewind does nothing.
 */
#include "engine/video/TheoraDecoder.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace quibo {

// Owns the libtheora objects that outlive opening. The context may still be null on destruction,
// because OpenBytes creates this before it parses the headers.
struct TheoraDecoder::State {
    th_info info{};
    th_dec_ctx* context = nullptr;
    ~State() {
        if (context) th_decode_free(context);
        th_info_clear(&info);
    }
};

TheoraDecoder::TheoraDecoder() = default;
TheoraDecoder::~TheoraDecoder() = default;

void TheoraDecoder::Close() {
    _state.reset();
    _bytes.clear();
    _packets.clear();
    _firstDataPacket = _nextPacket = 0;
    _current = -1;
    _width = _height = 0;
    _fps = 0;
}

bool TheoraDecoder::Open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!OpenBytes(std::move(bytes), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

namespace {

// The returned packet borrows `data` without copying it, so the bytes must stay in place while
// libtheora reads them.
ogg_packet PacketOf(std::uint8_t* data, std::size_t size, std::int64_t granule, bool bos, bool eos, std::int64_t number) {
    ogg_packet op{};
    op.packet = data;
    op.bytes = static_cast<long>(size);
    op.b_o_s = bos ? 1 : 0;
    op.e_o_s = eos ? 1 : 0;
    op.granulepos = granule;
    op.packetno = number;
    return op;
}

// Whether the first packet of a stream is a Theora identification header.
bool IsTheora(ogg_packet& first) {
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_info_init(&info);
    th_comment_init(&comment);
    // A positive result means that a header was accepted; a packet of another codec gives a
    // negative code.
    const bool theora = th_decode_headerin(&info, &comment, &setup, &first) > 0;
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    return theora;
}

}  // namespace

bool TheoraDecoder::OpenBytes(std::vector<std::uint8_t> bytes, std::string& error) {
    Close();
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    if (!bytes.empty()) {
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
        std::memcpy(buffer, bytes.data(), bytes.size());
        ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    }

    std::map<int, ogg_stream_state> streams;
    int theoraSerial = -1;
    bool found = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        const int serial = ogg_page_serialno(&page);
        if (ogg_page_bos(&page) && !found && !streams.count(serial)) {
            ogg_stream_state probe;
            ogg_stream_init(&probe, serial);
            ogg_stream_pagein(&probe, &page);
            ogg_packet first;
            // Peeking leaves the packet in the stream, so the loop below still takes it out as the
            // first header.
            if (ogg_stream_packetpeek(&probe, &first) == 1 && IsTheora(first)) {
                theoraSerial = serial;
                found = true;
                // This copies the struct but not the buffers it points to. The map's copy now owns
                // them, so `probe` must not be cleared here, unlike in the other branch.
                streams.emplace(serial, probe);
            } else {
                ogg_stream_clear(&probe);
                continue;
            }
        } else if (!found || serial != theoraSerial) {
            continue;
        } else {
            ogg_stream_pagein(&streams.at(serial), &page);
        }
        ogg_packet op;
        while (ogg_stream_packetout(&streams.at(serial), &op) == 1) {
            // The packet's memory belongs to libogg and is reused, hence the copy. Offsets are
            // stored instead of pointers because `_bytes` may move as it grows: packets of 42 and
            // 100 bytes get offsets 0 and 42.
            _packets.push_back({_bytes.size(), static_cast<std::size_t>(op.bytes), op.granulepos, op.b_o_s != 0, op.e_o_s != 0});
            _bytes.insert(_bytes.end(), op.packet, op.packet + op.bytes);
        }
    }
    for (auto& [serial, stream] : streams) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    if (!found) {
        error = "no Ogg Theora video stream";
        Close();
        return false;
    }

    auto state = std::make_unique<State>();
    th_info_init(&state->info);
    th_comment comment;
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    int index = 0;
    int result = 1;
    for (; index < static_cast<int>(_packets.size()); ++index) {
        const Packet& p = _packets[index];
        ogg_packet op = PacketOf(_bytes.data() + p.offset, p.size, p.granule, p.bos, p.eos, index);
        // Positive for a header, 0 at the first frame packet, negative for damage. The 0 does not
        // consume the packet, so with three headers `index` stops at 3 and that packet is decoded
        // later as frame 0.
        result = th_decode_headerin(&state->info, &comment, &setup, &op);
        if (result <= 0) break;
    }
    th_comment_clear(&comment);
    // Reaching the end of the packets here means that there were headers but no frame after them.
    if (result < 0 || index >= static_cast<int>(_packets.size()) || !setup) {
        th_setup_free(setup);
        error = result < 0 ? "damaged Theora headers" : "the Theora stream holds no frames";
        Close();
        return false;
    }
    state->context = th_decode_alloc(&state->info, setup);
    th_setup_free(setup);
    if (!state->context) {
        error = "unsupported Theora stream";
        Close();
        return false;
    }
    _state = std::move(state);
    _firstDataPacket = index;
    _nextPacket = index;
    const th_info& info = _state->info;
    _width = static_cast<int>(info.pic_width);
    _height = static_cast<int>(info.pic_height);
    // A rate of 30000/1001 gives about 29.97. A zero denominator gives 0, which the check below
    // rejects.
    _fps = info.fps_denominator ? static_cast<double>(info.fps_numerator) / info.fps_denominator : 0;
    if (_width <= 0 || _height <= 0 || !(_fps > 0)) {
        error = "the Theora stream has no picture size or frame rate";
        Close();
        return false;
    }
    // ConvertFrame writes exactly this many bytes without checking; 320×240 takes 307,200.
    _rgba.assign(static_cast<std::size_t>(_width) * _height * 4, 0);
    return true;
}

bool TheoraDecoder::DecodeNext(std::string* error) {
    if (!_state || _nextPacket >= static_cast<int>(_packets.size())) return false;
    const int index = _nextPacket++;
    const Packet& p = _packets[index];
    ogg_packet op = PacketOf(_bytes.data() + p.offset, p.size, p.granule, p.bos, p.eos, index);
    ogg_int64_t granule = 0;
    const int result = th_decode_packetin(_state->context, &op, &granule);
    if (result < 0) {
        if (error) *error = "damaged video frame " + std::to_string(index - _firstDataPacket);
        // Jumping to the end makes later calls return false, without an error text, until Rewind.
        _nextPacket = static_cast<int>(_packets.size());
        return false;
    }
    // 0 means a new picture. A duplicate frame gives a positive code, so conversion is skipped but
    // the frame index still advances.
    if (result == 0) ConvertFrame();
    ++_current;
    return true;
}

void TheoraDecoder::Rewind() {
    if (!_state) return;
    _nextPacket = _firstDataPacket;
    _current = -1;
    ogg_int64_t zero = 0;
    // The decoder tracks its own stream position, so it has to be reset along with the packet
    // index.
    th_decode_ctl(_state->context, TH_DECCTL_SET_GRANPOS, &zero, sizeof zero);
}

// BT.601 studio-range YCbCr to RGB, in 16.16 fixed point.
void TheoraDecoder::ConvertFrame() {
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(_state->context, planes) != 0) return;
    const th_info& info = _state->info;
    // Bit 0 of the format means full-width chroma and bit 1 full-height. So 4:2:0 (0) shifts both
    // axes, 4:2:2 (2) only x, and 4:4:4 (3) neither.
    const int xShift = (info.pixel_fmt & 1) ? 0 : 1;
    const int yShift = (info.pixel_fmt & 2) ? 0 : 1;
    const int px = static_cast<int>(info.pic_x), py = static_cast<int>(info.pic_y);
    auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v >> 16, 0, 255)); };
    std::uint8_t* out = _rgba.data();
    for (int row = 0; row < _height; ++row) {
        // The planes hold the padded frame, so the picture offset is added before the chroma
        // shift. With an offset of 3 and halved chroma, column 2 reads luma 5 and chroma 2.
        const int yr = py + row;
        const unsigned char* yLine = planes[0].data + static_cast<std::ptrdiff_t>(yr) * planes[0].stride;
        const unsigned char* cbLine = planes[1].data + static_cast<std::ptrdiff_t>(yr >> yShift) * planes[1].stride;
        const unsigned char* crLine = planes[2].data + static_cast<std::ptrdiff_t>(yr >> yShift) * planes[2].stride;
        for (int col = 0; col < _width; ++col) {
            const int xc = px + col;
            // Luma 126 with neutral chroma (128) gives 110 × 76309 = 8393990, and shifting right
            // by 16 yields grey 128. Luma below 16 goes negative and is clamped to 0.
            const int y = (yLine[xc] - 16) * 76309;
            const int cb = cbLine[xc >> xShift] - 128;
            const int cr = crLine[xc >> xShift] - 128;
            *out++ = clamp(y + 104597 * cr);
            *out++ = clamp(y - 25675 * cb - 53279 * cr);
            *out++ = clamp(y + 132201 * cb);
            *out++ = 255;
        }
    }
}

}  // namespace quibo
