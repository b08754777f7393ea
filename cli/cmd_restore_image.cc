// mvra restore-image IMAGE OUT.img: turns the card image that a forced
// initialisation saved in the data folder (Image) back into a card image
// file the driver serves, so that the recording it holds can be imported
// again (VEXIO_CARD=OUT.img mvra import).
//
// The saved image holds the card's management block as read, a copy of its
// head whose directory slots give the positions of each file's data in the
// image, and the data back to back. The card image gets every byte erased
// (0xFF) but the management block at 0x80000 and each file's data at its
// card address. Everything in IMAGE is checked against the image's own
// size before use: a damaged image is refused, never half restored.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/card/card_directory.h"
#include "command.h"
#include "app/session/library.h"
#include "app/output/output_file.h"
#include "app/render/text.h"

namespace mvra::cli {
namespace {

constexpr const char* kFlags[] = {kForceFlag};
constexpr char kMagic[8] = {'M', 'V', 'R', 'S', 'D', 'C', 'A', 'D'};
constexpr char kModel[8] = {'M', 'V', 'R', '-', 'A', ' ', ' ', ' '};
constexpr std::size_t kModelOffset = 20;
constexpr std::size_t kHeadCopyOffset = kMgmtBlockSize;
constexpr std::size_t kHeadCopySize = 3232;
constexpr std::size_t kDataOffset = kHeadCopyOffset + kHeadCopySize;
constexpr std::size_t kSlotOffset = 32;
constexpr std::size_t kSlotSize = 32;
constexpr int kSlots = 100;
constexpr int kFirstInstallSlot = 5;
constexpr int kLastInstallSlot = 16;
constexpr std::uint64_t kMinCardSize = 16 * 1024 * 1024;  // as make-card lays out
// The recorder's layout uses the first few MiB; an image asking for more
// than this is damaged.
constexpr std::uint64_t kMaxCardSize = 1024ull * 1024 * 1024;
constexpr std::uint64_t kMaxImageSize = kMaxCardSize + kDataOffset;

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct Piece {
  std::uint64_t card_address;
  std::uint64_t image_offset;
  std::uint64_t length;
};

struct Restored {
  std::uint64_t card_size = kMinCardSize;
  std::vector<Piece> pieces;  // the management block first
  int files = 0;              // directory slots in use
};

// Works out where each byte of the saved image goes on the card.
bool PlanRestore(const std::vector<std::uint8_t>& image, Restored* plan, std::string* why) {
  if (image.size() < kDataOffset) {
    *why = "it is shorter than the head of a saved card image (" + std::to_string(kDataOffset) +
           " bytes)";
    return false;
  }
  const std::uint8_t* block = image.data();
  const std::uint8_t* copy = image.data() + kHeadCopyOffset;
  if (std::memcmp(block, kMagic, sizeof kMagic) != 0 ||
      std::memcmp(copy, kMagic, sizeof kMagic) != 0 ||
      std::memcmp(copy + kModelOffset, kModel, sizeof kModel) != 0) {
    *why = "it is not a card image saved by a forced initialisation (its head is not a "
           "recorder card's)";
    return false;
  }
  plan->pieces.push_back({kMgmtBlockAddress, 0, kMgmtBlockSize});
  std::uint64_t needed = std::uint64_t{kMgmtBlockAddress} + kMgmtBlockSize;
  for (int j = 0; j < kSlots; ++j) {
    const std::uint8_t* card_slot = block + kSlotOffset + kSlotSize * j;
    const std::uint8_t* image_slot = copy + kSlotOffset + kSlotSize * j;
    if (card_slot[0] == 0x00 || card_slot[0] == 0xFF) continue;
    ++plan->files;
    const std::uint64_t s = Be32(card_slot + 16);
    const std::uint64_t e = Be32(card_slot + 20);
    const std::uint64_t is = Be32(image_slot + 16);
    const std::uint64_t ie = Be32(image_slot + 20);
    const std::string name = "directory slot " + std::to_string(j);
    const bool install = j >= kFirstInstallSlot && j <= kLastInstallSlot;
    std::uint64_t length = 0;
    if (install) {
      if (e < s || ie != is + (e - s)) {
        *why = name + " does not match its copy in the image";
        return false;
      }
      length = e - s + 1;
    } else if (s < e && !(is == 0 && ie == 0) && ie >= is) {
      // Whole transfers were copied: the last may run past the card end.
      length = ie - is + 1;
      if (length > e - s + 1) length = e - s + 1;
    }
    if (length == 0) continue;  // nothing was written in the file's area
    if (is < kDataOffset || is > image.size() || length > image.size() - is) {
      *why = name + " points past the end of the image (the image is cut short)";
      return false;
    }
    if (s + length > kMaxCardSize) {
      *why = name + " lies past " + std::to_string(kMaxCardSize) + " bytes of card";
      return false;
    }
    if (s < std::uint64_t{kMgmtBlockAddress} + kMgmtBlockSize && s + length > kMgmtBlockAddress) {
      *why = name + " overlaps the management block";
      return false;
    }
    plan->pieces.push_back({s, is, length});
    if (s + length > needed) needed = s + length;
  }
  const std::uint64_t rounded = (needed + 8191) / 8192 * 8192;
  if (rounded > plan->card_size) plan->card_size = rounded;
  return true;
}

bool ReadImage(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* why) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    *why = "cannot open " + path + ": " + OsReason();
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxImageSize) {
    *why = path + " is larger than any saved card image";
    return false;
  }
  bytes->resize(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes->data()), size);
  if (!in) {
    *why = "cannot read " + path + ": " + OsReason();
    return false;
  }
  return true;
}

bool WriteCard(const std::string& path, const std::vector<std::uint8_t>& image,
               const Restored& plan) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::vector<char> ones(1 << 20, static_cast<char>(0xFF));
  for (std::uint64_t done = 0; done < plan.card_size && out;) {
    const std::uint64_t n = std::min<std::uint64_t>(plan.card_size - done, ones.size());
    out.write(ones.data(), static_cast<std::streamsize>(n));
    done += n;
  }
  for (const Piece& p : plan.pieces) {
    out.seekp(static_cast<std::streamoff>(p.card_address));
    out.write(reinterpret_cast<const char*>(image.data() + p.image_offset),
              static_cast<std::streamsize>(p.length));
  }
  out.close();
  return !out.fail();
}

}  // namespace

int RunRestoreImage(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("restore-image");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, {}, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() != 2) return UsageError(io, self, "IMAGE and OUT.img expected");
  const std::string& image_path = parsed.positional[0];
  const std::string& out_path = parsed.positional[1];
  std::vector<std::uint8_t> image;
  if (!ReadImage(image_path, &image, &error)) return Failure(io, self.name, error);
  Restored plan;
  if (!PlanRestore(image, &plan, &error)) {
    return Failure(io, self.name, image_path + " cannot be restored: " + error);
  }
  if (!MayWrite(out_path, parsed.HasFlag(kForceFlag), &error)) {
    return Failure(io, self.name, error);
  }
  if (!WriteCard(out_path, image, plan)) {
    return Failure(io, self.name, "cannot write " + out_path + ": " + OsReason());
  }
  char code[9] = {};
  std::memcpy(code, image.data() + 8, 8);
  std::string digits;
  for (const char c : std::string(code, 8)) digits += (c >= '0' && c <= '9') ? c : 'X';
  std::fprintf(io.out,
               "%s: card image of %llu bytes, driver code %s, %d files restored\n"
               "import it with: VEXIO_CARD=%s mvra import\n",
               ShowPath(out_path).c_str(), static_cast<unsigned long long>(plan.card_size),
               digits.c_str(), plan.files, ShowPath(out_path).c_str());
  return kExitOk;
}

}  // namespace mvra::cli
