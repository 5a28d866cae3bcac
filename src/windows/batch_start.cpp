/*
 * Builds the start-button state and launches the file job for the copy/move and export windows,
 * each from its own form in AppState. Both buttons are enabled only with a chosen destination and
 * at least one target, and that is what lets the start functions dereference form.dest.
 */
#include "windows/batch_start.h"

#include "state/job_ops.h"
#include "transfer/export_jpeg.h"
#include "windows/job_form_rows.h"

namespace vt {

StartButton transfer_start_button(const TransferForm& form, size_t targets) {
  const char* verb = form.mode == TransferMode::Move ? "Déplacer" : "Copier";
  return {photo_count_text(verb, targets), form.dest.has_value() && targets > 0};
}

StartButton export_start_button(const ExportForm& form, size_t targets) {
  return {photo_count_text("Exporter", targets), form.dest.has_value() && targets > 0};
}

void start_transfer(AppState& app, std::vector<PhotoEntry> targets) {
  const TransferForm& form = app.transfer_form;
  // Copy and move pass a long side of 0 and the default JPEG quality; only start_export passes the
  // form's size and quality.
  start_transfer_job(app, form.mode, std::move(targets), *form.dest, form.include_xmp, 0, kDefaultJpegQuality);
}

void start_export(AppState& app, std::vector<PhotoEntry> targets) {
  const ExportForm& form = app.export_form;
  start_transfer_job(app, TransferMode::Export, std::move(targets), *form.dest, false, form.long_side, form.quality);
}

}  // namespace vt
