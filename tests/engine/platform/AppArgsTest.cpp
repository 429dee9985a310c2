// The command line: what the shell accepts, and every malformed form it refuses with a message
// that names what is wrong (the executable then exits 1).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/platform/App.h"

namespace quibo {
namespace {

// Builds the argc and argv that ParseArgs expects, with the program name in front. The pointers
// lead into words, so that vector must be complete before the first one is taken; growing it later
// could move the strings. There is no closing null pointer, so the count marks the end.
int Parse(std::vector<std::string> args, AppOptions& options, std::string& error) {
    std::vector<std::string> words{"quibo"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    return App::ParseArgs(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(AppArgsTest, MalformedArgumentsAreRefusedWithTheirReason) {
    const std::string script = (std::filesystem::temp_directory_path() / "quibo-args-test.input").string();
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before any parsing.
    std::ofstream(script) << "0 down 1 2\n";
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Some values are picked to catch one mistake each. 4294967312 is 2^32 + 16, which would pass
    // as 16 if cut to 32 bits; the twenty nines do not fit in 64 bits; and "--scene" followed by
    // "--frames" must not take the next option as its value.
    const Case cases[] = {
        {{"--headless", "--frames", "99999999999999999999"}, "--frames needs a whole number from 1 to 1000000000"},
        {{"--headless", "--frames", "0"}, "--frames needs a whole number from 1 to 1000000000"},
        {{"--headless", "--frames", "-3"}, "--frames needs a whole number from 1 to 1000000000"},
        {{"--headless", "--frames", "12abc"}, "--frames needs a whole number from 1 to 1000000000"},
        {{"--headless"}, "--headless needs --frames N"},
        {{"--size", "4294967312x720"}, "--size needs WxH with each from 16 to 8192, e.g. 1280x720"},
        {{"--size", "1280x-720"}, "--size needs WxH with each from 16 to 8192, e.g. 1280x720"},
        {{"--size", "1280x720x"}, "--size needs WxH with each from 16 to 8192, e.g. 1280x720"},
        {{"--scene", "--frames", "10"}, "--scene needs a scene name or path"},
        {{"--scene", ""}, "--scene needs a scene name or path"},
        {{"--data-dir", ""}, "--data-dir needs a directory"},
        {{"--headless", "--frames", "5", "--input"}, "--input needs a file"},
        {{"--input", script, "--record", script}, "--input and --record name the same file " + script},
        {{"--frames", "5", "--bogus"}, "unknown option --bogus (see --help)"},
        {{"--headless", "--frames", "5", "--debug-draw"}, "--debug-draw with --headless needs --screenshot or --frames-out"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so nothing left by an earlier parse can hide a missing message.
        AppOptions options;
        std::string error;
        std::string shown;
        for (const auto& a : c.args) shown += "'" + a + "' ";
        EXPECT_EQ(Parse(c.args, options, error), 1) << shown;
        EXPECT_EQ(error, c.error) << shown;
    }
    // The same file by two spellings.
    AppOptions options;
    std::string error;
    const std::string dir = std::filesystem::path(script).parent_path().string();
    // The added "/./" makes the text differ while the file stays the same, so comparing the
    // strings alone would let this through.
    EXPECT_EQ(Parse({"--input", script, "--record", dir + "/./quibo-args-test.input"}, options, error), 1);
    std::filesystem::remove(script);
}

TEST(AppArgsTest, WellFormedArgumentsAreTaken) {
    AppOptions o;
    std::string error;
    // One billion is the highest frame count allowed. "--debug-draw" is accepted with "--headless"
    // here because "--screenshot" is given too.
    ASSERT_EQ(Parse({"--headless", "--frames", "1000000000", "--size", "640x480", "--scene", "Basics", "--fps", "50",
                     "--input", "a.input", "--record", "b.input", "--data-dir", "d", "--debug-draw", "--screenshot", "s.png"},
                    o, error),
              0)
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 1000000000);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.scene, "Basics");
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_TRUE(o.debugDraw);
    // Help has its own result, apart from 0 for accepted and 1 for refused.
    EXPECT_EQ(Parse({"--help"}, o, error), 2);
}

}  // namespace
}  // namespace quibo
