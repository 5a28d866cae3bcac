/*
 * Finds memory cards by polling the mount parents for sub-folders that hold a DCIM folder, and
 * reports each changed list over a channel from a detached thread. look_for_cards does one scan,
 * card_watcher repeats it, and start_card_watcher launches that loop.
 */
#include "transfer/card_watcher.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "platform/card_roots.h"
#include "util/threads.h"

namespace vt {

namespace fs = std::filesystem;

CardList look_for_cards(const std::vector<std::string>& parents) {
  CardList cards;
  for (const std::string& parent : parents) {
    std::error_code ec;
    std::vector<fs::path> subs;
    // Any error ends the listing of this parent quietly, so a missing or unreadable parent
    // contributes no cards.
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code e2;
      if (it->is_directory(e2)) subs.push_back(it->path());
    }
    // Sorting keeps the list stable between scans, so unchanged contents compare equal and no
    // update is sent.
    std::sort(subs.begin(), subs.end());
    for (const fs::path& sub : subs) {
      std::error_code e3;
      const fs::path dcim = sub / "DCIM";
      if (!fs::is_directory(dcim, e3)) continue;
      cards.push_back(CardInfo{dcim.string(), "Carte " + sub.filename().string()});
    }
  }
  return cards;
}

void card_watcher(Sender<CardList> tx, std::vector<std::string> parents, WakeHook wake,
                  std::chrono::milliseconds period) {
  auto send = [&](const CardList& list) {
    if (!tx.send(list)) return false;
    if (wake) wake();
    return true;
  };
  CardList last = look_for_cards(parents);
  // A failed send means the receiver is gone, which ends the thread.
  if (!send(last)) return;
  for (;;) {
    std::this_thread::sleep_for(period);
    CardList now = look_for_cards(parents);
    if (now == last) continue;
    if (!send(now)) return;
    last = std::move(now);
  }
}

bool start_card_watcher(Sender<CardList> tx, WakeHook wake) {
  // The environment is read here, on the starting thread, not in the watcher.
  return spawn_detached(
      [tx = std::move(tx), parents = card_mount_parents(), wake = std::move(wake)]() mutable {
        card_watcher(std::move(tx), std::move(parents), std::move(wake));
      },
      "card watcher");
}

}  // namespace vt
