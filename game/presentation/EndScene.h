#pragma once
// The ending scene: carries the language over, shows the good or the bad ending picture (the
// offering's decision in SceneData), and after a while rolls the title's own credits, which
// end at the title. Reached without an offering (started straight into this scene), it shows
// the good ending and says why in the log.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

class Camera;
class Object;

class EndScene : public Component {
public:
    Ref<Camera> cam;
    /// Shown for the good ending, on white.
    Ref<Object> goodEnd;
    /// Shown for the bad ending, on black.
    Ref<Object> badEnd;
    /// The credits roll, activated once the picture has been seen; optional.
    Ref<Object> creditsRoll;
    /// Seconds of game time the ending picture is shown alone before the credits.
    float pictureTime = 6;

    /// The ending shown (valid from the start step on).
    bool ShowsGoodEnd() const { return _good; }

    void Start() override;

    static void Reflect(TypeBuilder<EndScene>& t);

private:
    Routine ThenCredits();

    bool _good = true;
};

}  // namespace quibo
