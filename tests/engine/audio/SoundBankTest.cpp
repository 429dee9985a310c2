// Reading the audio index: names to files, and what happens with bad entries.
#include "engine/audio/SoundBank.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace quibo {
namespace {

class SoundBankFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per case: ctest runs the cases in parallel processes.
        dir = std::filesystem::path(QUIBO_BUILD_DIR) /
              ("sound_bank_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        std::vector<float> s(480, 0.25f);
        WavWriter::WriteFile((dir / "a.wav").string(), s.data(), 480, 48000, 1);
        WavWriter::WriteFile((dir / "b.wav").string(), s.data(), 240, 24000, 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string WriteIndex(const std::string& text) {
        std::ofstream((dir / "index.json").string()) << text;
        return (dir / "index.json").string();
    }
    std::filesystem::path dir;
};

TEST_F(SoundBankFiles, LoadsSoundsAndMusicByName) {
    SoundBank bank;
    ASSERT_TRUE(bank.Load(WriteIndex(R"({"sounds": {"aID": {"file": "a.wav", "loop": true}},
        "music": {"t": {"intro": "a.wav", "loop": "b.wav"}, "noIntro": {"intro": null, "loop": "b.wav"}}})")));
    auto a = bank.Sound("aID");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Frames(), 480);
    EXPECT_EQ(bank.Sound("aID"), a);  // decoded once, then shared
    EXPECT_TRUE(bank.IsLoop("aID"));
    const auto t = bank.Music("t");
    ASSERT_NE(t.intro, nullptr);
    ASSERT_NE(t.loop, nullptr);
    EXPECT_EQ(t.loop->Frames(), 480);  // 240 frames at 24 kHz
    EXPECT_EQ(bank.Music("noIntro").intro, nullptr);
    EXPECT_NE(bank.Music("noIntro").loop, nullptr);
}

TEST_F(SoundBankFiles, BadIndexesAndEntriesAreReportedNotFatal) {
    LogCapture cap;
    SoundBank bank;
    EXPECT_FALSE(bank.Load((dir / "missing.json").string()));
    EXPECT_FALSE(bank.Load(WriteIndex("{ not json")));
    EXPECT_EQ(cap.CountLevel(LogLevel::Error), 2);
    cap.Clear();

    // A file name that leaves the folder, an entry without a file, a file that is not there.
    ASSERT_TRUE(bank.Load(WriteIndex(R"({"sounds": {"up": {"file": "../a.wav"}, "none": {}, "gone": {"file": "gone.wav"},
        "ok": {"file": "a.wav"}}})")));
    EXPECT_EQ(cap.CountLevel(LogLevel::Warning), 2);
    EXPECT_EQ(bank.Sound("up"), nullptr);
    EXPECT_EQ(bank.Sound("gone"), nullptr);
    EXPECT_EQ(bank.Sound("nosuchID"), nullptr);
    EXPECT_NE(bank.Sound("ok"), nullptr);
    EXPECT_EQ(cap.CountLevel(LogLevel::Error), 1);  // the missing file, named by the clip loader
}

}  // namespace
}  // namespace quibo
