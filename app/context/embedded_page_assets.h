// The built page (ui/dist) as compiled into the program at build time by embed_assets. Linked
// from the generated library `phorvex_assets` by the programs that serve the page.
// Thread-safety: the table is immutable and may be read from any thread.
#pragma once

#include "app/context/embedded_asset_table.h"

namespace phorvex {

const EmbeddedAssetTable& embedded_page_assets();

}  // namespace phorvex
