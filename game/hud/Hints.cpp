/*
 * Runs the hint panel and its button. Update slides the button to the board the creature stands at
 * and unlocks that board's page; OpenHints and CloseHints swap the button's look, player control,
 * the panel parts and the clip. Pages are held in unlock order in _unlockedHints, which is loaded
 * from the save once and written back on each new unlock. Methods deal in two different numbers: a
 * position in that list, and the page number stored there, which indexes the clips.
 */
#include "game/hud/Hints.h"

#include <algorithm>

#include "engine/core/GameTime.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/video/VideoPlayer.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/hud/Bag.h"
#include "game/hud/Map.h"
#include "game/persistence/SaveManager.h"
#include "game/world/HintBoard.h"

namespace quibo {

namespace {
void ShowObject(Object* o, bool shown) {
    if (o) o->SetActive(shown);
}
// Switches the graphic's whole object, so anything beneath it goes too.
template <class G>
void ShowGraphic(const Ref<G>& g, bool shown) {
    if (g) g->GetObject().SetActive(shown);
}
}  // namespace

void Hints::Start() { EnsureStarted(); }

// Runs once, at the panel's start step or earlier when it is opened before it: a later start
// would forget the page just unlocked and record the return look as the button's own.
void Hints::EnsureStarted() {
    if (_started) return;
    _started = true;
    // The button's home, taken before a slide can move it; read later, it could be a prompt point.
    if (hintRect) _originHintRectPosition = hintRect->anchoredPosition;
    _currentPage = 0;
    _unlockedHints.clear();
    // Room for every page, here and in the record's own list (its capacity only, not its
    // value): a page unlocked in play then asks the heap for nothing.
    const size_t room = std::max<size_t>(hintVideoClips.size(), 8);
    _unlockedHints.reserve(room);
    if (SaveManager* save = SaveManager::GetSaveManager())
        if (auto& saved = save->GetSaveData().unlockedHints) {
            _unlockedHints.assign(saved->begin(), saved->end());
            saved->reserve(std::max(room, saved->size()));
        }
    RecordSprite(hintRect.Get());
}

HintBoard* Hints::CurrentBoard() const {
    Object* board = quibo ? quibo->CurrentHintBoard() : nullptr;
    return board ? board->GetComponent<HintBoard>() : nullptr;
}

void Hints::Unlock(const HintBoard& board) {
    // Update calls this every frame at a board, so a known page must return here without
    // submitting a save or adding a duplicate.
    if (std::find(_unlockedHints.begin(), _unlockedHints.end(), board.page) != _unlockedHints.end()) return;
    _unlockedHints.push_back(board.page);
    if (SaveManager* save = SaveManager::GetSaveManager()) {
        save->SubmitSaveData([this](SaveData& d) {
            // A save with no hint list yet gets an empty one first; the whole list is then written
            // in unlock order.
            auto& pages = d.unlockedHints ? *d.unlockedHints : d.unlockedHints.emplace();
            pages.assign(_unlockedHints.begin(), _unlockedHints.end());
        });
    }
}

void Hints::Update() {
    HintBoard* board = CurrentBoard();
    // With a panel open the target stays the home position, so the button, now serving as the way
    // to close, returns there even beside a board.
    const bool anyOpen = _isHintsOpen || (bag && bag->IsBagOpened()) || (map && map->IsMapOpen());
    Vec2 target = _originHintRectPosition;
    if (board && !anyOpen) {
        if (ui::RectTransform* rect = hintRect.Get())
            if (Camera* camera = Camera::Main()) {
                const Vec2 box = board->GetBoxPosition();
                const Vec3 screen = camera->WorldToScreenPoint(Vec3{box.x, box.y, 0});
                target = PromptTarget(*rect, Vec2{screen.x, screen.y});
            }
        // Standing at the board is enough to unlock its page; neither the button nor a camera is
        // needed.
        Unlock(*board);
    }
    if (ui::RectTransform* rect = hintRect.Get())
        rect->anchoredPosition = Slide(rect->anchoredPosition, target, moveLerp, Time().deltaTime);
    if (_isHintsOpen) {
        UpdateButtons();
        // Checked each frame while open, because preparation finishes some time after Play or a
        // page change.
        const bool prepared = videoPlayer && videoPlayer->IsPrepared();
        ShowGraphic(videoImage, prepared);
        ShowGraphic(loadingImage, !prepared);
    }
}

// With pages 4, 1, 2 unlocked in that order, current page 1 is at position 1. A page that is not
// unlocked gives -1, as page 0 does on a new save.
int Hints::PositionOfCurrentPage() const {
    auto it = std::find(_unlockedHints.begin(), _unlockedHints.end(), _currentPage);
    return it == _unlockedHints.end() ? -1 : static_cast<int>(it - _unlockedHints.begin());
}

void Hints::UpdateButtons() {
    const int i = PositionOfCurrentPage();
    const int count = static_cast<int>(_unlockedHints.size());
    // At position -1 previous is hidden, and next shows if at least one page is unlocked.
    ShowGraphic(previousButton, i > 0);
    ShowGraphic(nextButton, i < count - 1);
}

// Takes a position, not a page number; one outside the list changes nothing. The clip is set but
// not started, so callers follow with PlayVideo.
void Hints::UpdatePage(int position) {
    if (position < 0 || position >= static_cast<int>(_unlockedHints.size())) return;
    _currentPage = _unlockedHints[position];
    UpdateButtons();
    if (!videoPlayer) return;
    // The page number comes from a board or the save, so it is checked against the clips before
    // indexing.
    if (_currentPage >= 0 && _currentPage < static_cast<int>(hintVideoClips.size())) {
        videoPlayer->SetClip(hintVideoClips[_currentPage]);
    } else {
        // A board whose page has no clip: the panel keeps its loading picture.
        Log::Warning("Hint page " + std::to_string(_currentPage) + " has no clip");
        videoPlayer->SetClip({});
    }
}

void Hints::PlayVideo() {
    if (videoPlayer) videoPlayer->Play();
}
void Hints::StopVideo() {
    if (videoPlayer) videoPlayer->Stop();
}

void Hints::OpenHintsUI() {
    if (_isHintsOpen)
        CloseHints();
    else
        OpenHints();
}

void Hints::OpenHints() {
    EnsureStarted();
    // The other panels close before control is taken below, so inactive is the last value this
    // method leaves on the player input.
    if (bag && bag->IsBagOpened()) bag->CloseBag();
    if (map && map->IsMapOpen()) map->CloseMap();
    SetToReturnSprite(hintRect.Get());
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = false;
    _isHintsOpen = true;
    // Opened away from a board, the panel keeps the page and clip it had.
    if (HintBoard* board = CurrentBoard()) {
        Unlock(*board);
        // Unlock has just made sure the page is in the list, so the search finds it.
        auto it = std::find(_unlockedHints.begin(), _unlockedHints.end(), board->page);
        UpdatePage(static_cast<int>(it - _unlockedHints.begin()));
    }
    PlayVideo();
    for (const Ref<Object>& part : hints) ShowObject(part.Get(), true);
    // The panel's pictures are right from its first frame: the clip is still being prepared.
    UpdateButtons();
    const bool prepared = videoPlayer && videoPlayer->IsPrepared();
    ShowGraphic(videoImage, prepared);
    ShowGraphic(loadingImage, !prepared);
}

void Hints::CloseHints() {
    // A closed panel has nothing to close, and must not hand back control another sequence took.
    if (!_isHintsOpen) return;
    _isHintsOpen = false;
    RecoverSprite(hintRect.Get());
    // Hands control back without looking at what it was before the panel opened.
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = true;
    for (const Ref<Object>& part : hints) ShowObject(part.Get(), false);
    StopVideo();
}

void Hints::NextPage() {
    if (_unlockedHints.empty()) return;
    StopVideo();
    const int count = static_cast<int>(_unlockedHints.size());
    // Wraps at the end: of three pages, position 2 leads to 0. If the current page is not in the
    // list, -1 + 1 gives the first one.
    UpdatePage((PositionOfCurrentPage() + 1) % count);
    PlayVideo();
}

void Hints::PreviousPage() {
    if (_unlockedHints.empty()) return;
    StopVideo();
    const int count = static_cast<int>(_unlockedHints.size());
    // Adding count keeps the remainder from going negative: of three pages, position 0 gives (0 +
    // 3 - 1) % 3 = 2, the last.
    UpdatePage((PositionOfCurrentPage() + count - 1) % count);
    PlayVideo();
}

void Hints::Reflect(TypeBuilder<Hints>& t) {
    // Brings in the return sprites registered by the base, which SetToReturnSprite needs.
    t.Inherit<ButtonBase>();
    t.Field("quibo", &Hints::quibo)
        .Field("bag", &Hints::bag)
        .Field("map", &Hints::map)
        .Field("hints", &Hints::hints)
        .Field("hintVideoClips", &Hints::hintVideoClips)
        .Field("hintRect", &Hints::hintRect)
        .Field("moveLerp", &Hints::moveLerp)
        .Field("previousButton", &Hints::previousButton)
        .Field("nextButton", &Hints::nextButton)
        .Field("videoPlayer", &Hints::videoPlayer)
        .Field("videoImage", &Hints::videoImage)
        .Field("loadingImage", &Hints::loadingImage)
        .Property("IsHintsOpen", &Hints::IsHintsOpen)
        .Property("CurrentPage", &Hints::CurrentPage)
        .Operation("OpenHintsUI", &Hints::OpenHintsUI)
        .Operation("CloseHints", &Hints::CloseHints)
        .Operation("NextPage", &Hints::NextPage)
        .Operation("PreviousPage", &Hints::PreviousPage);
}

}  // namespace quibo
