#pragma once
// The hint panel on the HUD: numbered pages, each a short clip showing how a place in the
// level is solved. A page unlocks when the creature stands at its hint board (or the panel
// is opened there); unlocked pages are saved, and previous/next walk them in the order they
// were unlocked. The hint button (hintRect) slides onto the board's prompt point.
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Vec2.h"
#include "engine/video/VideoClip.h"
#include "game/hud/ButtonBase.h"

namespace quibo {

class Bag;
class HintBoard;
class Map;
class Object;
class Quibo;
class VideoPlayer;

namespace ui {
class Image;
class RawImage;
class RectTransform;
}  // namespace ui

class Hints : public ButtonBase {
public:
    Ref<Quibo> quibo;
    Ref<Bag> bag;
    Ref<Map> map;
    /// The parts of the open hint panel.
    std::vector<Ref<Object>> hints;
    /// The clip of each page, indexed by page number.
    std::vector<Asset<VideoClip>> hintVideoClips;
    /// The hint button.
    Ref<ui::RectTransform> hintRect;
    float moveLerp = 10;
    Ref<ui::Image> previousButton;
    Ref<ui::Image> nextButton;
    Ref<VideoPlayer> videoPlayer;
    Ref<ui::RawImage> videoImage;
    /// Shown while the clip is being prepared.
    Ref<ui::Image> loadingImage;

    bool IsHintsOpen() const { return _isHintsOpen; }
    int CurrentPage() const { return _currentPage; }
    const std::vector<int>& UnlockedHints() const { return _unlockedHints; }

    void OpenHintsUI();
    void OpenHints();
    void CloseHints();
    void NextPage();
    void PreviousPage();

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<Hints>& t);

private:
    void EnsureStarted();
    void Unlock(const HintBoard& board);
    void UpdateButtons();
    void UpdatePage(int position);
    int PositionOfCurrentPage() const;
    void PlayVideo();
    void StopVideo();
    HintBoard* CurrentBoard() const;

    bool _started = false;
    bool _isHintsOpen = false;
    Vec2 _originHintRectPosition;
    int _currentPage = 0;
    std::vector<int> _unlockedHints;
};

}  // namespace quibo
