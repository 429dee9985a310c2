// The app shell's run: what it opens it closes again, on the early ways out too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/platform/App.h"

namespace quibo {
namespace {

TEST(AppRun, ASceneThatCannotBeLoadedStillClosesTheAudioAndTheDisplay) {
    AppServices& services = App::Services();
    const AppServices saved = services;
    int displays = 0, audios = 0;
    services = {};
    services.openDisplay = [&](const AppOptions&) { return ++displays > 0; };
    services.closeDisplay = [&] { --displays; };
    services.openAudio = [&](const AppOptions&) { return ++audios > 0; };
    services.closeAudio = [&] { --audios; };

    AppOptions options;
    options.headless = true;
    options.frames = 1;
    options.screenshotFile = "never-written.png";  // a run that draws opens the display
    options.scene = "no/such/scene.json";
    EXPECT_EQ(App::Run(options), 1);
    EXPECT_EQ(displays, 0) << "the display is closed";
    EXPECT_EQ(audios, 0) << "the audio is closed";
    services = saved;
}

// A headless run keeps only its screenshot, so only the last frame is drawn and presented: the
// device queues what a scene draws until the next present, and a long run that drew every frame
// grew by the whole run's drawing.
TEST(AppRun, AHeadlessScreenshotRunDrawsOnlyItsLastFrame) {
    const std::string scene = (std::filesystem::temp_directory_path() / ("quibo-app-run-" + std::to_string(::getpid()) + ".json")).string();
    std::ofstream(scene) << R"({"objects": [{"name": "Empty", "components": []}]})";
    AppServices& services = App::Services();
    const AppServices saved = services;
    services = {};
    std::vector<bool> drawn;
    int presents = 0;
    services.openDisplay = [](const AppOptions&) { return true; };
    services.willPresent = [&](bool presented) { drawn.push_back(presented); };
    services.present = [&](bool) { ++presents; };
    services.screenshot = [](const std::string&) { return true; };

    AppOptions options;
    options.headless = true;
    options.frames = 30;
    options.screenshotFile = "shot.png";
    options.scene = scene;
    EXPECT_EQ(App::Run(options), 0);
    ASSERT_EQ(drawn.size(), 30u);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), true), 1);
    EXPECT_TRUE(drawn.back()) << "the shot frame is drawn";
    EXPECT_EQ(presents, 1);
    services = saved;
    std::filesystem::remove(scene);
}

}  // namespace
}  // namespace quibo
