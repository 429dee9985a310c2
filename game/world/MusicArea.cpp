/*
 * Trigger entry and exit steer the shared loop music player, with the save deciding whether
 * entering counts.
 */
#include "game/world/MusicArea.h"

#include "game/persistence/SaveManager.h"
#include "game/presentation/LoopMusicPlayer.h"

namespace quibo {

void MusicArea::OnTriggerEnter2D(Collider2D&) {
    SaveManager* manager = SaveManager::GetSaveManager();
    if (!manager || !manager->GetSaveData().firstHasBeenBroken) return;
    if (LoopMusicPlayer* music = LoopMusicPlayer::GetLoopMusicPlayer()) music->PlayNextMusic(0);
}

// Not tied to the save flag, so leaving passes -1 even before the break.
void MusicArea::OnTriggerExit2D(Collider2D&) {
    if (LoopMusicPlayer* music = LoopMusicPlayer::GetLoopMusicPlayer()) music->PlayNextMusic(-1);
}

}  // namespace quibo
