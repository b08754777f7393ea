#include "init/image_save.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "base/calendar.h"
#include "base/cleanup.h"
#include "base/memory.h"
#include "base/path.h"
#include "card/folders.h"
#include "card/layout.h"
#include "card/reader.h"
#include "frame/driver.h"
#include "frame/reader.h"

namespace mvra {
namespace {

using platform::IoError;

constexpr std::uint64_t kMaxImagePosition = 0x100000000ull;  // slot fields are 32 bits



bool InstallSlot(int j) { return j >= kFileFirstInstall && j <= kFileLastInstall; }

bool Erased(const std::uint8_t* p) {
  return p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF;
}

std::string Printf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

std::string Printf(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof(text) - 1));
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// What cannot be copied whole is refused before any file is created: a
// transfer size that makes no progress or does not fit the transfer
// buffer, and an install file that does not fit it in one transfer.
Status CheckCopyable(ConstMgmtBlock block, std::int32_t transfer) {
  if (transfer <= 0 || static_cast<std::uint32_t>(transfer) > kImageTransferSize) {
    return kBadArgument;
  }
  for (int j = kFileFirstInstall; j <= kFileLastInstall; ++j) {
    const std::uint8_t* slot = DirSlot(block, j);
    if (!SlotInUse(slot)) continue;
    const std::uint32_t s = LoadBe32(slot + kSlotStartOffset);
    const std::uint32_t e = LoadBe32(slot + kSlotEndOffset);
    if (e < s || e >= kCardAreaEnd) continue;  // damaged: not copied
    if (std::uint64_t{e} - s + 1 > kImageTransferSize) return kBadArgument;
  }
  return kOk;
}

// The image file being written: every write must go whole.
class ImageFile {
 public:
  IoError Create(const std::string& path) {
    return platform::GetEnv()->OpenFile(path, platform::Access::kWrite, platform::Share::kNone,
                                        platform::Disposition::kCreateNew, &file_);
  }

  Status Write(Bytes data) {
    std::size_t put = 0;
    if (file_->Write(data, &put) != IoError::kOk || put != data.size()) return kFileWrite;
    return kOk;
  }

  Status Rewrite(std::uint64_t offset, Bytes data) {
    if (file_->Seek(offset) != IoError::kOk) return kFileWrite;
    return Write(data);
  }

  // Makes the contents durable and closes the file.
  Status Finish() {
    const IoError synced = file_->Sync();
    file_.reset();
    return synced == IoError::kOk ? kOk : kFileWrite;
  }

  // After a failure: keep what was written, as far as it goes. Nothing to
  // do once finished.
  void Abandon() {
    if (file_) (void)file_->Sync();
    file_.reset();
  }

 private:
  std::unique_ptr<platform::File> file_;
};

// Creates the first free name of the sequence 1 to 1000. An image never
// replaces another: a name that turns up between the search and the
// creation is skipped as taken. Returns 0 (file open), 3001.
Status CreateImage(const std::string& folder, const std::string& code,
                   const platform::CivilTime& now, ImageFile* image) {
  platform::Env* env = platform::GetEnv();
  // One directory search for every name of this card and second.
  const std::string first = ImageFileName(code, now, 1);
  const std::string pattern = JoinPath({folder, first.substr(0, first.size() - 7) + "*.img"});
  std::vector<std::string> names;
  std::set<std::string> taken;
  if (env->FindFiles(pattern, &names) == IoError::kOk) {
    for (const std::string& n : names) taken.insert(Lower(n));
  }
  for (int sequence = 1; sequence <= kImageMaxSequence; ++sequence) {
    const std::string name = ImageFileName(code, now, sequence);
    if (taken.count(Lower(name)) != 0) continue;
    const std::string path = JoinPath({folder, name});
    if (path.size() >= kMaxPathLength) return kFileCreate;
    const IoError created = image->Create(path);
    if (created == IoError::kOk) return kOk;
    if (created != IoError::kExists) return kFileCreate;
  }
  return kFileCreate;
}

// Install files are copied whole, in one transfer, behind position *p.
Status CopyInstallSlot(const DriverBinding& driver, std::uint8_t* slot, std::uint32_t s,
                       std::uint32_t e, MutableBytes transfer, ImageFile& image,
                       std::uint64_t* p) {
  if (e < s) return kOk;  // damaged: no data, the card end kept
  const std::uint32_t n = e - s + 1;
  if (*p + n > kMaxImagePosition) return kFileWrite;
  const Status read = DriverRead(driver, s, transfer.data(), n, nullptr);
  if (read != kOk) return read;
  const Status wrote = image.Write(Bytes(transfer.data(), n));
  if (wrote != kOk) return wrote;
  StoreBe32(slot + kSlotEndOffset, static_cast<std::uint32_t>(*p + (e - s)));
  *p += n;
  return kOk;
}

// Recording files are copied in whole transfers of `chunk` bytes up to
// the first one that starts erased; the last may run past the slot's end.
Status CopyRecordingSlot(const DriverBinding& driver, std::uint8_t* slot, std::uint32_t s,
                         std::uint32_t e, MutableBytes transfer, std::uint32_t chunk,
                         ImageFile& image, std::uint64_t* p) {
  if (s >= e) return kOk;  // no data: the new start, the card end kept
  std::uint64_t a = s;
  do {
    const Status read =
        DriverRead(driver, static_cast<std::uint32_t>(a), transfer.data(), chunk, nullptr);
    if (read != kOk) return read;
    if (Erased(transfer.data())) {
      if (a == s) {
        StoreBe32(slot + kSlotStartOffset, 0);
        StoreBe32(slot + kSlotEndOffset, 0);
      }
      break;
    }
    if (*p + chunk > kMaxImagePosition) return kFileWrite;
    const Status wrote = image.Write(Bytes(transfer.data(), chunk));
    if (wrote != kOk) return wrote;
    *p += chunk;
    StoreBe32(slot + kSlotEndOffset, static_cast<std::uint32_t>(*p - 1));
    a += chunk;
  } while (a < e);
  return kOk;
}

// Copies the data of every slot in use behind the head, rewriting the
// slots of the copy in `block` to their positions in the image.
Status CopySlots(const DriverBinding& driver, MgmtBlock block, MutableBytes transfer,
                 std::uint32_t chunk, ImageFile& image) {
  std::uint64_t p = kImageDataOffset;
  for (int j = 0; j < kDirSlotsParsed; ++j) {
    std::uint8_t* slot = DirSlot(block, j);
    if (!SlotInUse(slot)) continue;
    const std::uint32_t s = LoadBe32(slot + kSlotStartOffset);
    const std::uint32_t e = LoadBe32(slot + kSlotEndOffset);
    if (p >= kMaxImagePosition) return kFileWrite;
    StoreBe32(slot + kSlotStartOffset, static_cast<std::uint32_t>(p));
    if (e >= kCardAreaEnd) {
      // Past the card's file space: damaged, nothing is copied.
      StoreBe32(slot + kSlotStartOffset, 0);
      StoreBe32(slot + kSlotEndOffset, 0);
      continue;
    }
    const Status copied = InstallSlot(j)
                              ? CopyInstallSlot(driver, slot, s, e, transfer, image, &p)
                              : CopyRecordingSlot(driver, slot, s, e, transfer, chunk, image, &p);
    if (copied != kOk) return copied;
  }
  return kOk;
}

// Reads the management block of the card into `block` and checks that
// the card is to be imaged and can be: it has the recorder's layout, its
// speed data holds operations, and it can be copied in transfers of
// `card_read_size` bytes.
Status ReadImagedBlock(const CardSource& src, std::int32_t card_read_size, MgmtBlock block) {
  const Status check = fnCardCheck(src.frame, src.lRWNumber, src.lSlot);
  if (check != kOk) return check;
  const Status read = DriverRead(src.driver, kMgmtAddress, block.data(), kMgmtSize, nullptr);
  if (read != kOk) return read;
  if (!HasMagic(block)) return kBadMagic;
  const Status recorded = fnCardRead_SpeedSlots(block, src);
  if (recorded != kOk) return recorded;
  return CheckCopyable(block, card_read_size);
}

// Writes the image of the card whose management block `block` holds into
// a new file of the dated folder below `data_folder`, and makes it durable.
Status WriteImage(const DriverBinding& driver, MgmtBlock block, MutableBytes transfer,
                  std::uint32_t chunk, std::string_view data_folder) {
  const std::string code = ImageCardCode(block);
  const platform::CivilTime now = platform::GetEnv()->LocalNow();
  const std::string folder = ImageFolderName(std::string(data_folder), now);
  const Status made = fnCreateFolders(folder);
  if (made != kOk) return made;
  ImageFile image;
  // After a failure the part written stays on disk, as far as it goes.
  Cleanup abandon([&] { image.Abandon(); });
  const Status created = CreateImage(folder, code, now, &image);
  if (created != kOk) return created;

  Status step = image.Write(block);
  if (step != kOk) return step;
  std::memcpy(block.data() + kImageModelOffset, kImageModelText, sizeof(kImageModelText));
  block[kImageModelEndOffset] = 0;
  step = image.Write(block.first(kImageHeadSize));
  if (step != kOk) return step;
  step = CopySlots(driver, block, transfer, chunk, image);
  if (step != kOk) return step;
  step = image.Rewrite(kMgmtSize, block.first(kImageHeadSize));
  if (step != kOk) return step;

  // The card is wiped next: the image and its folder entry must be on
  // stable storage first.
  step = image.Finish();
  if (step != kOk) return step;
  if (platform::GetEnv()->SyncFolder(folder) != IoError::kOk) return kFileWrite;
  return kOk;
}

}  // namespace

std::string ImageCardCode(Bytes block) {
  std::string code(8, 'X');
  for (std::size_t i = 0; i < code.size(); ++i) {
    const std::size_t at = kMgmtDriverCodeOffset + i;
    if (at < block.size() && block[at] >= '0' && block[at] <= '9') {
      code[i] = static_cast<char>(block[at]);
    }
  }
  return code;
}

std::string ImageFolderName(const std::string& data_folder, const platform::CivilTime& now) {
  return JoinPath({data_folder, "Image",
                   Printf("%04d%02d%02d", WidenYear(now.year % 100), now.month, now.day)});
}

std::string ImageFileName(const std::string& code, const platform::CivilTime& now,
                          int sequence) {
  return Printf("%s_%04d%02d%02d%02d%02d%02d_%05d_%03d.img", code.c_str(),
                WidenYear(now.year % 100), now.month, now.day, now.hour, now.minute, now.second,
                kImageFixedNumber, sequence);
}

Status fnCardImageSave(const CardSource& src, std::int32_t card_read_size,
                       std::string_view data_folder) {
  ByteBuffer work;
  if (!work.Allocate(kImageWorkSize, 0x00)) return kNoMemory;
  const MgmtBlock block(work.data(), kMgmtSize);
  const Status checked = ReadImagedBlock(src, card_read_size, block);
  if (checked != kOk) return checked;
  const MutableBytes transfer(work.data() + kMgmtSize, kImageTransferSize);
  return WriteImage(src.driver, block, transfer, static_cast<std::uint32_t>(card_read_size),
                    data_folder);
}

}  // namespace mvra
