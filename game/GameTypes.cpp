/*
 * Fills the type registry with the game's components, after the engine's own types. The first call
 * does all the work in one straight pass, and a static flag turns later calls into no-ops. Besides
 * the component types, the pass installs three debug drawing hooks and registers the loader for
 * sprite groups. The group headings are for the reader only and have no effect on what is
 * registered.
 */
#include "game/GameTypes.h"

#include "engine/EngineTypes.h"
#include "engine/core/TypeRegistry.h"
#include "game/creature/Antenna.h"
#include "game/creature/BodyPart.h"
#include "game/creature/Leg.h"
#include "game/creature/LegController.h"
#include "game/creature/PlayerInput.h"
#include "game/creature/Quibo.h"
#include "game/creature/SpriteGroupObject.h"
#include "game/creature/WingAnimation.h"
#include "game/items/Apple.h"
#include "game/items/Body.h"
#include "game/items/Bullet.h"
#include "game/items/Foot.h"
#include "game/items/Glue.h"
#include "game/items/Gun.h"
#include "game/items/Hammer.h"
#include "game/items/ItemPicker.h"
#include "game/items/Shell.h"
#include "game/items/Torch.h"
#include "game/items/Wing.h"
#include "game/persistence/SaveManager.h"
#include "game/world/PathDebugDraw.h"
#include "game/hud/Bag.h"
#include "game/hud/ButtonBase.h"
#include "game/hud/Credits.h"
#include "game/hud/HUDFunction.h"
#include "game/hud/Hand.h"
#include "game/hud/Hints.h"
#include "game/hud/ItemGrid.h"
#include "game/hud/Map.h"
#include "game/hud/Menu.h"
#include "game/hud/PanelLayout.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/EndScene.h"
#include "game/presentation/FadeEffect.h"
#include "game/presentation/LoopMusicPlayer.h"
#include "game/presentation/SceneTransfer.h"
#include "game/presentation/SoundPlayer.h"
#include "game/presentation/WarmLight.h"
#include "game/world/FirstBrokenVolume.h"
#include "game/world/ForestButton.h"
#include "game/world/ForestDoor.h"
#include "game/world/AnimationEventHelper.h"
#include "game/world/QuiboChecker.h"
#include "game/world/SimpleWaterSurface.h"
#include "game/world/HintBoard.h"
#include "game/world/EventVolume.h"
#include "game/world/InputActiveVolume.h"
#include "game/world/MusicArea.h"
#include "game/world/ObjectPool.h"
#include "game/world/PooledEffect.h"
#include "game/world/SaveFlag.h"
#include "game/world/SpecialEventRecorder.h"
#include "game/world/Stone.h"
#include "game/world/Target.h"
#include "game/world/ThinkVolume.h"
#include "game/world/VineGroup.h"

namespace quibo {

void RegisterGameTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a call made from within one of the registrations returns at
    // once instead of registering everything twice.
    done = true;
    // Brings in the engine's components, the video player among them, before any game type is
    // registered.
    RegisterEngineTypes();

    // persistence
    TypeRegistry::Register<SaveManager>("SaveManager");

    // presentation
    TypeRegistry::Register<CameraFollow>("CameraFollow");
    // These three calls are static and register no type. They sit behind the same guard, so this
    // function installs each hook once.
    CameraFollow::InstallDebugDraw();
    LegController::InstallDebugDraw();
    PathDebugDraw::Install();
    // Antenna fetches the sound player at run time and tests for null, so it also works in a scene
    // without one.
    TypeRegistry::Register<SoundPlayer>("SoundPlayer");
    TypeRegistry::Register<LoopMusicPlayer>("LoopMusicPlayer");
    TypeRegistry::Register<FadeEffect>("FadeEffect");
    TypeRegistry::Register<SceneTransfer>("SceneTransfer");
    TypeRegistry::Register<WarmLight>("WarmLight");

    // creature
    SpriteGroupObject::RegisterLoader();
    // The template argument picks the class and the string is the name it is registered under. A
    // misspelled class fails to compile, but a wrong string does not, and renaming a class leaves
    // its string as it was.
    TypeRegistry::Register<PlayerInput>("PlayerInput");
    // BodyPart and Leg both take over the reflected members of BodyBase, which has no line of its
    // own here. BodyPart is also marked as made by code only, because the creature adds those
    // slots itself.
    TypeRegistry::Register<BodyPart>("BodyPart");
    TypeRegistry::Register<Leg>("Leg");
    TypeRegistry::Register<Quibo>("Quibo");
    // Its debug drawing was installed above, before this registration.
    TypeRegistry::Register<LegController>("LegController");
    // AntennaLink, which Antenna also implements, needs no line: it is a plain interface and not a
    // component.
    TypeRegistry::Register<Antenna>("Antenna");
    TypeRegistry::Register<WingAnimation>("WingAnimation");

    // items
    TypeRegistry::Register<ItemPicker>("ItemPicker");
    // Leg::AttachItem picks an item's template by the number of its ItemType, so the order of
    // these lines has no bearing on which item a leg gets.
    TypeRegistry::Register<Foot>("Foot");
    TypeRegistry::Register<Body>("Body");
    TypeRegistry::Register<Torch>("Torch");
    TypeRegistry::Register<Hammer>("Hammer");
    TypeRegistry::Register<Gun>("Gun");
    TypeRegistry::Register<Apple>("Apple");
    TypeRegistry::Register<Shell>("Shell");
    TypeRegistry::Register<Glue>("Glue");
    TypeRegistry::Register<Wing>("Wing");
    TypeRegistry::Register<Bullet>("Bullet");

    // world
    TypeRegistry::Register<SaveFlag>("SaveFlag");
    TypeRegistry::Register<FirstBrokenVolume>("FirstBrokenVolume");
    TypeRegistry::Register<MusicArea>("MusicArea");
    TypeRegistry::Register<EventVolume>("EventVolume");
    TypeRegistry::Register<InputActiveVolume>("InputActiveVolume");
    TypeRegistry::Register<HintBoard>("HintBoard");
    TypeRegistry::Register<SpecialEventRecorder>("SpecialEventRecorder");
    TypeRegistry::Register<ObjectPool>("ObjectPool");
    TypeRegistry::Register<PooledEffect>("PooledEffect");
    TypeRegistry::Register<Target>("Target");
    TypeRegistry::Register<Stone>("Stone");
    TypeRegistry::Register<ForestDoor>("ForestDoor");
    TypeRegistry::Register<ForestButton>("ForestButton");
    TypeRegistry::Register<SimpleWaterSurface>("SimpleWaterSurface");
    TypeRegistry::Register<QuiboChecker>("QuiboChecker");
    TypeRegistry::Register<AnimationEventHelper>("AnimationEventHelper");
    TypeRegistry::Register<VineGroup>("VineGroup");
    TypeRegistry::Register<ThinkVolume>("ThinkVolume");
    // The header of EndScene lies under game/presentation although the type is listed with the
    // world group.
    TypeRegistry::Register<EndScene>("EndScene");

    // hud
    TypeRegistry::Register<ButtonBase>("ButtonBase");
    TypeRegistry::Register<ItemGrid>("ItemGrid");
    TypeRegistry::Register<Bag>("Bag");
    TypeRegistry::Register<Map>("Map");
    TypeRegistry::Register<Hints>("Hints");
    TypeRegistry::Register<Hand>("Hand");
    TypeRegistry::Register<Menu>("Menu");
    TypeRegistry::Register<Credits>("Credits");
    TypeRegistry::Register<HUDFunction>("HUDFunction");
    // A new component needs its header included above as well as a line here, since Register is
    // given the class itself.
    TypeRegistry::Register<PanelLayout>("PanelLayout");
}

}  // namespace quibo
