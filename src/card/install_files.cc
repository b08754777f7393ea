// Install files: the recorder's programs, its font and user applications,
// supplied in the Ins_File folder of the data folder and put on the card
// by the rebuild. A file named "NRMFIRMA.008" in the folder is listed on
// the card as "NRMFIRMA008". It begins with a 512-byte header naming its
// base name (offset 0), its total size (8) and its stamp (20), big-endian.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/bytes.h"
#include "base/path.h"
#include "base/text.h"
#include "card/rebuild.h"
#include "platform/platform.h"

namespace mvra {
namespace {

constexpr std::uint32_t kHeaderSizeOffset = 8;
constexpr std::uint32_t kHeaderStampOffset = 20;
constexpr std::uint32_t kBaseNameSize = 8;
// Largest install file the card's file space can hold.
constexpr std::uint32_t kMaxInstallSize = kCardAreaEnd - kFirstAreaAddress;

struct Candidates {
  int number;
  int count;
  int variant[4];
};

// The names tried for each install row, in order; the first found is taken.
Candidates CandidatesOf(int row) {
  if (row == kFileFirstInstall) return {0, 4, {8, 9, 1, 0}};
  if (row < kFileUserAppl9) return {0, 3, {9, 1, 0, 0}};
  if (row == kFileUserAppl9) return {0, 1, {9, 0, 0, 0}};
  return {row - kFileUserAppl9, 2, {1, 0, 0, 0}};
}

std::uint32_t RecordStamp(const CardFileRecord& r) {
  std::uint8_t b[4];
  std::memcpy(b, &r.stamp, sizeof(b));
  return LoadBe32(b);
}

bool ReadWhole(platform::File& file, std::span<std::uint8_t> out) {
  std::size_t got = 0;
  return file.Read(out, &got) == platform::IoError::kOk && got == out.size();
}

struct Candidate {
  char folder_name[16];  // "%s.%02d%d"
  char card_name[16];    // "%s%02d%d", 11 characters
  bool exists = false;
  std::uint32_t size = 0;
  std::uint32_t stamp = 0;  // 0 when the file does not exist
  std::unique_ptr<platform::File> file;
};

// Looks the candidate up and, when it exists, checks its header.
Status Probe(const std::string& folder, const char* base, Candidate* c) {
  const std::string path = folder + c->folder_name;
  platform::Env* env = platform::GetEnv();
  c->exists = env->FileExists(path);
  if (!c->exists) return kOk;
  if (env->OpenFile(path, platform::Access::kRead, platform::Share::kRead,
                    platform::Disposition::kOpenExisting, &c->file) != platform::IoError::kOk) {
    return kInstallOpen;
  }
  std::uint8_t header[kInstallHeaderSize];
  if (!ReadWhole(*c->file, header)) return kInstallRead;
  if (std::memcmp(header, base, kBaseNameSize) != 0) return kInstallRead;
  c->size = LoadBe32(header + kHeaderSizeOffset);
  c->stamp = LoadBe32(header + kHeaderStampOffset);
  // The header is part of the file, and the file must fit the card.
  if (c->size < kInstallHeaderSize || c->size > kMaxInstallSize) return kInstallRead;
  return kOk;
}

// Counts the candidate against what the card lists in slot `row`.
void Compare(CardState& card, ConstMgmtBlock block, int row, const Candidate& c) {
  const CardFileRecord& r = card.files[row];
  const std::uint8_t* slot = DirSlot(block, row);
  if (r.present && std::memcmp(slot, c.card_name, kSlotNameSize) == 0) {
    if (RecordStamp(r) != c.stamp) ++card.changed_install_files;
  } else if (c.exists) {
    ++card.changed_install_files;
  }
}

Status Load(Candidate& c, CardFilePlanRow& row) {
  CopyField(row.name, c.card_name);
  row.size = c.size;
  row.stamp = c.stamp;
  if (!row.data.Allocate(c.size)) return kNoMemory;
  if (c.file->Seek(0) != platform::IoError::kOk) return kInstallRead;
  if (!ReadWhole(*c.file, row.data.span())) return kInstallRead;
  return kOk;
}

}  // namespace

Status fnCardInit_MakeWriteFile(CardState& card, std::string_view data_folder,
                                ConstMgmtBlock block) {
  // Counted afresh each run: a change seen once must not force every later
  // rebuild into a full rewrite.
  card.changed_install_files = 0;
  const std::string folder = JoinPath({data_folder, "Ins_File", ""});
  bool userappl9 = false;
  for (int row = kFileFirstInstall; row <= kFileLastInstall; ++row) {
    if (row > kFileUserAppl9 && userappl9) break;  // USERAPPL.009 replaces 01-06
    const char* base = kKnownCardFiles[row].base;
    const Candidates list = CandidatesOf(row);
    for (int i = 0; i < list.count; ++i) {
      Candidate c;
      std::snprintf(c.folder_name, sizeof(c.folder_name), "%s.%02d%d", base, list.number,
                    list.variant[i]);
      std::snprintf(c.card_name, sizeof(c.card_name), "%s%02d%d", base, list.number,
                    list.variant[i]);
      const Status probed = Probe(folder, base, &c);
      if (probed != kOk) return probed;
      Compare(card, block, row, c);
      if (!c.exists) continue;
      const Status loaded = Load(c, card.plan[row]);
      if (loaded != kOk) return loaded;
      if (row == kFileUserAppl9) userappl9 = true;
      break;
    }
  }
  return kOk;
}

}  // namespace mvra
