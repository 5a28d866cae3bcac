#include "windows/batch_start.h"

#include "state/job_ops.h"
#include "transfer/export_jpeg.h"
#include "windows/job_form_rows.h"

namespace vt {

StartButton transfer_start_button(const AppState& app, size_t targets) {
  const char* verb = app.transfer_mode == TransferMode::Move ? "Déplacer" : "Copier";
  return {photo_count_text(verb, targets), app.transfer_dest.has_value() && targets > 0};
}

StartButton export_start_button(const AppState& app, size_t targets) {
  return {photo_count_text("Exporter", targets), app.export_dest.has_value() && targets > 0};
}

void start_transfer(AppState& app, std::vector<PhotoEntry> targets) {
  start_transfer_job(app, app.transfer_mode, std::move(targets), *app.transfer_dest, app.transfer_include_xmp, 0,
                     kDefaultJpegQuality);
}

void start_export(AppState& app, std::vector<PhotoEntry> targets) {
  start_transfer_job(app, TransferMode::Export, std::move(targets), *app.export_dest, false, app.export_long_side,
                     app.export_quality);
}

}  // namespace vt
