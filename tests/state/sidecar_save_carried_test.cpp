// A copy or move into the open folder writes there, beside each record it
// carries, what this program last wrote in the sidecar that came with it
// ("xmp_written"); the window's next save keeps that entry, which it knew
// nothing of, beside its own.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_pending.h"
#include "state/app_state.h"
#include "state/intake.h"
#include "state/sidecar_save.h"
#include "support/open_wait.h"
#include "support/records.h"
#include "support/transfer_fixture.h"
#include "transfer/transfer_worker.h"

namespace vt {
namespace {

using test::FaultyOps;
using test::rated;
using test::rated_packet;
using test::read_text;
using test::TempDir;
using test::write_text;

XmpPending written_in(const std::string& folder) {
  XmpPending written;
  load_sidecar_json(folder, nullptr, &written);
  return written;
}

TEST(CarriedIntoTheOpenFolder, TheWindowsSaveKeepsTheSidecarsEntry) {
  for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
    const char* at = mode == TransferMode::Move ? "move" : "copy";
    TempDir open, other;
    const std::string mine = open.file("a.jpg"), own_packet = rated_packet("a.jpg", 2);
    write_text(mine, "a");
    write_text(open.file("a.xmp"), own_packet);
    ASSERT_FALSE(save_sidecar_json(open.path(), {{mine, rated(2)}}, {},
                                   XmpPending{{"a.xmp", xmp_content_hash(own_packet)}}));
    const std::string coming = other.file("IMG_1.JPG"), its_packet = rated_packet("IMG_1.JPG", 5);
    write_text(coming, "jpeg bytes");
    write_text(other.file("IMG_1.xmp"), its_packet);
    ASSERT_FALSE(save_sidecar_json(other.path(), {{coming, rated(5)}}, {},
                                   XmpPending{{"IMG_1.xmp", xmp_content_hash(its_packet)}}));

    AppState app;
    test::open_folder_now(app, open.path());
    auto [tx, rx] = channel<JobProgress>();
    app.job = RunningJob{std::move(rx), std::make_shared<std::atomic<bool>>(false), mode};
    FaultyOps ops;
    transfer_worker(ops, TransferJob{tx, {PhotoEntry{coming, rated(5)}}, open.path(),
                                     std::make_shared<std::atomic<bool>>(false), 0, 85, true, mode});
    take_in_results(app);
    ASSERT_FALSE(app.job) << at;
    ASSERT_TRUE(app.metas.count(open.file("IMG_1.JPG"))) << at;
    app.metas[mine].stars = 3;  // an edit here too, of the records only
    ASSERT_TRUE(app.sidecar_dirty) << at;
    ASSERT_FALSE(app.xmp_dirty) << at;
    flush_sidecars(app);
    ASSERT_FALSE(app.sidecar_error) << at << ": " << *app.sidecar_error;

    EXPECT_EQ(load_sidecar_json(open.path()).at(mine).stars, 3) << at;
    EXPECT_EQ(read_text(open.file("IMG_1.xmp")), its_packet) << at;
    EXPECT_EQ(written_in(open.path()), (XmpPending{{"IMG_1.xmp", xmp_content_hash(its_packet)},
                                                   {"a.xmp", xmp_content_hash(own_packet)}}))
        << at;
  }
}

}  // namespace
}  // namespace vt
