/*
 * Turns a JSON description of a piece into an intro clip and a loop clip that play on from one
 * another. Note text is parsed into timed notes, each is synthesised alone as a mono signal, and
 * the results are panned and added to one long timeline. Render lays out the intro and two passes
 * of the loop there, adds reverb over the whole, and only then cuts the clips, so that ringing
 * notes carry across the cuts. The joins are smoothed and one common gain is applied last. Bad
 * input is reported by exceptions that carry the source name and place.
 */
#include "tools/sfx/MusicRenderer.h"

#include "tools/sfx/Dsp.h"
#include "tools/sfx/Mastering.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

namespace quibo::sfx {

namespace {

using nlohmann::json;

// How long each clip's end glides into the signal that precedes the loop's head: long enough
// that the glide itself is inaudible, short enough that the intro's last notes are untouched.
constexpr std::size_t kSeamGlideFrames = kRate / 50;  // 20 ms

// A chord becomes several of these with the same beat and length. Velocity is a plain gain factor,
// 1 when the text gives none.
struct Note {
    double beat;      // start, in beats from the section start
    double beats;     // length until the next note
    double midi;      // < 0 for an unpitched hit
    double velocity;
};

// The initial values are the fallbacks Render uses for absent keys. Which fields matter depends on
// the type: RenderNote reads tone for pluck, detune for pad, vibrato for flute, and ratio and
// index for bell.
struct Instrument {
    std::string type;
    // Attack, decay and release are in seconds. Legato is the share of the written length for
    // which a pad, flute or bass note is held; pluck, bell and shaker take their length from decay
    // instead.
    double gain = 0.5, pan = 0.0, attack = 0.01, decay = 1.0, release = 0.2, legato = 1.0;
    // Cutoff is in hertz, detune and vibrato in cents, and octave shifts the pitch by whole or
    // fractional octaves.
    double cutoff = 2000.0, tone = 0.5, detune = 8.0, vibrato = 0.0, ratio = 3.5, index = 2.0, octave = 0.0;
};

// A value of the wrong type counts as absent, so a tempo written as a string yields the fallback.
// The contains test must come first, since indexing a const object with a missing key is not
// allowed.
double Num(const json& j, const char* key, double fallback) {
    return j.contains(key) && j[key].is_number() ? j[key].get<double>() : fallback;
}

// Gives the MIDI number, with C4 as 60. For "Bb3" the base is 11, the flat makes it 10, and 12 *
// (3 + 1) + 10 = 58.
double ParsePitch(const std::string& p, const std::string& where) {
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (p.size() < 2) throw std::runtime_error(where + ": bad pitch \"" + p + "\"");
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    if (letter < 'A' || letter > 'G') throw std::runtime_error(where + ": bad pitch \"" + p + "\"");
    int semis = base[letter - 'A'];
    std::size_t i = 1;
    // Accidentals are looked for only after the letter, so in "bb3" the first b is the note and
    // the second the flat. The size check above guarantees this character exists.
    if (p[i] == '#') semis += 1, ++i;
    else if (p[i] == 'b') semis -= 1, ++i;
    if (i >= p.size()) throw std::runtime_error(where + ": pitch \"" + p + "\" lacks an octave");
    int octave = 0;
    try {
        std::size_t used = 0;
        octave = std::stoi(p.substr(i), &used);
        // stoi stops quietly at the first character it cannot use, so "C4z" would pass as C4
        // without this. The exception is caught just below and becomes the octave message.
        if (used != p.size() - i) throw std::invalid_argument(p);
    } catch (const std::exception&) {
        throw std::runtime_error(where + ": bad octave in pitch \"" + p + "\"");
    }
    return 12.0 * (octave + 1) + semis;
}

// Expands groups, then reads notes one after another.
void ParseNotes(const std::string& text, std::vector<Note>& out, double& beat, const std::string& where) {
    // The beat is shared by reference with the recursive calls, so it is the running time of the
    // whole track and notes are appended in order of start.
    std::size_t i = 0;
    while (i < text.size()) {
        // Bar lines merely separate notes, like spaces; they are not checked against the bar
        // length.
        if (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '|') {
            ++i;
            continue;
        }
        if (text[i] == '(') {
            int depth = 1;
            std::size_t j = i + 1;
            // Counts nested brackets to find the partner of this one, and leaves j one past it.
            while (j < text.size() && depth > 0) {
                if (text[j] == '(') ++depth;
                if (text[j] == ')') --depth;
                ++j;
            }
            if (depth != 0) throw std::runtime_error(where + ": unclosed \"(\"");
            // The 2 removes both brackets. For "(C4:1)x2", i is 0 and j is 6, so four characters
            // starting at 1 give "C4:1".
            const std::string inner = text.substr(i + 1, j - i - 2);
            int times = 1;
            if (j < text.size() && text[j] == 'x') {
                std::size_t k = j + 1;
                while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
                if (k == j + 1) throw std::runtime_error(where + ": \")x\" needs a count");
                times = std::stoi(text.substr(j + 1, k - j - 1));
                j = k;
            }
            // Each repeat is parsed again with the beat where the last one left it. "(C4:1
            // D4:1)x2" from beat 0 puts notes at 0, 1, 2 and 3 and leaves the beat at 4. A count
            // of 0 drops the group.
            for (int t = 0; t < times; ++t) ParseNotes(inner, out, beat, where);
            i = j;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && text[j] != '|' && text[j] != '(') ++j;
        const std::string token = text.substr(i, j - i);
        i = j;
        const std::size_t colon = token.find(':');
        if (colon == std::string::npos) throw std::runtime_error(where + ": note \"" + token + "\" needs \":beats\"");
        const std::string pitch = token.substr(0, colon);
        std::string rest = token.substr(colon + 1);
        double velocity = 1.0;
        const std::size_t at = rest.find('@');
        if (at != std::string::npos) {
            try {
                velocity = std::stod(rest.substr(at + 1));
            } catch (const std::exception&) {
                throw std::runtime_error(where + ": bad velocity in \"" + token + "\"");
            }
            // Cuts the velocity off so that the length is parsed from its own text.
            rest = rest.substr(0, at);
        }
        double beats = 0.0;
        try {
            beats = std::stod(rest);
        } catch (const std::exception&) {
            throw std::runtime_error(where + ": bad length in \"" + token + "\"");
        }
        if (beats <= 0.0) throw std::runtime_error(where + ": length must be positive in \"" + token + "\"");
        // A rest adds no note but still moves the beat on below.
        if (pitch != "r") {
            std::size_t s = 0;
            while (s <= pitch.size()) {
                // A missing plus gives npos, which is limited to the text's end, so the last name
                // is handled like the others and s then passes the size and ends the loop. An
                // empty name, as in "C4+", reaches ParsePitch and is refused.
                const std::size_t plus = std::min(pitch.find('+', s), pitch.size());
                const std::string one = pitch.substr(s, plus - s);
                out.push_back(Note{beat, beats, one == "x" ? -1.0 : ParsePitch(one, where), velocity});
                s = plus + 1;
            }
        }
        // Once per token, outside the chord loop, so the notes of a chord start together.
        beat += beats;
    }
}

// Renders one note, mono, starting at buffer frame 0.
std::vector<double> RenderNote(const Instrument& in, const Note& n, double secondsPerBeat, std::uint64_t seed) {
    // Sounding time in seconds before the release begins: 2 beats at 0.5 s with a legato of 0.9
    // hold for 0.9 s.
    const double held = n.beats * secondsPerBeat * in.legato;
    const double f = n.midi >= 0 ? NoteToFreq(n.midi + 12.0 * in.octave) : 0.0;
    Rng rng(seed);
    std::vector<double> out;
    // The extra frame means that even a zero or negative duration yields one sample.
    auto frames = [](double s) { return static_cast<std::size_t>(std::max(s, 0.0) * kRate) + 1; };
    // Attack, then hold while the note is held, then a release.
    auto sustained = [&](double t) {
        // The small floors here and below stand in for zero times, which would divide by zero.
        // When a note ends within its attack, the release multiplies the unfinished ramp, so the
        // level does not jump.
        double a = std::min(1.0, t / std::max(in.attack, 1e-4));
        if (t > held) a *= std::max(0.0, 1.0 - (t - held) / std::max(in.release, 1e-4));
        return a;
    };
    if (in.type == "pluck") {
        // Karplus-Strong string: a noise burst circulating in a delay line a period long.
        const double period = kRate / f;
        // Two samples more than the whole part of the period leave room for the fractional read
        // position and its right-hand neighbour.
        const std::size_t len = static_cast<std::size_t>(period) + 2;
        std::vector<double> line(len, 0.0);
        Svf shape(Svf::Mode::Lowpass);
        // Tone sets how bright the pluck is: 0.5 filters the burst at 3400 Hz.
        for (std::size_t i = 0; i < len; ++i) line[i] = shape.Process(rng.Bipolar(), 400.0 + 6000.0 * in.tone, 0.7);
        // At 100 Hz with a decay of 1 s there are 100 trips round the loop, each multiplying by
        // 10^-0.03, about 0.933, which together make 0.001.
        const double loss = std::pow(10.0, -3.0 / (in.decay * f));  // per period: -60 dB after `decay` s
        const std::size_t total = frames(in.decay * 1.2);
        out.resize(total);
        double prev = 0.0;
        double readPos = 0.0;
        std::size_t write = 0;
        std::vector<double> ring(len * 2 + 4, 0.0);
        for (std::size_t i = 0; i < len; ++i) ring[i] = line[i];
        write = len;
        // Starts the read exactly one period behind the write position, fraction included. At 440
        // Hz the period is 109.09 and len is 111, so reading starts at 1.91. Both positions
        // advance by 1 per frame, which keeps that distance and so the pitch.
        readPos = static_cast<double>(len) - period;
        for (std::size_t i = 0; i < total; ++i) {
            const std::size_t r0 = static_cast<std::size_t>(readPos) % ring.size();
            const std::size_t r1 = (r0 + 1) % ring.size();
            // Interpolating between neighbouring samples allows periods that are not whole
            // numbers; rounding them would put high notes audibly out of tune.
            const double frac = readPos - std::floor(readPos);
            const double x = ring[r0] * (1.0 - frac) + ring[r1] * frac;
            // Averaging with the previous sample weakens high frequencies on every trip, so the
            // string grows duller as it fades.
            const double y = loss * (0.5 * x + 0.5 * prev);
            prev = x;
            ring[write % ring.size()] = y;
            ++write;
            readPos += 1.0;
            // A 1 ms ramp (48 frames) hides the click of starting in the middle of noise.
            out[i] = x * std::min(1.0, i / 48.0);
        }
    } else if (in.type == "pad") {
        const std::size_t total = frames(held + in.release);
        out.resize(total);
        // Random starting phases keep the oscillators of different notes from lining up; they come
        // from the note's seed, so they repeat from run to run.
        Oscillator o1(Oscillator::Wave::Saw, rng.Uniform()), o2(Oscillator::Wave::Saw, rng.Uniform()), o3(Oscillator::Wave::Triangle, rng.Uniform());
        Svf lp(Svf::Mode::Lowpass);
        // One saw is raised by this ratio and the other lowered by it, so 8 cents of detune puts
        // them 16 cents apart. The triangle sounds an octave below.
        const double d = std::pow(2.0, in.detune / 1200.0);
        for (std::size_t i = 0; i < total; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double s = 0.35 * o1.Next(f * d) + 0.35 * o2.Next(f / d) + 0.5 * o3.Next(f * 0.5);
            // The cutoff drifts slowly between 0.6 and 1.0 times its setting, about once in 6.7 s:
            // 1200 to 2000 Hz for a cutoff of 2000.
            const double sweep = in.cutoff * (0.8 + 0.2 * std::sin(kTwoPi * 0.15 * t));
            out[i] = lp.Process(s, sweep, 0.6) * sustained(t);
        }
    } else if (in.type == "flute") {
        const std::size_t total = frames(held + in.release);
        out.resize(total);
        Svf breath(Svf::Mode::Bandpass);
        double phase = 0.0;
        for (std::size_t i = 0; i < total; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Vibrato grows in after the attack, as a player's would.
            const double vib = in.vibrato * std::min(1.0, t / 0.4) * std::sin(kTwoPi * 5.0 * t);
            // Adds up the phase step by step because the frequency changes; multiplying the
            // current frequency by t would make the phase jump as the vibrato moves.
            phase += f * std::pow(2.0, vib / 1200.0) / kRate;
            // Dropping whole cycles is inaudible because the overtones below are whole multiples
            // of the phase.
            phase -= std::floor(phase);
            const double tone = std::sin(kTwoPi * phase) + 0.18 * std::sin(2.0 * kTwoPi * phase) + 0.06 * std::sin(3.0 * kTwoPi * phase);
            // Breath is noise filtered around twice the note's frequency, so it follows the pitch.
            const double air = breath.Process(rng.Bipolar(), f * 2.0, 2.0) * 0.12;
            out[i] = (tone + air) * sustained(t);
        }
    } else if (in.type == "bell") {
        // The factor 6.9 below brings the level to about -60 dB at decay, and the extra fifth
        // takes it to about -72 dB before the cut.
        const std::size_t total = frames(in.decay * 1.2);
        out.resize(total);
        for (std::size_t i = 0; i < total; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The modulation depth fades faster than a long note does, so the strike is rich in
            // overtones and the rest settles towards a plain sine.
            const double idx = in.index * std::exp(-t / 0.25);
            const double m = std::sin(kTwoPi * f * in.ratio * t);
            out[i] = std::sin(kTwoPi * f * t + idx * m) * std::exp(-t * 6.9 / in.decay) * std::min(1.0, t / 0.002);
        }
    } else if (in.type == "bass") {
        const std::size_t total = frames(held + in.release);
        out.resize(total);
        Oscillator tri(Oscillator::Wave::Triangle);
        Svf lp(Svf::Mode::Lowpass);
        for (std::size_t i = 0; i < total; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double body = 0.7 * std::sin(kTwoPi * f * t) + 0.3 * tri.Next(f);
            // Falls from full level towards 0.55 with a time constant of decay, giving a plucked
            // start that still sustains while held.
            out[i] = lp.Process(body, in.cutoff, 0.7) * sustained(t) * (0.55 + 0.45 * std::exp(-t / in.decay));
        }
    } else if (in.type == "shaker") {
        const std::size_t total = frames(in.decay + 0.01);
        out.resize(total);
        Svf hp(Svf::Mode::Bandpass);
        for (std::size_t i = 0; i < total; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Pitch plays no part here, which is why "x" notes suit this type; cutoff sets the
            // centre of the noise band.
            const double env = std::min(1.0, t / 0.004) * std::exp(-t / (in.decay * 0.35));
            out[i] = hp.Process(rng.Bipolar(), in.cutoff, 1.2) * env;
        }
    } else {
        // Types are checked when a note is rendered, so an instrument that no track plays is not
        // refused for its type. Render puts the source name in front of this message.
        throw std::runtime_error("unknown instrument type \"" + in.type + "\" (pluck, pad, flute, bell, bass, shaker)");
    }
    const double v = in.gain * n.velocity;
    for (double& s : out) s *= v;
    return out;
}

// Mixes a section's tracks into the timeline from startFrame on. Notes are added to what is there,
// so tails may run over the start of the next section.
void RenderSection(const json& section, const std::map<std::string, Instrument>& instruments, double secondsPerBeat,
                   std::size_t startFrame, StereoBuffer& out, std::uint64_t seed, const std::string& where) {
    if (!section.contains("tracks") || !section["tracks"].is_object()) throw std::runtime_error(where + ": needs \"tracks\"");
    // Counts up over all tracks, giving each note its own noise, while the same section and seed
    // always produce the same result.
    std::uint64_t noteSeed = seed;
    for (const auto& [name, notes] : section["tracks"].items()) {
        const auto it = instruments.find(name);
        if (it == instruments.end()) throw std::runtime_error(where + ": track \"" + name + "\" has no instrument");
        std::vector<Note> parsed;
        double beat = 0.0;
        // A track may be one string or a list of strings. The space added after each line keeps
        // its last note from running into the next line's first.
        const std::string text = notes.is_array() ? [&] {
            std::string all;
            for (const auto& line : notes) all += line.get<std::string>() + " ";
            return all;
        }() : notes.get<std::string>();
        ParseNotes(text, parsed, beat, where + ": " + name);
        const Instrument& in = it->second;
        // Constant-power panning scaled to leave the centre at gain 1 on both sides; hard left
        // gives 1.414 and 0.
        const double panL = std::cos((in.pan + 1.0) * kPi / 4.0) * std::sqrt(2.0);
        const double panR = std::sin((in.pan + 1.0) * kPi / 4.0) * std::sqrt(2.0);
        for (const Note& n : parsed) {
            const std::vector<double> mono = RenderNote(in, n, secondsPerBeat, ++noteSeed);
            // Rounds from the absolute beat rather than adding up note lengths, so errors do not
            // build up. At 0.5 s per beat, beat 3 lands on frame 72000.
            const std::size_t at = startFrame + static_cast<std::size_t>(std::llround(n.beat * secondsPerBeat * kRate));
            for (std::size_t i = 0; i < mono.size(); ++i) out.Add(at + i, mono[i] * panL, mono[i] * panR);
        }
    }
}

}  // namespace

// An absent section lasts 0 s, which makes the intro optional; a present one must have positive
// bars. 8 bars of 4 beats at tempo 120 last 16 s.
double MusicRenderer::SectionSeconds(const json& music, const char* section, const std::string& source) {
    if (!music.contains(section)) return 0.0;
    const double tempo = Num(music, "tempo", 0.0);
    const double beatsPerBar = Num(music, "beatsPerBar", 4.0);
    if (tempo <= 0.0) throw std::runtime_error(source + ": \"tempo\" must be positive");
    const double bars = Num(music[section], "bars", 0.0);
    if (bars <= 0.0) throw std::runtime_error(source + ": " + section + " needs a positive \"bars\"");
    return bars * beatsPerBar * 60.0 / tempo;
}

MusicRenderer::Result MusicRenderer::Render(const json& music, const std::string& source) {
    if (!music.contains("loop")) throw std::runtime_error(source + ": needs a \"loop\" section");
    std::map<std::string, Instrument> instruments;
    if (!music.contains("instruments") || !music["instruments"].is_object()) throw std::runtime_error(source + ": needs \"instruments\"");
    for (const auto& [name, j] : music["instruments"].items()) {
        Instrument in;
        in.type = j.value("type", "");
        in.gain = Num(j, "gain", in.gain);
        // Beyond this range the panning angle would leave its quarter circle and turn one channel
        // negative.
        in.pan = std::clamp(Num(j, "pan", in.pan), -1.0, 1.0);
        in.attack = Num(j, "attack", in.attack);
        in.decay = Num(j, "decay", in.decay);
        in.release = Num(j, "release", in.release);
        in.legato = Num(j, "legato", in.legato);
        in.cutoff = Num(j, "cutoff", in.cutoff);
        in.tone = Num(j, "tone", in.tone);
        in.detune = Num(j, "detune", in.detune);
        in.vibrato = Num(j, "vibrato", in.vibrato);
        in.ratio = Num(j, "ratio", in.ratio);
        in.index = Num(j, "index", in.index);
        in.octave = Num(j, "octave", in.octave);
        instruments[name] = in;
    }
    // The tempo is not checked here: SectionSeconds refuses one that is not positive for the
    // required loop section, before this value is used.
    const double secondsPerBeat = 60.0 / Num(music, "tempo", 0.0);
    const std::size_t introFrames = static_cast<std::size_t>(std::llround(SectionSeconds(music, "intro", source) * kRate));
    const std::size_t loopFrames = static_cast<std::size_t>(std::llround(SectionSeconds(music, "loop", source) * kRate));
    const std::uint64_t seed = static_cast<std::uint64_t>(Num(music, "seed", 1));

    // One timeline: the intro, then the loop twice over.
    StereoBuffer timeline(introFrames + 2 * loopFrames + 6 * kRate);
    try {
        if (introFrames > 0) RenderSection(music["intro"], instruments, secondsPerBeat, 0, timeline, seed, source + ": intro");
        // Both passes get the same seed and thus identical notes, so they differ just in what
        // rings over from before. The offset of 1000 keeps these seeds apart from those of an
        // intro of up to 1000 notes.
        RenderSection(music["loop"], instruments, secondsPerBeat, introFrames, timeline, seed + 1000, source + ": loop");
        RenderSection(music["loop"], instruments, secondsPerBeat, introFrames + loopFrames, timeline, seed + 1000, source + ": loop");
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        // Adds the source name unless the message already starts with it, as those from
        // RenderSection do.
        throw std::runtime_error(what.rfind(source, 0) == 0 ? what : source + ": " + what);
    }
    if (music.contains("reverb")) {
        const json& rv = music["reverb"];
        // Must run before the clips are cut, so that the second pass holds the first pass's
        // reverb.
        Mastering::ApplyReverb(timeline, Num(rv, "mix", 0.3), Num(rv, "size", 0.7), Num(rv, "damping", 0.5));
    }
    Result result;
    result.intro.Resize(introFrames);
    result.loop.Resize(loopFrames);
    for (std::size_t i = 0; i < introFrames; ++i) {
        result.intro.l[i] = timeline.l[i];
        result.intro.r[i] = timeline.r[i];
    }
    // The loop clip is the second pass: its head carries the first pass's ringing notes and
    // reverb, exactly what every repeat hears after the clip's own end.
    for (std::size_t i = 0; i < loopFrames; ++i) {
        result.loop.l[i] = timeline.l[introFrames + loopFrames + i];
        result.loop.r[i] = timeline.r[introFrames + loopFrames + i];
    }
    // In the timeline the loop clip's head follows the first pass's end, but the player joins
    // it to the intro's end (and, on every repeat, to the loop's own end). Both ends therefore
    // glide over their last few milliseconds into the first pass's end, so that whatever comes
    // before the loop's head is the very signal it was rendered after: no step at either join.
    const std::size_t glide = std::min({kSeamGlideFrames, introFrames, loopFrames});
    const std::size_t seam = introFrames + loopFrames;  // the loop clip's head, in the timeline
    for (std::size_t k = 0; k < glide; ++k) {
        // Raised cosine from 0 to 1, reaching 1 on the clip's last frame.
        const double w = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(k + 1) / static_cast<double>(glide));
        // With an intro of 96000 frames, a loop of 192000 and a glide of 960, the seam is 288000
        // and this starts at 287040, while the intro's own glide starts at 95040.
        const std::size_t from = seam - glide + k;  // the first pass's end
        if (introFrames > 0) {
            const std::size_t i = introFrames - glide + k;
            result.intro.l[i] += w * (timeline.l[from] - result.intro.l[i]);
            result.intro.r[i] += w * (timeline.r[from] - result.intro.r[i]);
        }
        const std::size_t j = loopFrames - glide + k;
        result.loop.l[j] += w * (timeline.l[from] - result.loop.l[j]);
        result.loop.r[j] += w * (timeline.r[from] - result.loop.r[j]);
    }
    // Both clips share one gain so that the seam does not jump in level.
    StereoBuffer both(introFrames + loopFrames);
    for (std::size_t i = 0; i < introFrames; ++i) both.l[i] = result.intro.l[i], both.r[i] = result.intro.r[i];
    for (std::size_t i = 0; i < loopFrames; ++i) both.l[introFrames + i] = result.loop.l[i], both.r[introFrames + i] = result.loop.r[i];
    // Measured on the clips joined in playing order, so a 3 s window may span the join and the
    // peak limit of -1 dB covers both.
    const double gain = Mastering::NormalisingGain(both, Num(music, "loudness", -20.0), -1.0, 3.0);
    result.intro.Scale(gain);
    result.loop.Scale(gain);
    result.gainDb = GainToDb(gain);
    return result;
}

}  // namespace quibo::sfx
