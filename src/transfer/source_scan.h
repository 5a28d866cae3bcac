#pragma once
// The ingest source scan: every supported photo below a folder, at any depth.
#include <string>
#include <vector>

#include "transfer/types.h"
#include "util/channel.h"

namespace vt {

// The photos under `source` in walk order (depth first, entries as the file
// system lists them). The source itself is followed when it is a link; links
// below it are neither followed nor listed. A folder or entry that cannot be
// read is skipped and the walk goes on; a missing source gives none.
std::vector<std::string> scan_source(const std::string& source);

// Thread body: sends the scan's list once, also when empty; a failed send is ignored.
void source_scanner(Sender<SourceScanResult> tx, std::string source);

}  // namespace vt
