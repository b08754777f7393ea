// Decoding many record files for the catalog in several processes. The
// library holds one state per process, so a refresh of many files runs
// worker processes of mvra itself (the hidden command `catalog-worker`),
// each decoding its share of the files and handing back each file's
// catalog entry in the framed form of entry_wire.h; the parent writes the
// catalog. What a worker does not hand back whole (it failed, stopped or
// could not start) the parent decodes itself, so the catalog is the one a
// decode in one process makes.
#ifndef MVRA_APP_CATALOG_DECODE_WORKERS_H_
#define MVRA_APP_CATALOG_DECODE_WORKERS_H_

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "app/catalog/catalog_sync.h"
#include "app/output/io.h"

namespace mvra::app {

// The hidden command a worker runs: catalog-worker --ini INIFILE --log STEM
// FILE...
inline constexpr const char* kCatalogWorkerCommand = "catalog-worker";

// Lets refreshes from now on start workers of `program` (this process's
// own program, the mvra application). Without it every file is decoded in
// this process.
void EnableDecodeWorkers(const std::string& program);

// The worker processes a refresh of `files` changed files starts: the
// processor's cores, at most one per 4 files, and none (1: the work is
// done in this process) on one core or without EnableDecodeWorkers.
// MVRA_CATALOG_WORKERS, when set to a number from 1 to 64, takes the place
// of the cores.
int DecodeWorkerCount(std::size_t files);

// Catalogues each of `files` as CatalogueFile does (the library must be
// open), in DecodeWorkerCount workers, and hands each to `take` in the
// order of `files`, from the calling thread: its index, whether it was
// decoded (false: held open by another program) and its entry, path and
// stamp those of `files`. Stops handing over (the workers running still
// end) when `take` returns false.
void CatalogueAll(std::span<const RecordFile* const> files,
                  const std::function<bool(std::size_t, bool, CatalogEntry&&)>& take);

// The worker's side: decodes each file of `files` (the library must be
// open) and writes its frame on `out`, in the order of `files`. False when
// a write fails.
bool WriteEntryFrames(std::span<const std::string> files, std::FILE* out);

}  // namespace mvra::app

#endif  // MVRA_APP_CATALOG_DECODE_WORKERS_H_
