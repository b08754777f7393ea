// mvra restore-image IMAGE OUT.img: turns the card image that a forced
// initialisation saved in the data folder (Image) back into a card image
// file the driver serves, so that the recording it holds can be imported
// again (VEXIO_CARD=OUT.img mvra import). A damaged image is refused whole
// (app/card/image_restore.h says what is checked).
#include <cstdio>
#include <string>

#include "app/card/image_restore.h"
#include "app/output/output_writer.h"
#include "app/render/text.h"
#include "app/session/library.h"
#include "command.h"

namespace mvra::cli {
namespace {

constexpr const char* kFlags[] = {kForceFlag};

}  // namespace

int RunRestoreImage(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("restore-image");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, {}, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() != 2) return UsageError(io, self, "IMAGE and OUT.img expected");
  const std::string& image_path = parsed.positional[0];
  const std::string& out_path = parsed.positional[1];
  RestorePlan plan;
  if (!ReadRestorePlan(image_path, &plan, &error)) return Failure(io, self.name, error);
  OutputWriter out;
  if (!out.Open(out_path, {.force = parsed.HasFlag(kForceFlag), .inputs = {image_path}, .data_folder = ""})) {
    return Failure(io, self.name, out.error());
  }
  if (!WriteRestoredCard(image_path, plan, out, &error)) return Failure(io, self.name, error);
  std::fprintf(io.out,
               "%s: card image of %llu bytes, driver code %s, %d files restored\n"
               "import it with: VEXIO_CARD=%s mvra import\n",
               ShowPath(out_path).c_str(), static_cast<unsigned long long>(plan.card_size),
               plan.driver_digits.c_str(), plan.files, ShowPath(out_path).c_str());
  return kExitOk;
}

}  // namespace mvra::cli
