/*
 * Deterministic sound sources (random numbers, noise, oscillator) and processors (filter, stereo
 * reverb), plus conversions between decibels, gains, notes and hertz. Each block keeps its running
 * state in the object and advances by one sample per Next or Process call. Use a separate object
 * for each independent signal and feed it samples in time order, because earlier calls shape later
 * results. Rates and delays derive from kRate, so cutoffs and frequencies are given in hertz.
 */
#pragma once
// Small signal-processing blocks for the offline sound tools. Everything runs at the
// game's mixer rate and in double precision: speed does not matter here, clean tails do.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quibo::sfx {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

/// Deterministic generator (xorshift64*): the same parameter file always gives the same sound.
class Rng {
public:
    // Xorshift never leaves an all-zero state, so the added constant keeps seed 0 usable. The
    // discarded first draw stirs the state once before a caller sees output.
    explicit Rng(std::uint64_t seed) : _state(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) { Next(); }
    std::uint64_t Next() {
        _state ^= _state >> 12;
        _state ^= _state << 25;
        _state ^= _state >> 27;
        // The multiplied value is returned but not stored: the state itself advances by the shifts
        // alone.
        return _state * 2685821657736338717ull;
    }
    /// Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    /// Uniform in [-1, 1).
    double Bipolar() { return Uniform() * 2.0 - 1.0; }

private:
    std::uint64_t _state;
};

/// White, pink (Paul Kellett's filter) or brown (leaky integrated) noise.
class Noise {
public:
    enum class Color { White, Pink, Brown };
    Noise(Color color, std::uint64_t seed) : _color(color), _rng(seed) {}
    double Next() {
        const double w = _rng.Bipolar();
        switch (_color) {
            case Color::White: return w;
            case Color::Pink: {
                // Each of these is a one-pole filter with its own corner; summed, their slopes
                // approximate the 3 dB per octave fall of pink noise.
                _b[0] = 0.99886 * _b[0] + w * 0.0555179;
                _b[1] = 0.99332 * _b[1] + w * 0.0750759;
                _b[2] = 0.96900 * _b[2] + w * 0.1538520;
                _b[3] = 0.86650 * _b[3] + w * 0.3104856;
                _b[4] = 0.55000 * _b[4] + w * 0.5329522;
                _b[5] = -0.7616 * _b[5] - w * 0.0168980;
                const double p = _b[0] + _b[1] + _b[2] + _b[3] + _b[4] + _b[5] + _b[6] + w * 0.5362;
                // Stored after the sum above has used it, so this term adds the previous call's
                // white sample. Moving it up would change the spectrum.
                _b[6] = w * 0.115926;
                return p * 0.2;
            }
            case Color::Brown: {
                // The division by 1.02 is the leak: for a constant w the state settles at w, so it
                // stays within -1..1 instead of wandering off, and the output stays within 3.5
                // either way.
                _b[0] = (_b[0] + 0.02 * w) / 1.02;
                return _b[0] * 3.5;
            }
        }
        return w;
    }

private:
    Color _color;
    Rng _rng;
    double _b[7] = {0, 0, 0, 0, 0, 0, 0};
};

/// State-variable filter (Simper's trapezoidal form): stable under fast cutoff sweeps.
class Svf {
public:
    enum class Mode { Lowpass, Highpass, Bandpass, Notch, Peak };
    explicit Svf(Mode mode = Mode::Lowpass) : _mode(mode) {}
    /// `q` 0.5..20; cutoff clamped below Nyquist.
    double Process(double x, double cutoff, double q) {
        // The tangent below grows without bound at half the sample rate, so the cutoff stops at
        // 23520 Hz.
        cutoff = std::clamp(cutoff, 10.0, kRate * 0.49);
        const double g = std::tan(kPi * cutoff / kRate);
        const double k = 1.0 / std::max(q, 0.05);
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        // v1 is the band-pass and v2 the low-pass signal of this step, solved together from the
        // input and both integrator states; the modes are mixes of these and x.
        const double v3 = x - _ic2;
        const double v1 = a1 * _ic1 + a2 * v3;
        const double v2 = _ic2 + a2 * _ic1 + a3 * v3;
        // Trapezoidal update: the stored state is twice the new output less the old state. It must
        // follow the computation of both v1 and v2, which read the old values.
        _ic1 = 2.0 * v1 - _ic1;
        _ic2 = 2.0 * v2 - _ic2;
        switch (_mode) {
            case Mode::Lowpass: return v2;
            case Mode::Highpass: return x - k * v1 - v2;
            case Mode::Bandpass: return v1 * k;  // unity gain at the centre
            case Mode::Notch: return x - k * v1;
            // This equals the high-pass output minus the low-pass output.
            case Mode::Peak: return x - k * v1 - 2.0 * v2;
        }
        return v2;
    }

private:
    Mode _mode;
    double _ic1 = 0.0, _ic2 = 0.0;
};

/// Band-limited oscillator (polyBLEP for saw and square).
class Oscillator {
public:
    enum class Wave { Sine, Triangle, Saw, Square };
    explicit Oscillator(Wave wave, double phase = 0.0) : _wave(wave), _phase(phase) {}
    double Next(double freq) {
        // With the step held to half a cycle, one subtraction of 1 below is enough to wrap a phase
        // that started in [0, 1).
        const double dt = std::clamp(freq / kRate, 0.0, 0.5);
        double y = 0.0;
        switch (_wave) {
            case Wave::Sine: y = std::sin(kTwoPi * _phase); break;
            // Rises from -1 at phase 0 to 1 at phase 0.5 and back. It has no jumps, so it goes
            // without the step correction.
            case Wave::Triangle: y = 1.0 - 4.0 * std::fabs(_phase - 0.5); break;
            case Wave::Saw: y = 2.0 * _phase - 1.0 - Blep(_phase, dt); break;
            case Wave::Square:
                // The square jumps up at phase 0 and down at 0.5, hence two corrections of
                // opposite sign, the second seen half a cycle later.
                y = (_phase < 0.5 ? 1.0 : -1.0) + Blep(_phase, dt) - Blep(std::fmod(_phase + 0.5, 1.0), dt);
                break;
        }
        _phase += dt;
        if (_phase >= 1.0) _phase -= 1.0;
        return y;
    }

private:
    // Rounds off a jump at phase 0 over one sample on either side. At t = 0 it gives -1, so a saw
    // there yields -1 + 1 = 0, the middle of its jump. A zero step returns early to avoid dividing
    // by it.
    static double Blep(double t, double dt) {
        if (dt <= 0.0) return 0.0;
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }
    Wave _wave;
    double _phase;
};

/// Stereo room in the Schroeder/Moorer manner: eight damped combs and four allpasses per
/// side, the right side's delays slightly longer for width.
class Reverb {
public:
    Reverb(double size, double damping) {
        static const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        static const int allpasses[4] = {556, 441, 341, 225};
        // The delay lengths are tuned for 44.1 kHz; scaling keeps their durations. The first comb
        // becomes 1214 samples on the left and 1239 on the right.
        const double scale = kRate / 44100.0;
        // Ranges from 0.70 to 0.98. It must stay below 1 or the combs would never die away.
        _feedback = 0.70 + 0.28 * std::clamp(size, 0.0, 1.0);
        _damp = std::clamp(damping, 0.0, 1.0) * 0.4;
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < 8; ++i) _comb[side][i].buffer.assign(static_cast<std::size_t>((combs[i] + side * 23) * scale), 0.0);
            for (int i = 0; i < 4; ++i) _allpass[side][i].buffer.assign(static_cast<std::size_t>((allpasses[i] + side * 23) * scale), 0.0);
        }
    }
    void Process(double inL, double inR, double& outL, double& outR) {
        // Both sides are fed the same mono sum, so the width comes solely from their different
        // delays. The small factor makes up for eight resonant combs being added.
        const double in = (inL + inR) * 0.015;
        double out[2] = {0.0, 0.0};
        for (int side = 0; side < 2; ++side) {
            for (Comb& c : _comb[side]) {
                double y = c.buffer[c.index];
                // A one-pole low-pass inside the feedback path, so high frequencies fade sooner
                // than low ones.
                c.store = y * (1.0 - _damp) + c.store * _damp;
                c.buffer[c.index] = in + c.store * _feedback;
                if (++c.index >= c.buffer.size()) c.index = 0;
                out[side] += y;
            }
            for (Allpass& a : _allpass[side]) {
                const double b = a.buffer[a.index];
                a.buffer[a.index] = out[side] + b * 0.5;
                if (++a.index >= a.buffer.size()) a.index = 0;
                out[side] = b - out[side];
            }
        }
        outL = out[0];
        outR = out[1];
    }

private:
    struct Comb {
        std::vector<double> buffer;
        std::size_t index = 0;
        double store = 0.0;
    };
    struct Allpass {
        std::vector<double> buffer;
        std::size_t index = 0;
    };
    double _feedback, _damp;
    Comb _comb[2][8];
    Allpass _allpass[2][4];
};

inline double DbToGain(double db) { return std::pow(10.0, db / 20.0); }
// The floor keeps silence finite: a gain of 0 gives -240 dB.
inline double GainToDb(double g) { return 20.0 * std::log10(std::max(g, 1e-12)); }
inline double NoteToFreq(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

}  // namespace quibo::sfx
