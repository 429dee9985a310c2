/*
 * Shows the creature's slots as a row of item grids, lets the player drag items between them and a
 * temporary grid for the item lying in the world, and hands the result back on closing. While the
 * bag is open the grids are a working copy: drops change only them and the shell count, and
 * CloseBag passes the whole arrangement to the creature in one call. Grid order, body table order
 * and sprite group order share one index. Player input is off from opening to closing. In every
 * frame the bag button also slides towards a reachable picker or back home.
 */
#include "game/hud/Bag.h"

#include <algorithm>

#include "engine/core/GameTime.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/input/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/creature/BodyBase.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/hud/Hints.h"
#include "game/hud/ItemGrid.h"
#include "game/hud/Map.h"
#include "game/items/ItemPicker.h"

namespace quibo {

namespace {
void ShowObject(Object* o, bool shown) {
    if (o) o->SetActive(shown);
}
// Factor from screen pixels to canvas units: a screen twice the reference width gives 0.5. The
// lower bound of 1 avoids dividing by zero when the width is 0.
float CanvasScale() { return ui::Canvas::kReferenceWidth / static_cast<float>(std::max(1, Screen::Width())); }
}  // namespace

// A negative value turns into a huge unsigned index and fails the range check, so it gives null
// like any index past the end. Before EnsureStarted has run the list is empty and the answer is
// null for every slot.
ItemGrid* Bag::Grid(BodyType bodyType) const {
    const auto i = static_cast<std::size_t>(bodyType);
    return i < _grids.size() ? _grids[i].Get() : nullptr;
}

void Bag::Start() {
    EnsureStarted();
    // Opened before this start step, the grids were filled before the creature had built its
    // slots (it starts before the bag): fill them again now, or closing would strip its items.
    if (_isBagOpened) UpdateItemState();
}

// Runs once, at the bag's start step or earlier when it is opened before it: a later start
// would mark an open bag closed and record the return look as the button's own.
void Bag::EnsureStarted() {
    if (_started) return;
    _started = true;
    // The drag follows one finger; a second touch would otherwise start a second drag.
    Pointer::multiTouchEnabled = false;

    _grids.clear();
    // This order is the slot index used everywhere else: head is 0, l1 is 3, r3 is 8. A missing
    // grid is still stored, as an empty entry, because skipping it would shift each later slot
    // onto the wrong body part.
    for (const Ref<ui::Image>* frame : {&head, &chest, &tail, &l1, &r1, &l2, &r2, &l3, &r3}) {
        ItemGrid* grid = frame->Get() ? frame->Get()->GetComponentInChildren<ItemGrid>(true) : nullptr;
        if (!grid) Log::Warning("Bag slot " + std::to_string(_grids.size()) + " has no grid");
        _grids.emplace_back(grid);
    }
    if (ui::Image* icon = dragItem.Get()) {
        // The icon sits under the pointer for the whole drag: it must not hide the grids below.
        icon->raycastTarget = false;
        icon->GetObject().SetActive(false);
    }
    for (const Ref<ItemGrid>& grid : _grids) AddDrawEvent(grid.Get());
    AddDrawEvent(tempGrid.Get());

    _isBagOpened = false;
    // The home position has to be read before Update first moves the button; afterwards it would
    // be some point along a slide.
    if (bagRect) _originBagRectPosition = bagRect->anchoredPosition;
    RecordSprite(bagRect.Get());
}

void Bag::Update() {
    if (ui::EventSystem* events = ui::EventSystem::Current()) events->SetSelectedGameObject(nullptr);
    const float k = CanvasScale();
    if (ui::Image* icon = dragItem.Get(); icon && icon->GetObject().ActiveInHierarchy())
        if (auto* rect = icon->GetComponent<ui::RectTransform>()) rect->anchoredPosition = Pointer::Position() * k;

    if (ui::RectTransform* rect = bagRect.Get()) {
        Vec2 target = _originBagRectPosition;
        ItemPicker* picker = quibo ? quibo->CurrentItemPicker() : nullptr;
        Camera* camera = Camera::Main();
        // An open panel keeps the button at home, even with a picker in reach.
        const bool anyOpen = _isBagOpened || (hints && hints->IsHintsOpen()) || (map && map->IsMapOpen());
        if (picker && !anyOpen && camera) {
            // The picker's box is a world position, so it goes through the camera to screen pixels
            // before the prompt position is worked out from it.
            const Vec2 box = picker->GetBoxPosition();
            const Vec3 screen = camera->WorldToScreenPoint(Vec3{box.x, box.y, 0});
            target = PromptTarget(*rect, Vec2{screen.x, screen.y});
        }
        rect->anchoredPosition = Slide(rect->anchoredPosition, target, moveLerp, Time().deltaTime);
    }

    // Reading the flag clears it, so one change costs one refresh. A second reader elsewhere would
    // take the change away from the bag.
    if (quibo && quibo->InfoDirty()) UpdateItemState();
}

void Bag::UpdateItemState() {
    if (!quibo) return;
    const Quibo::BodyTable& bodies = quibo->Bodies();
    // Stopping at the shorter list keeps both lookups in range, and makes this loop do nothing
    // while the grids are not yet collected.
    for (std::size_t i = 0; i < _grids.size() && i < bodies.size(); ++i) {
        ItemGrid* grid = _grids[i].Get();
        if (!grid) continue;
        // The frame picture sits two levels above the grid: grid, holder, frame. Moving the grid
        // in the scene hierarchy breaks this lookup, and the frame then keeps its old sprite.
        Transform* holder = grid->GetObject().GetTransform().Parent();
        Transform* frameTransform = holder ? holder->Parent() : nullptr;
        ui::Image* frame = frameTransform ? frameTransform->GetObject().GetComponent<ui::Image>() : nullptr;
        const int index = static_cast<int>(i);
        if (BodyBase* body = bodies[i].Get()) {
            grid->SetGridActive(true);
            if (frame && activeSpriteGroup) frame->sprite = activeSpriteGroup->GetSprite(index);
            SetItemType(*grid, body->CurrentItemType());
        } else {
            grid->SetGridActive(false);
            if (frame && inactiveSpriteGroup) frame->sprite = inactiveSpriteGroup->GetSprite(index);
        }
    }
    // The two antenna pictures exclude each other: the second pair's picture replaces the first
    // instead of joining it.
    switch (quibo->WingState()) {
        case Quibo::NoWings: ShowObject(antenna1.Get(), false); ShowObject(antenna2.Get(), false); break;
        case Quibo::FirstWings: ShowObject(antenna1.Get(), true); ShowObject(antenna2.Get(), false); break;
        case Quibo::SecondWings: ShowObject(antenna1.Get(), false); ShowObject(antenna2.Get(), true); break;
        default: break;
    }
}

void Bag::SetItemType(ItemGrid& grid, ItemType itemType) {
    // The stack icon belongs to the creature's shells; the world's shell is a plain shell.
    if (itemType == ItemType::Shell && &grid != tempGrid.Get() && quibo)
        grid.SetItemType(ItemType::Shell, quibo->ShellCount());
    else
        grid.SetItemType(itemType);
}

void Bag::SetArrowShown(bool shown) { ShowObject(arrow.Get(), shown); }

// Acts as a toggle. With a picker in reach, the picker's item type decides whether and how the bag
// opens; without one, the bag opens with no world item to take.
void Bag::OpenBagUI() {
    EnsureStarted();
    if (_isBagOpened) {
        CloseBag();
        return;
    }
    if (ItemPicker* picker = quibo ? quibo->CurrentItemPicker() : nullptr) {
        OpenBagItem(picker->itemType);
    } else {
        SetArrowShown(false);
        OpenBag();
    }
}

void Bag::OpenBagItem(ItemType itemType) {
    switch (itemType) {
        case ItemType::Glue:
        case ItemType::Torch:
        case ItemType::Hammer:
        case ItemType::Gun:
        case ItemType::Wing:
        case ItemType::Apple:
        case ItemType::Shell:
            // The world's item is placed here because UpdateItemState fills only the body grids
            // and leaves the temporary one alone.
            if (tempGrid) SetItemType(*tempGrid, itemType);
            // The picker is remembered at opening so that CloseBag compares against the item the
            // bag was opened for, even if the creature's current picker has changed since.
            _cachedPicker = Ref<ItemPicker>(quibo ? quibo->CurrentItemPicker() : nullptr);
            OpenBag();
            break;
        case ItemType::None:
            SetArrowShown(false);
            OpenBag();
            break;
        default:
            // Legs, bodies, sticks and antennas are taken by touch, never through the bag.
            break;
    }
    // Reached from every case, so the arrow ends up hidden for all types but the torch, including
    // those that do not open the bag.
    SetArrowShown(itemType == ItemType::Torch);
}

void Bag::OpenBag() {
    EnsureStarted();
    // The other panels close before input is switched off below, so the bag's setting is the last
    // one written here.
    if (hints && hints->IsHintsOpen()) hints->CloseHints();
    if (map && map->IsMapOpen()) map->CloseMap();
    SetToReturnSprite(bagRect.Get());
    _isBagOpened = true;
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = false;
    for (const Ref<Object>& part : bags) ShowObject(part.Get(), true);
    UpdateItemState();
}

void Bag::CloseBag() {
    // A closed bag has nothing to close: handing its grids to the creature again could undo
    // what the creature carries (the grids are empty before the bag's start step), and control
    // taken by another sequence must stay off.
    if (!_isBagOpened) return;
    // A drag cut short by closing puts its item back where it came from, so nothing is lost.
    if (_draggingItem != ItemType::None) {
        if (ItemGrid* source = _dragSource.Get()) SetItemType(*source, _draggingItem);
        EndDrag();
    }
    _isBagOpened = false;
    SetArrowShown(false);
    if (dragItem) dragItem->GetObject().SetActive(false);
    RecoverSprite(bagRect.Get());
    for (const Ref<Object>& part : bags) ShowObject(part.Get(), false);

    std::array<ItemType, kBodyTypeCount> itemTypes{};
    // A slot without a grid is reported as empty.
    for (std::size_t i = 0; i < itemTypes.size(); ++i)
        itemTypes[i] = i < _grids.size() && _grids[i] ? _grids[i]->CurrentItemType() : ItemType::None;

    if (ItemGrid* temp = tempGrid.Get()) {
        const ItemType t = temp->CurrentItemType();
        // What lies in the temporary grid goes back into the world if a hidden picker of its type
        // exists. Example: a world torch swapped for a carried hammer leaves the hammer here; if
        // DropItem places it, the grid is emptied.
        if (t != ItemType::None && quibo && quibo->DropItem(t)) temp->SetItemType(ItemType::None);
    }
    ItemPicker* picker = _cachedPicker.Get();
    const ItemType left = tempGrid ? tempGrid->CurrentItemType() : ItemType::None;
    // The picker counts as used once its own item is no longer in the temporary grid. Opened at a
    // torch, a grid left empty or holding a hammer gives true, and one still holding the torch
    // gives false. Without a picker it is true.
    const bool picked = !picker || left != picker->itemType;
    if (quibo) quibo->ApplyPickups(itemTypes, picker, picked);

    // Opening without a picker does not set this reference, so a stale one would be compared again
    // at the next closing.
    _cachedPicker = Ref<ItemPicker>();
    if (PlayerInput* input = PlayerInput::GetPlayerInput()) input->isActive = true;
}

// Each call adds four more listeners, so a grid must be passed only once; the guard in
// EnsureStarted sees to that. The listeners hold the bag by plain pointer, so it must outlive
// them.
void Bag::AddDrawEvent(ItemGrid* itemGrid) {
    if (!itemGrid) return;
    auto* trigger = itemGrid->GetComponent<ui::EventTrigger>();
    if (!trigger) trigger = itemGrid->GetObject().AddComponent<ui::EventTrigger>();
    Ref<ItemGrid> grid(itemGrid);
    trigger->AddListener(ui::EventTriggerType::PointerDown, [this, grid](const ui::PointerEventData&) {
        if (grid) OnGridDown(*grid);
    });
    trigger->AddListener(ui::EventTriggerType::PointerUp, [this, grid](const ui::PointerEventData&) {
        if (grid) OnGridUp(*grid);
    });
    trigger->AddListener(ui::EventTriggerType::PointerEnter, [this, grid](const ui::PointerEventData&) {
        if (grid) OnGridEnter(*grid);
    });
    trigger->AddListener(ui::EventTriggerType::PointerExit, [this, grid](const ui::PointerEventData&) {
        if (grid) OnGridExit(*grid);
    });
}

void Bag::OnGridEnter(ItemGrid& grid) {
    if (!grid.IsForbidden()) grid.SetOutlineShown(true);
    // A forbidden grid is recorded too, just without its outline; OnGridUp tests the mark again
    // before dropping.
    _pointerEnterGrid = Ref<ItemGrid>(&grid);
}

// Clears the target whichever grid is left, so the exit from one grid has to arrive before the
// enter of the next.
void Bag::OnGridExit(ItemGrid& grid) {
    grid.SetOutlineShown(false);
    _pointerEnterGrid = Ref<ItemGrid>();
}

void Bag::OnGridDown(ItemGrid& grid) {
    if (!Pointer::GetButtonDown(Pointer::Primary)) return;
    const ItemType t = grid.CurrentItemType();
    // Empty grids start nothing, and a running drag is not replaced, since its item exists only in
    // _draggingItem and would be lost.
    if (t == ItemType::None || _draggingItem != ItemType::None) return;
    _draggingItem = t;
    _dragSource = Ref<ItemGrid>(&grid);
    if (ui::Image* icon = dragItem.Get()) {
        // The picture is copied before the grid is emptied below.
        icon->sprite = grid.itemImage ? grid.itemImage->sprite : Asset<Sprite>{};
        icon->SetNativeSize();
        icon->GetObject().SetActive(true);
        if (auto* rect = icon->GetComponent<ui::RectTransform>()) rect->anchoredPosition = Pointer::Position() * CanvasScale();
    }
    // The item leaves its grid for the length of the drag, so every way of ending the drag must
    // put it somewhere.
    SetItemType(grid, ItemType::None);
    MarkForbidden(grid, t);
}

// Marks the grids that may not receive the dragged item. Glue and the creature's own shells may
// not go to the temporary grid. Other world items may not land on glue or shells, because the swap
// would push those into the temporary grid by the back door. Any other item dragged from a body
// slot marks nothing.
void Bag::MarkForbidden(ItemGrid& source, ItemType dragged) {
    const bool fromTemp = &source == tempGrid.Get();
    auto forbidBodies = [&](auto refuses) {
        for (const Ref<ItemGrid>& g : _grids)
            if (g && refuses(g->CurrentItemType())) g->SetGridForbidden(true);
    };
    if (dragged == ItemType::Glue) {
        if (tempGrid) tempGrid->SetGridForbidden(true);
    } else if (dragged == ItemType::Shell) {
        if (!fromTemp) {
            if (tempGrid) tempGrid->SetGridForbidden(true);
        } else if (quibo && quibo->ShellCount() >= 1) {
            // The creature carries one stack: a new shell may only join it.
            forbidBodies([](ItemType held) { return held != ItemType::Shell; });
        }
    } else if (fromTemp) {
        forbidBodies([](ItemType held) { return held == ItemType::Glue || held == ItemType::Shell; });
    }
}

// Clears every grid instead of tracking which were marked, so it can be called after any drag.
void Bag::ClearForbidden() {
    for (const Ref<ItemGrid>& g : _grids)
        if (g) g->SetGridForbidden(false);
    if (tempGrid) tempGrid->SetGridForbidden(false);
}

// Forgets the dragged item and its source, so the item must already be back in a grid when this is
// called.
void Bag::EndDrag() {
    _draggingItem = ItemType::None;
    _dragSource = Ref<ItemGrid>();
    if (dragItem) dragItem->GetObject().SetActive(false);
    ClearForbidden();
}

void Bag::OnGridUp(ItemGrid& grid) {
    if (_draggingItem == ItemType::None) return;
    // The drag belongs to the grid it began on; an up from another press (the other button,
    // begun elsewhere) must not drop the item into a grid it never left.
    ItemGrid* source = _dragSource ? _dragSource.Get() : &grid;
    const ItemType d = _draggingItem;
    if (!Pointer::GetButtonUp(Pointer::Primary) || source != &grid) {
        SetItemType(*source, d);
        EndDrag();
        return;
    }
    ItemGrid* target = _pointerEnterGrid.Get();
    // Releasing outside the grids, on the starting grid or on a forbidden one counts as no drop,
    // and the item returns to where it came from.
    const bool valid = target && target != &grid && !target->IsForbidden();
    if (!valid) {
        SetItemType(grid, d);
    } else {
        const ItemType e = target->CurrentItemType();
        if (d == ItemType::Shell && e == ItemType::Shell) {
            // The shell is added before the icons are set, because SetItemType reads the
            // creature's shell count for the stack picture.
            quibo->AddShell();
            SetItemType(grid, ItemType::None);
            SetItemType(*target, ItemType::Shell);
        } else {
            // When exactly one side of the swap is a shell and the creature carries none, it is
            // the world's shell moving in, so it is counted now. Moving a stack already carried
            // between two slots finds a count above 0 and adds nothing.
            if ((d == ItemType::Shell) != (e == ItemType::Shell) && quibo->ShellCount() <= 0) quibo->AddShell();
            SetItemType(*target, d);
            // The target's old item moves to the starting grid. If the target was empty, this
            // writes None and the swap is a plain move.
            SetItemType(grid, e);
        }
    }
    EndDrag();
}

void Bag::Reflect(TypeBuilder<Bag>& t) {
    // The grid handlers are not listed below, since EnsureStarted connects them in code.
    t.Inherit<ButtonBase>();
    t.Field("quibo", &Bag::quibo)
        .Field("head", &Bag::head)
        .Field("chest", &Bag::chest)
        .Field("tail", &Bag::tail)
        .Field("l1", &Bag::l1)
        .Field("r1", &Bag::r1)
        .Field("l2", &Bag::l2)
        .Field("r2", &Bag::r2)
        .Field("l3", &Bag::l3)
        .Field("r3", &Bag::r3)
        .Field("activeSpriteGroup", &Bag::activeSpriteGroup)
        .Field("inactiveSpriteGroup", &Bag::inactiveSpriteGroup)
        .Field("tempGrid", &Bag::tempGrid)
        .Field("arrow", &Bag::arrow)
        .Field("dragItem", &Bag::dragItem)
        .Field("bags", &Bag::bags)
        .Field("bagRect", &Bag::bagRect)
        .Field("moveLerp", &Bag::moveLerp)
        .Field("antenna1", &Bag::antenna1)
        .Field("antenna2", &Bag::antenna2)
        .Field("hints", &Bag::hints)
        .Field("map", &Bag::map)
        .Property("IsBagOpened", &Bag::IsBagOpened)
        .Property("DraggingItem", &Bag::DraggingItem)
        .Operation("OpenBagUI", &Bag::OpenBagUI)
        .Operation("CloseBag", &Bag::CloseBag);
}

}  // namespace quibo
