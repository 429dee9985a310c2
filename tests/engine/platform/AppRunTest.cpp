// The app shell's run: what it opens it closes again, on the early ways out too.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quibo
