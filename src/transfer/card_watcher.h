#pragma once
// Memory-card detection: mounted folders holding a "DCIM" folder.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "transfer/types.h"
#include "util/channel.h"

namespace vt {

// The cards under `parents`: every sub-folder of a parent that holds a "DCIM"
// folder, parents in the given order, sub-folders by path. The label is
// "Carte " and the mount folder's name (a mount point has no drive letter).
CardList look_for_cards(const std::vector<std::string>& parents);

// Called on the watcher's thread after each list it sends, so an idle frame
// loop wakes to take it in (the GUI installs it; empty: nothing to wake).
using WakeHook = std::function<void()>;

// Thread body: sends the first list (also when empty), then checks every
// `period` and sends whenever the list changed; ends when a send fails.
void card_watcher(Sender<CardList> tx, std::vector<std::string> parents, WakeHook wake,
                  std::chrono::milliseconds period = std::chrono::milliseconds(2000));

// Starts `card_watcher` on its own detached thread over the platform's mount
// parents; false when the thread cannot be started.
bool start_card_watcher(Sender<CardList> tx, WakeHook wake);

}  // namespace vt
