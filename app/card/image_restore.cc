#include "app/card/image_restore.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "card/layout.h"
#include "init/image_save.h"

namespace mvra::app {
namespace {

// A restored card is at least as large as make-card makes one.
constexpr std::uint64_t kMinCardSize = 16 * 1024 * 1024;
constexpr std::size_t kChunk = 1 << 20;

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

bool InstallSlot(int j) { return j >= kFileFirstInstall && j <= kFileLastInstall; }

// Whether byte `i` of the head copy is one the save rewrites: the model
// text, or the start or end of a slot in use.
bool Rewritten(std::span<const std::uint8_t> block, std::size_t i) {
  if (i >= kImageModelOffset && i <= kImageModelEndOffset) return true;
  if (i < kDirOffset) return false;
  const std::size_t slot = (i - kDirOffset) / kDirSlotSize;
  const std::size_t at = (i - kDirOffset) % kDirSlotSize;
  return SlotInUse(block.data() + kDirOffset + kDirSlotSize * slot) && at >= kSlotStartOffset &&
         at < kSlotEndOffset + 4;
}

// The card area [start, end] of a slot as the layout allows it.
bool AreaAllowed(std::uint32_t start, std::uint32_t end, const std::string& name,
                 std::string* why) {
  if (end < start) {
    *why = name + " ends (" + Hex(end) + ") before it starts (" + Hex(start) + ")";
    return false;
  }
  if (start < kFirstAreaAddress || end >= kCardAreaEnd) {
    *why = name + " lies outside the card's file areas (" + Hex(start) + " to " + Hex(end) +
           "; files lie from " + Hex(kFirstAreaAddress) + " up to " + Hex(kCardAreaEnd) + ")";
    return false;
  }
  if (start % kCardBlockSize != 0 || (std::uint64_t{end} + 1) % kCardBlockSize != 0) {
    *why = name + " is not laid out on the card's 8192-byte blocks (" + Hex(start) + " to " +
           Hex(end) + ")";
    return false;
  }
  return true;
}

}  // namespace

bool PlanRestore(std::span<const std::uint8_t> head, std::uint64_t image_size, RestorePlan* plan,
                 std::string* why) {
  *plan = RestorePlan{};
  if (image_size < kImageDataOffset || head.size() < kImageDataOffset) {
    *why = "it is shorter than the head of a saved card image (" +
           std::to_string(kImageDataOffset) + " bytes)";
    return false;
  }
  const std::span<const std::uint8_t> block = head.first(kMgmtSize);
  const std::span<const std::uint8_t> copy = head.subspan(kMgmtSize, kImageHeadSize);
  if (!HasMagic(block) || !HasMagic(copy) ||
      std::memcmp(copy.data() + kImageModelOffset, kImageModelText, sizeof kImageModelText) != 0 ||
      copy[kImageModelEndOffset] != 0) {
    *why = "it is not a card image saved by a forced initialisation (its head is not a "
           "recorder card's)";
    return false;
  }
  for (std::size_t i = 0; i < kImageHeadSize; ++i) {
    if (!Rewritten(block, i) && copy[i] != block[i]) {
      *why = "its copy of the directory differs from the management block at byte " +
             std::to_string(i) + " (the image is damaged)";
      return false;
    }
  }
  for (std::size_t i = 0; i < 8; ++i) {
    const char c = static_cast<char>(block[kMgmtDriverCodeOffset + i]);
    plan->driver_digits += (c >= '0' && c <= '9') ? c : 'X';
  }
  plan->pieces.push_back({kMgmtAddress, 0, kMgmtSize});
  std::uint64_t needed = std::uint64_t{kMgmtAddress} + kMgmtSize;
  // The save wrote the data of the slots in use back to back from here.
  std::uint64_t position = kImageDataOffset;
  for (int j = 0; j < kDirSlotsParsed; ++j) {
    const std::uint8_t* card_slot = block.data() + kDirOffset + kDirSlotSize * j;
    const std::uint8_t* image_slot = copy.data() + kDirOffset + kDirSlotSize * j;
    if (!SlotInUse(card_slot)) continue;
    ++plan->files;
    const std::uint32_t s = Be32(card_slot + kSlotStartOffset);
    const std::uint32_t e = Be32(card_slot + kSlotEndOffset);
    const std::uint32_t is = Be32(image_slot + kSlotStartOffset);
    const std::uint32_t ie = Be32(image_slot + kSlotEndOffset);
    const std::string name = "directory slot " + std::to_string(j);
    std::uint64_t copied = 0;  // bytes of the slot in the image
    std::uint32_t restored = 0;
    if (InstallSlot(j)) {
      // Copied whole in one transfer.
      if (!AreaAllowed(s, e, name, why)) return false;
      copied = std::uint64_t{e} - s + 1;
      restored = e - s + 1;
      if (is != position || ie != position + (e - s)) {
        *why = name + " does not point where its data lies in the image (" + Hex(is) + " to " +
               Hex(ie) + ", expected " + Hex(position) + " to " + Hex(position + (e - s)) + ")";
        return false;
      }
    } else if (s >= e) {
      // Nothing copied; the save keeps the card end.
      if (is != position || ie != e) {
        *why = name + " holds no data but does not say so as a saved image does";
        return false;
      }
    } else if (is == 0 && ie == 0) {
      // Erased at its first transfer: nothing copied, the area stays erased.
      if (!AreaAllowed(s, e, name, why)) return false;
    } else {
      // Whole transfers from the start while they were written; the last
      // one may run past the area's end, which is not restored.
      if (!AreaAllowed(s, e, name, why)) return false;
      if (is != position || ie < is) {
        *why = name + " does not point where its data lies in the image (" + Hex(is) + " to " +
               Hex(ie) + ", its data should start at " + Hex(position) + ")";
        return false;
      }
      copied = std::uint64_t{ie} - is + 1;
      const std::uint64_t area = std::uint64_t{e} - s + 1;
      if (copied >= area + kImageTransferSize) {
        *why = name + " holds " + std::to_string(copied) + " bytes for an area of " +
               std::to_string(area) + " bytes";
        return false;
      }
      restored = static_cast<std::uint32_t>(std::min(copied, area));
    }
    if (copied > image_size - position) {
      *why = name + " points past the end of the image (the image is cut short: " +
             std::to_string(image_size) + " bytes, its data needs " +
             std::to_string(position + copied) + ")";
      return false;
    }
    if (restored > 0) {
      for (const RestorePiece& p : plan->pieces) {
        if (p.card_address < s + std::uint64_t{restored} && s < p.card_address + std::uint64_t{p.length}) {
          *why = name + " overlaps another file's area on the card (" + Hex(s) + ")";
          return false;
        }
      }
      plan->pieces.push_back({s, position, restored});
      needed = std::max<std::uint64_t>(needed, std::uint64_t{e} + 1);
    }
    position += copied;
  }
  if (position != image_size) {
    *why = "it holds " + std::to_string(image_size - position) +
           " bytes after the end of its data (at byte " + std::to_string(position) +
           "); a saved image ends with its last file's data";
    return false;
  }
  plan->card_size = std::max(kMinCardSize, (needed + kCardBlockSize - 1) / kCardBlockSize *
                                               kCardBlockSize);
  return true;
}

bool ReadRestorePlan(const std::string& image_path, RestorePlan* plan, std::string* why) {
  std::ifstream in(image_path, std::ios::binary | std::ios::ate);
  if (!in) {
    *why = "cannot open " + image_path;
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0) {
    *why = "cannot read " + image_path;
    return false;
  }
  std::vector<std::uint8_t> head(
      static_cast<std::size_t>(std::min<std::streamoff>(size, kImageDataOffset)));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()))) {
    *why = "cannot read " + image_path;
    return false;
  }
  if (!PlanRestore(head, static_cast<std::uint64_t>(size), plan, why)) {
    *why = image_path + " cannot be restored: " + *why;
    return false;
  }
  return true;
}

bool WriteRestoredCard(const std::string& image_path, const RestorePlan& plan, OutputWriter& out,
                       std::string* why) {
  std::ifstream in(image_path, std::ios::binary);
  std::vector<std::uint8_t> buffer(kChunk, 0xFF);
  bool ok = static_cast<bool>(in);
  for (std::uint64_t done = 0; ok && done < plan.card_size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(plan.card_size - done, kChunk));
    ok = out.Write(std::span(buffer).first(n));
    done += n;
  }
  for (const RestorePiece& p : plan.pieces) {
    if (!ok || !out.Seek(p.card_address)) {
      ok = false;
      break;
    }
    in.seekg(static_cast<std::streamoff>(p.image_offset));
    for (std::uint32_t done = 0; ok && done < p.length;) {
      const std::size_t n = std::min<std::size_t>(p.length - done, kChunk);
      if (!in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(n))) {
        *why = "cannot read " + image_path + " (it changed while it was restored)";
        return false;
      }
      ok = out.Write(std::span(buffer).first(n));
      done += static_cast<std::uint32_t>(n);
    }
  }
  if (!ok && !in) {
    *why = "cannot read " + image_path;
    return false;
  }
  if (!ok || !out.Commit()) {
    *why = out.error();
    return false;
  }
  return true;
}

}  // namespace mvra::app
