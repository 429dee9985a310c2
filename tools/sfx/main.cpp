// quibo_sfx: builds the game's sound effects and music from their parameter files.
//
//   quibo_sfx sound <effect.json> <out.wav>
//   quibo_sfx music <track.json> <out-dir> <ogg|wav>   writes <name>_intro and <name>_loop
//   quibo_sfx index <out.json> <ogg|wav> <file.json>...  the id → file table the game loads
#include "engine/audio/WavWriter.h"
#include "tools/sfx/Dsp.h"
#include "tools/sfx/MusicRenderer.h"
#include "tools/sfx/SoundRenderer.h"

#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using nlohmann::json;
using namespace quibo;
using namespace quibo::sfx;

json ReadJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot open");
    try {
        return json::parse(in, nullptr, true, true);  // comments allowed: designers annotate
    } catch (const json::parse_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

void WriteWav(const std::string& path, const StereoBuffer& audio, WavWriter::Format format) {
    const std::vector<float> samples = audio.Interleaved();
    if (!WavWriter::WriteFile(path, samples.data(), static_cast<std::int64_t>(audio.Frames()), kRate, 2, format))
        throw std::runtime_error(path + ": cannot write");
}

// Runs sox directly (no shell), so file names are never parsed as commands.
void Encode(const std::string& wav, const std::string& ogg) {
    std::vector<std::string> args = {"sox", "-q", wav, "-C", "6", ogg};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0) throw std::runtime_error("cannot run sox to encode " + ogg);
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("sox failed to encode " + ogg);
}

void WriteClip(const std::string& path, const StereoBuffer& audio, const std::string& ext) {
    if (ext == "wav") {
        WriteWav(path, audio, WavWriter::Format::Pcm16);
        return;
    }
    const std::string tmp = path + ".tmp.wav";
    WriteWav(tmp, audio, WavWriter::Format::Float32);
    Encode(tmp, path);
    std::filesystem::remove(tmp);
}

int Sound(const std::string& in, const std::string& out) {
    const json sound = ReadJson(in);
    SoundRenderer::Result r = SoundRenderer::Render(sound, in);
    WriteWav(out, r.audio, WavWriter::Format::Pcm16);
    std::printf("%s: %.3f s%s, normalised by %+.1f dB\n", Stem(out).c_str(), r.audio.Frames() / double(kRate), r.loop ? " loop" : "", r.gainDb);
    return 0;
}

// A track is named after its file: music/title.json gives title_intro and title_loop.
std::string TrackName(const json&, const std::string& path) { return Stem(path); }

int Music(const std::string& in, const std::string& dir, const std::string& ext) {
    const json music = ReadJson(in);
    const std::string name = TrackName(music, in);
    MusicRenderer::Result r = MusicRenderer::Render(music, in);
    std::filesystem::create_directories(dir);
    if (r.intro.Frames() > 0) WriteClip(dir + "/" + name + "_intro." + ext, r.intro, ext);
    WriteClip(dir + "/" + name + "_loop." + ext, r.loop, ext);
    std::printf("%s: intro %.3f s, loop %.3f s, normalised by %+.1f dB\n", name.c_str(), r.intro.Frames() / double(kRate),
                r.loop.Frames() / double(kRate), r.gainDb);
    return 0;
}

int Index(const std::string& out, const std::string& ext, const std::vector<std::string>& files) {
    json sounds = json::object(), music = json::object();
    for (const std::string& f : files) {
        const json j = ReadJson(f);
        if (j.contains("instruments")) {
            const std::string name = TrackName(j, f);
            json track;
            const double intro = MusicRenderer::SectionSeconds(j, "intro", f);
            track["intro"] = intro > 0.0 ? json(name + "_intro." + ext) : json(nullptr);
            track["loop"] = name + "_loop." + ext;
            track["introLength"] = intro;
            track["loopLength"] = MusicRenderer::SectionSeconds(j, "loop", f);
            music[name] = track;
        } else {
            if (!j.contains("id") || !j["id"].is_string()) throw std::runtime_error(f + ": needs \"id\", the sound id it is played by");
            json s;
            s["file"] = Stem(f) + ".wav";
            s["loop"] = j.value("loop", false);
            s["length"] = j.value("length", 0.0);
            if (j.contains("description")) s["description"] = j["description"];
            sounds[j["id"].get<std::string>()] = s;
        }
    }
    json index;
    index["sampleRate"] = kRate;
    index["sounds"] = sounds;
    index["music"] = music;
    std::ofstream o(out);
    if (!o) throw std::runtime_error(out + ": cannot write");
    o << index.dump(2) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 3 && args[0] == "sound") return Sound(args[1], args[2]);
        if (args.size() == 4 && args[0] == "music") return Music(args[1], args[2], args[3]);
        if (args.size() >= 3 && args[0] == "index") return Index(args[1], args[2], {args.begin() + 3, args.end()});
        std::cerr << "usage: quibo_sfx sound <effect.json> <out.wav>\n"
                     "       quibo_sfx music <track.json> <out-dir> <ogg|wav>\n"
                     "       quibo_sfx index <out.json> <ogg|wav> <file.json>...\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "quibo_sfx: " << e.what() << "\n";
        return 1;
    }
}
