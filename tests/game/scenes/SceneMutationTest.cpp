// Seeded mutations of the playground scene file, each loaded and run for a moment through the
// real engine: every one either runs or is refused with an error that names the file. None may
// crash, hang or trip a sanitizer (wrong types, deleted keys, huge and non-finite numbers,
// truncations, deep nesting, unknown types, dangling references).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/SceneFile.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/AssetPaths.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Pointer.h"
#include "engine/platform/DataPaths.h"
#include "engine/platform/Screen.h"
#include "game/GameTypes.h"
#include "game/persistence/SaveSystem.h"

namespace quibo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Every value in the document, with a way to replace or remove it.
struct Site {
    json* parent;
    std::string key;  // object member
    size_t index;     // array element (when key is empty)
    json& Value() const { return key.empty() ? (*parent)[index] : (*parent)[key]; }
};

void CollectSites(json& node, std::vector<Site>& out) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            out.push_back({&node, it.key(), 0});
            CollectSites(it.value(), out);
        }
    } else if (node.is_array()) {
        for (size_t i = 0; i < node.size(); ++i) {
            out.push_back({&node, "", i});
            CollectSites(node[i], out);
        }
    }
}

std::string Nested(int depth, const std::string& open, const std::string& close, const std::string& core) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += core;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// One mutation of the scene text, chosen by `rng`.
std::string Mutate(const json& original, std::mt19937& rng) {
    json doc = original;
    std::vector<Site> sites;
    CollectSites(doc, sites);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    std::vector<size_t> numbers, strings, objects;
    for (size_t i = 0; i < sites.size(); ++i) {
        const json& v = sites[i].Value();
        if (v.is_number()) numbers.push_back(i);
        else if (v.is_string()) strings.push_back(i);
        else if (v.is_object()) objects.push_back(i);
    }
    const Site& any = sites[pick(sites.size())];
    static const char* kMarker = "\"@@mutation@@\"";
    switch (pick(10)) {
        case 0: {  // a value of the wrong type
            static const json kinds[] = {"x", true, json::array(), json::object(), nullptr, 7, -1.5, json::array({1, 2})};
            any.Value() = kinds[pick(std::size(kinds))];
            break;
        }
        case 1:  // a deleted key or element
            if (any.key.empty()) any.parent->erase(any.index);
            else any.parent->erase(any.key);
            break;
        case 2: {  // a huge finite number, or one that cannot be meant
            static const json huge[] = {1e300, -5e18, 9e15, 3e9, 4294967312.0, 1e7, -1e7, 2147483648LL, -1.0, 0.0, 1e-300};
            sites[numbers.empty() ? pick(sites.size()) : numbers[pick(numbers.size())]].Value() = huge[pick(std::size(huge))];
            break;
        }
        case 3:  // a number a double cannot hold
            sites[numbers.empty() ? pick(sites.size()) : numbers[pick(numbers.size())]].Value() = "@@mutation@@";
            return [&] {
                std::string text = doc.dump();
                text.replace(text.find(kMarker), std::string(kMarker).size(), pick(2) ? "1e400" : "-1e999");
                return text;
            }();
        case 4: {  // cut short
            const std::string text = original.dump(1);
            return text.substr(0, pick(text.size()));
        }
        case 5:  // deep nesting of values
            any.Value() = "@@mutation@@";
            return [&] {
                std::string text = doc.dump();
                text.replace(text.find(kMarker), std::string(kMarker).size(),
                             pick(2) ? Nested(100000, "[", "]", "1") : Nested(300, "{\"a\":", "}", "1"));
                return text;
            }();
        case 6: {  // deep nesting of objects
            json& objects0 = doc["objects"];
            const int depth = pick(2) ? 10000 : 60;
            std::string chain = Nested(depth, "{\"name\": \"n\", \"children\": [", "]}", "{\"name\": \"leaf\"}");
            objects0.push_back("@@mutation@@");
            std::string text = doc.dump();
            text.replace(text.find(kMarker), std::string(kMarker).size(), chain);
            return text;
        }
        case 7:  // an unknown or misplaced component type
            if (!strings.empty()) {
                for (int tries = 0; tries < 50; ++tries) {
                    const Site& s = sites[strings[pick(strings.size())]];
                    if (s.key == "type") {
                        static const char* types[] = {"NoSuchType", "BodyPart", "Component", ""};
                        s.Value() = types[pick(std::size(types))];
                        break;
                    }
                }
            }
            break;
        case 8:  // a dangling reference or a missing asset
            if (!strings.empty()) {
                const Site& s = sites[strings[pick(strings.size())]];
                static const char* names[] = {"No/Such/Object", "prefabs/Nothing.json", "prefabs/Leg.json", "..", "/"};
                s.Value() = names[pick(std::size(names))];
            }
            break;
        default:  // a number with its sign turned or scaled
            if (!numbers.empty()) {
                json& v = sites[numbers[pick(numbers.size())]].Value();
                const double d = v.get<double>();
                v = pick(2) ? -d - 1 : d * 1e5;
            }
            break;
    }
    return doc.dump();
}

class SceneMutationTest : public ::testing::TestWithParam<int> {
protected:
    fs::path dir;
    void SetUp() override {
        RegisterGameTypes();
        dir = fs::temp_directory_path() / ("quibo-mutation-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        DataPaths::SetDataDirOverride((dir / "data").string());
        SaveSystem::ResetPaths();
        Screen::SetSize(640, 360);
    }
    void TearDown() override {
        Scene::SetActive(nullptr);
        DataPaths::SetDataDirOverride("");
        SaveSystem::ResetPaths();
        fs::remove_all(dir);
    }
};

// Split in shards so that ctest runs them side by side.
TEST_P(SceneMutationTest, EveryMutationRunsOrIsRefusedNamingTheFile) {
    constexpr int kMutationsPerShard = 60;
    constexpr int kFrames = 30;
    const json original = SceneFile::ReadJson(AssetPaths::Resolve("scenes/Playground.json"));
    std::mt19937 rng(20261225u + static_cast<unsigned>(GetParam()));
    LogCapture log;
    int refused = 0;
    for (int m = 0; m < kMutationsPerShard; ++m) {
        const std::string text = Mutate(original, rng);
        const std::string path = (dir / ("mutation-" + std::to_string(m) + ".json")).string();
        std::ofstream(path) << text;
        std::unique_ptr<Scene> scene;
        try {
            scene = SceneManager::LoadNow(path);
        } catch (const std::exception& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(path, 0), 0u) << "refused without naming the file: " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << "more than one line: " << message;
            ++refused;
            Scene::SetActive(nullptr);
            continue;
        }
        for (int f = 0; f < kFrames; ++f) {
            Pointer::BeginFrame();
            scene->Frame(1.0f / 50, 1.0f / 50);
            SceneManager::PollSwitch(scene);
        }
        SceneManager::WaitForPending();
        Scene::SetActive(nullptr);
        scene.reset();
        fs::remove(path);
    }
    std::printf("%d of %d mutations refused\n", refused, kMutationsPerShard);
    // The mix must hold both kinds, or it tests less than it says.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, kMutationsPerShard);
}

INSTANTIATE_TEST_SUITE_P(Shards, SceneMutationTest, ::testing::Range(0, 5));

}  // namespace
}  // namespace quibo
