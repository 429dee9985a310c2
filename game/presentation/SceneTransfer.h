#pragma once
// The scene's one scene changer. When the scene starts it blocks UI input and fades the
// screen in; Transfer(name) blocks UI input, fades the screen and the music out, loads the
// named scene in the background and lets the engine switch to it once loading has reached
// 0.9 (activation is held back until then, so the switch never comes before the fade ends).
//
// A transfer asked for while another is under way, or to a scene the game does not have, is
// refused with a log line and the current scene goes on. A scene that fails to load while the
// screen is dark fades back in and takes input again.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class FadeEffect;
class SceneLoadOperation;
namespace ui {
class EventSystem;
}

class SceneTransfer : public Component {
public:
    /// Fade the screen in when the scene starts (and only then take UI input).
    bool fadeIn = true;
    /// The scene's fade overlay.
    Ref<FadeEffect> fadeEffect;

    /// The scene's SceneTransfer, found once and cached until it is destroyed; null if none.
    static SceneTransfer* GetSceneTransfer();

    /// Fades out, then loads and switches to the scene `sceneName` ("SampleScene").
    void Transfer(const std::string& sceneName);
    /// Quits the application (the app ends at the end of this frame).
    void QuitGame();

    bool IsTransfering() const { return _transfering; }
    /// The scene being gone to ("" when idle).
    const std::string& TargetScene() const { return _target; }
    /// The background load's progress (0 until loading starts).
    float LoadProgress() const;

    void Start() override;

    static void Reflect(TypeBuilder<SceneTransfer>& t);

private:
    Routine Loading(std::string sceneName);
    void SetInputEnabled(bool enabled);
    /// UI input comes back once the fade-in has ended (at once without an overlay).
    void FadeInThenTakeInput();
    void Recover();

    static Ref<SceneTransfer> _sceneTransfer;
    Ref<ui::EventSystem> _eventSystem;
    std::shared_ptr<SceneLoadOperation> _asyncOperation;
    bool _transfering = false;
    std::string _target;
};

}  // namespace quibo
