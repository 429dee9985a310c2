#include "tools/sfx/SoundRenderer.h"

#include "tools/sfx/Curve.h"
#include "tools/sfx/Dsp.h"
#include "tools/sfx/Mastering.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace quibo::sfx {

namespace {

using nlohmann::json;

struct Context {
    std::string where;  // "file: layers[2]" for error messages
};

double Number(const json& j, const char* key, double fallback, const Context& cx) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_number()) throw std::runtime_error(cx.where + ": \"" + key + "\" must be a number");
    return j[key].get<double>();
}

Curve CurveOf(const json& j, const char* key, double fallback, bool geometric, const Context& cx) {
    if (!j.contains(key)) return Curve(fallback);
    return Curve::FromJson(j[key], geometric, cx.where + ": \"" + key + "\"");
}

// Two numbers [lo, hi], or one number for both.
std::pair<double, double> RangeOf(const json& j, const char* key, std::pair<double, double> fallback, const Context& cx) {
    if (!j.contains(key)) return fallback;
    const json& v = j[key];
    if (v.is_number()) return {v.get<double>(), v.get<double>()};
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) return {v[0].get<double>(), v[1].get<double>()};
    throw std::runtime_error(cx.where + ": \"" + key + "\" must be a number or [low, high]");
}

// Attack/hold/decay shape, or explicit [seconds, level] points, over the layer's time.
class Envelope {
public:
    Envelope(const json& layer, double length, const Context& cx) : _length(length) {
        if (!layer.contains("env")) {
            _kind = Kind::Flat;
            return;
        }
        const json& e = layer["env"];
        if (e.is_array()) {
            _kind = Kind::Points;
            _points = Curve::FromJson(e, false, cx.where + ": \"env\"");
            return;
        }
        if (!e.is_object()) throw std::runtime_error(cx.where + ": \"env\" must be an object or a list of points");
        _kind = Kind::Shape;
        _attack = Number(e, "attack", 0.002, cx);
        _hold = Number(e, "hold", 0.0, cx);
        _decay = Number(e, "decay", -1.0, cx);  // < 0: sustain to the end
        _curve = Number(e, "curve", 2.0, cx);
        _release = Number(e, "release", 0.005, cx);
    }

    double At(double t) const {
        switch (_kind) {
            case Kind::Flat: return EndRelease(t, 0.01);
            case Kind::Points: return _points.At(t);
            case Kind::Shape: {
                double v;
                if (t < _attack) {
                    v = t / _attack;
                } else if (t < _attack + _hold || _decay < 0.0) {
                    v = 1.0;
                } else {
                    const double x = (t - _attack - _hold) / std::max(_decay, 1e-6);
                    v = x >= 1.0 ? 0.0 : std::pow(1.0 - x, _curve);
                }
                return v * EndRelease(t, _release);
            }
        }
        return 1.0;
    }

private:
    enum class Kind { Flat, Points, Shape };
    double EndRelease(double t, double release) const {
        const double left = _length - t;
        return left >= release ? 1.0 : std::max(left, 0.0) / release;
    }
    Kind _kind = Kind::Flat;
    Curve _points;
    double _length;
    double _attack = 0, _hold = 0, _decay = -1, _curve = 2, _release = 0.005;
};

struct FilterStage {
    Svf left, right;
    Curve cutoff;
    double q;
};

std::vector<std::unique_ptr<FilterStage>> FiltersOf(const json& layer, double freqScale, const Context& cx) {
    std::vector<std::unique_ptr<FilterStage>> stages;
    auto add = [&](const std::string& type, const json& cutoff, const json* qSource) {
        Svf::Mode mode;
        if (type == "lowpass") mode = Svf::Mode::Lowpass;
        else if (type == "highpass") mode = Svf::Mode::Highpass;
        else if (type == "bandpass") mode = Svf::Mode::Bandpass;
        else if (type == "notch") mode = Svf::Mode::Notch;
        else throw std::runtime_error(cx.where + ": unknown filter type \"" + type + "\"");
        auto s = std::make_unique<FilterStage>(FilterStage{Svf(mode), Svf(mode), Curve::FromJson(cutoff, true, cx.where + ": " + type), 0.707});
        s->cutoff.Scale(freqScale);
        if (qSource) s->q = Number(*qSource, "q", 0.707, cx);
        stages.push_back(std::move(s));
    };
    for (const char* t : {"highpass", "lowpass", "bandpass"}) {
        if (layer.contains(t)) add(t, layer[t], &layer);
    }
    if (layer.contains("filters")) {
        for (const json& f : layer["filters"]) {
            if (!f.is_object() || !f.contains("type") || !f.contains("cutoff"))
                throw std::runtime_error(cx.where + ": each filter needs \"type\" and \"cutoff\"");
            add(f["type"].get<std::string>(), f["cutoff"], &f);
        }
    }
    return stages;
}

// One pass of a layer: a generator producing (left, right) at layer time t.
class Generator {
public:
    virtual ~Generator() = default;
    virtual void Next(double t, double& l, double& r) = 0;
};

class NoiseGen : public Generator {
public:
    NoiseGen(const json& j, std::uint64_t seed, const Context& cx) {
        const std::string color = j.value("color", "white");
        Noise::Color c = Noise::Color::White;
        if (color == "pink") c = Noise::Color::Pink;
        else if (color == "brown") c = Noise::Color::Brown;
        else if (color != "white") throw std::runtime_error(cx.where + ": noise color is white, pink or brown");
        _a = std::make_unique<Noise>(c, seed);
        _b = std::make_unique<Noise>(c, seed ^ 0xABCDEFull);
        _width = std::clamp(Number(j, "width", 0.6, cx), 0.0, 1.0);
    }
    void Next(double, double& l, double& r) override {
        const double a = _a->Next(), b = _b->Next();
        // Width 0: one noise in both ears; 1: independent noises.
        l = a;
        r = a * (1.0 - _width) + b * _width;
    }

private:
    std::unique_ptr<Noise> _a, _b;
    double _width;
};

class ToneGen : public Generator {
public:
    ToneGen(const json& j, double freqScale, const Context& cx)
        : _freq(CurveOf(j, "freq", 440.0, true, cx)), _osc(WaveOf(j, cx)) {
        _freq.Scale(freqScale);
        if (j.contains("vibrato")) {
            _vibRate = Number(j["vibrato"], "rate", 5.0, cx);
            _vibCents = Number(j["vibrato"], "depth", 0.0, cx);
        }
    }
    void Next(double t, double& l, double& r) override {
        const double f = _freq.At(t) * std::pow(2.0, _vibCents / 1200.0 * std::sin(kTwoPi * _vibRate * t));
        l = r = _osc.Next(f);
    }

private:
    static Oscillator::Wave WaveOf(const json& j, const Context& cx) {
        const std::string w = j.value("wave", "sine");
        if (w == "sine") return Oscillator::Wave::Sine;
        if (w == "triangle") return Oscillator::Wave::Triangle;
        if (w == "saw") return Oscillator::Wave::Saw;
        if (w == "square") return Oscillator::Wave::Square;
        throw std::runtime_error(cx.where + ": wave is sine, triangle, saw or square");
    }
    Curve _freq;
    Oscillator _osc;
    double _vibRate = 0.0, _vibCents = 0.0;
};

class FmGen : public Generator {
public:
    FmGen(const json& j, double freqScale, const Context& cx)
        : _freq(CurveOf(j, "freq", 440.0, true, cx)), _index(CurveOf(j, "index", 1.0, false, cx)) {
        _freq.Scale(freqScale);
        _ratio = Number(j, "ratio", 1.0, cx);
        _feedback = Number(j, "feedback", 0.0, cx);
    }
    void Next(double t, double& l, double& r) override {
        const double f = _freq.At(t);
        _mod += f * _ratio / kRate;
        _car += f / kRate;
        _mod -= std::floor(_mod);
        _car -= std::floor(_car);
        const double m = std::sin(kTwoPi * _mod + _feedback * _last);
        _last = m;
        l = r = std::sin(kTwoPi * _car + _index.At(t) * m);
    }

private:
    Curve _freq, _index;
    double _ratio, _feedback, _mod = 0.0, _car = 0.0, _last = 0.0;
};

// A struck object: damped partials [freq, decay seconds, amplitude].
class ModalGen : public Generator {
public:
    ModalGen(const json& j, double freqScale, Rng& rng, const Context& cx) {
        if (!j.contains("modes") || !j["modes"].is_array()) throw std::runtime_error(cx.where + ": modal layer needs \"modes\"");
        const double spread = Number(j, "detune", 0.0, cx);  // random detune in cents per mode
        for (const json& m : j["modes"]) {
            if (!m.is_array() || m.size() != 3) throw std::runtime_error(cx.where + ": each mode is [freq, decay, amplitude]");
            Mode mode;
            mode.freq = m[0].get<double>() * freqScale * std::pow(2.0, spread * rng.Bipolar() / 1200.0);
            mode.decay = std::max(m[1].get<double>(), 1e-4);
            mode.amp = m[2].get<double>();
            mode.phase = rng.Uniform();
            mode.pan = rng.Bipolar() * 0.3;
            _modes.push_back(mode);
        }
    }
    void Next(double t, double& l, double& r) override {
        l = r = 0.0;
        // A strike still takes a fraction of a millisecond: without it every mode clicks.
        const double onset = std::min(1.0, t / 0.0004);
        for (const Mode& m : _modes) {
            const double v = onset * m.amp * std::exp(-t / m.decay) * std::sin(kTwoPi * (m.freq * t + m.phase));
            l += v * (1.0 - m.pan);
            r += v * (1.0 + m.pan);
        }
    }

private:
    struct Mode {
        double freq, decay, amp, phase, pan;
    };
    std::vector<Mode> _modes;
};

// Layers whose sound is a cloud of short events (crackle, grit, rustle, bubbles) render
// their events straight into the layer buffer.
void RenderGrains(const json& j, StereoBuffer& out, double length, double freqScale, Rng& rng, const Context& cx) {
    const Curve rate = CurveOf(j, "rate", 20.0, false, cx);
    const auto dur = RangeOf(j, "grainLength", {0.002, 0.01}, cx);
    const auto freq = RangeOf(j, "freq", {1000.0, 4000.0}, cx);
    const auto amp = RangeOf(j, "amp", {0.2, 1.0}, cx);
    const double q = Number(j, "q", 1.5, cx);
    const double spreadPan = Number(j, "spread", 0.6, cx);
    const double skew = Number(j, "skew", 2.0, cx);  // > 1: most grains quiet, few loud
    const bool bubbles = j.value("type", "") == "bubbles";
    const double rise = Number(j, "rise", 0.6, cx);  // bubble pitch rise over its life, as a ratio
    double t = 0.0;
    while (true) {
        const double rt = std::max(rate.At(t), 1e-3);
        t += -std::log(1.0 - rng.Uniform()) / rt;
        if (t >= length) break;
        const double gl = rng.Range(dur.first, dur.second);
        const double f = std::exp(rng.Range(std::log(freq.first), std::log(freq.second))) * freqScale;
        const double a = amp.first + (amp.second - amp.first) * std::pow(rng.Uniform(), skew);
        const double pan = rng.Bipolar() * spreadPan;
        const std::size_t start = static_cast<std::size_t>(t * kRate);
        const std::size_t n = static_cast<std::size_t>(gl * kRate) + 1;
        if (start + n > out.Frames()) continue;  // a grain cut short by the layer's end would click
        if (bubbles) {
            // A bubble rings near its Minnaert frequency, rising as it nears the surface.
            double phase = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                const double x = static_cast<double>(i) / static_cast<double>(n);
                const double fi = f * (1.0 + rise * x * x);
                phase += fi / kRate;
                const double env = std::min(1.0, i / (0.001 * kRate)) * std::exp(-4.0 * x) * (1.0 - x);
                const double v = a * env * std::sin(kTwoPi * phase);
                out.Add(start + i, v * (1.0 - pan), v * (1.0 + pan));
            }
        } else {
            Svf bp(Svf::Mode::Bandpass);
            Rng noise(rng.Next());
            for (std::size_t i = 0; i < n; ++i) {
                const double x = static_cast<double>(i) / static_cast<double>(n);
                const double env = std::min(1.0, i / (0.0003 * kRate)) * std::pow(1.0 - x, 2.0);
                const double v = a * env * bp.Process(noise.Bipolar(), f, q);
                out.Add(start + i, v * (1.0 - pan), v * (1.0 + pan));
            }
        }
    }
}

void RenderLayerOnce(const json& j, StereoBuffer& out, double soundLength, double start, double freqScale, double gainScale,
                     std::uint64_t seed, const Context& cx) {
    const std::string type = j.value("type", "");
    const double length = std::min(Number(j, "length", soundLength - start, cx), soundLength - start);
    if (length <= 0.0) return;
    const std::size_t frames = static_cast<std::size_t>(length * kRate);
    Rng rng(seed);
    StereoBuffer layer(frames);

    std::unique_ptr<Generator> gen;
    if (type == "noise") gen = std::make_unique<NoiseGen>(j, seed, cx);
    else if (type == "tone") gen = std::make_unique<ToneGen>(j, freqScale, cx);
    else if (type == "fm") gen = std::make_unique<FmGen>(j, freqScale, cx);
    else if (type == "modal") gen = std::make_unique<ModalGen>(j, freqScale, rng, cx);
    else if (type == "grains" || type == "bubbles") RenderGrains(j, layer, length, freqScale, rng, cx);
    else throw std::runtime_error(cx.where + ": unknown layer type \"" + type + "\" (noise, tone, fm, modal, grains, bubbles)");

    if (gen) {
        for (std::size_t i = 0; i < frames; ++i) gen->Next(static_cast<double>(i) / kRate, layer.l[i], layer.r[i]);
    }

    auto filters = FiltersOf(j, freqScale, cx);
    const Envelope env(j, length, cx);
    const double gain = (j.contains("gain_db") ? DbToGain(Number(j, "gain_db", 0.0, cx)) : Number(j, "gain", 1.0, cx)) * gainScale;
    const double pan = std::clamp(Number(j, "pan", 0.0, cx), -1.0, 1.0);
    const double drive = Number(j, "drive", 0.0, cx);
    bool hasAm = j.contains("am");
    Curve amRate(0.0), amDepth(0.0);
    std::string amShape = "sine";
    double amDuty = 0.3;
    if (hasAm) {
        const json& am = j["am"];
        amRate = CurveOf(am, "rate", 8.0, false, cx);
        amDepth = CurveOf(am, "depth", 1.0, false, cx);
        amShape = am.value("shape", "sine");
        amDuty = Number(am, "duty", 0.3, cx);
    }
    double amPhase = 0.0;
    const double panL = std::cos((pan + 1.0) * kPi / 4.0) * std::sqrt(2.0);
    const double panR = std::sin((pan + 1.0) * kPi / 4.0) * std::sqrt(2.0);
    const std::size_t offset = static_cast<std::size_t>(start * kRate);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double l = layer.l[i], r = layer.r[i];
        for (auto& f : filters) {
            const double c = f->cutoff.At(t);
            l = f->left.Process(l, c, f->q);
            r = f->right.Process(r, c, f->q);
        }
        if (drive > 0.0) {
            l = std::tanh(l * (1.0 + drive)) / std::tanh(1.0 + drive);
            r = std::tanh(r * (1.0 + drive)) / std::tanh(1.0 + drive);
        }
        double g = env.At(t) * gain;
        if (hasAm) {
            amPhase += amRate.At(t) / kRate;
            amPhase -= std::floor(amPhase);
            double shape;
            if (amShape == "pulse") {
                // A soft-edged beat: quick rise, then a fall over the duty part of the cycle.
                shape = amPhase < amDuty ? std::sin(kPi * amPhase / amDuty) : 0.0;
                shape *= shape;
            } else {
                shape = 0.5 - 0.5 * std::cos(kTwoPi * amPhase);
            }
            const double d = std::clamp(amDepth.At(t), 0.0, 1.0);
            g *= 1.0 - d + d * shape;
        }
        out.Add(offset + i, l * g * panL, r * g * panR);
    }
}

void RenderLayer(const json& j, StereoBuffer& out, double soundLength, Rng& seeds, std::size_t index, const std::string& source) {
    Context cx{source + ": layers[" + std::to_string(index) + "]"};
    if (!j.is_object()) throw std::runtime_error(cx.where + " must be an object");
    const double start = Number(j, "start", 0.0, cx);
    if (!j.contains("repeat")) {
        RenderLayerOnce(j, out, soundLength, start, 1.0, 1.0, seeds.Next(), cx);
        return;
    }
    // Several hits of the same thing, each a little different: bounces, pieces, coins.
    const json& rep = j["repeat"];
    const int count = static_cast<int>(Number(rep, "count", 1, cx));
    const double interval = Number(rep, "interval", 0.1, cx);
    const double jitter = Number(rep, "jitter", 0.0, cx);
    const double gainJitter = Number(rep, "gainJitter", 0.0, cx);
    const double pitchJitter = Number(rep, "pitchJitter", 0.0, cx);
    const double falloff = Number(rep, "falloff", 1.0, cx);    // gain multiplier per repeat
    const double accel = Number(rep, "accelerate", 1.0, cx);   // interval multiplier per repeat
    double t = start, gap = interval, g = 1.0;
    for (int k = 0; k < count; ++k) {
        const double at = std::max(0.0, t + jitter * seeds.Bipolar());
        const double fs = std::pow(2.0, pitchJitter * seeds.Bipolar() / 12.0);
        const double gs = g * (1.0 - gainJitter * seeds.Uniform());
        RenderLayerOnce(j, out, soundLength, at, fs, gs, seeds.Next(), cx);
        t += gap;
        gap *= accel;
        g *= falloff;
    }
}

}  // namespace

SoundRenderer::Result SoundRenderer::Render(const json& sound, const std::string& source) {
    const Context cx{source};
    if (!sound.is_object()) throw std::runtime_error(source + ": expected a JSON object");
    const double length = Number(sound, "length", 0.0, cx);
    if (length <= 0.0 || length > 60.0) throw std::runtime_error(source + ": \"length\" must be in (0, 60] seconds");
    if (!sound.contains("layers") || !sound["layers"].is_array() || sound["layers"].empty())
        throw std::runtime_error(source + ": \"layers\" must be a non-empty list");
    Result result;
    result.loop = sound.value("loop", false);
    const double crossfade = result.loop ? Number(sound, "crossfade", std::min(0.25, length * 0.25), cx) : 0.0;
    const double rendered = length + crossfade;

    StereoBuffer audio(static_cast<std::size_t>(std::llround(rendered * kRate)));
    Rng seeds(static_cast<std::uint64_t>(Number(sound, "seed", 1, cx)));
    for (std::size_t i = 0; i < sound["layers"].size(); ++i) RenderLayer(sound["layers"][i], audio, rendered, seeds, i, source);

    if (sound.contains("reverb")) {
        const json& rv = sound["reverb"];
        Mastering::ApplyReverb(audio, Number(rv, "mix", 0.2, cx), Number(rv, "size", 0.5, cx), Number(rv, "damping", 0.5, cx));
    }
    const std::size_t frames = static_cast<std::size_t>(std::llround(length * kRate));
    if (result.loop) {
        const std::string shape = sound.value("crossfadeShape", "power");
        if (shape != "power" && shape != "linear") throw std::runtime_error(source + ": \"crossfadeShape\" is power or linear");
        Mastering::MakeLoop(audio, frames, static_cast<std::size_t>(crossfade * kRate), shape == "power");
    } else {
        audio.Resize(frames);
        Mastering::FadeOut(audio, Number(sound, "fadeOut", 0.02, cx));
    }
    // Loops are heard for long stretches: they sit lower than one-shots by default.
    const double target = Number(sound, "loudness", result.loop ? -21.0 : -16.0, cx);
    const double gain = Mastering::NormalisingGain(audio, target, -1.0, result.loop ? length : 0.3);
    audio.Scale(gain);
    result.gainDb = GainToDb(gain);
    result.audio = std::move(audio);
    return result;
}

}  // namespace quibo::sfx
