#include "app/output/output_writer.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/catalog/catalog.h"
#include "card/layout.h"
#include "platform/new_file.h"
#include "record/record_file.h"

namespace mvra::app {
namespace {

using platform::PathFacts;
using platform::PathKind;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string BaseName(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// What a file's name says it is, when it is a name the recording's files
// take: a command reading a folder takes every "*.bin" in it for a record
// file, the import gives each a companion "*.bin.org", an edit keeps
// "*.bak" and "*.bak.N", the library writes through "*.tmp" beside the
// file, and the catalog is one SQLite database with its journals.
const char* NamedAs(const std::string& path) {
  const std::string name = Lower(BaseName(path));
  const std::string catalog = Lower(kCatalogFileName);
  if (name == catalog || name == catalog + "-wal" || name == catalog + "-shm" ||
      name == catalog + "-journal") {
    return "the catalog of record files";
  }
  if (EndsWith(name, ".bin")) return "named as a record file (*.bin)";
  if (EndsWith(name, ".org")) return "named as a record file's companion (*.org)";
  if (EndsWith(name, ".bin.tmp") || EndsWith(name, ".org.tmp")) {
    return "named as a record file being written (*.bin.tmp)";
  }
  if (EndsWith(name, ".bak")) return "named as a backup (*.bak)";
  const std::size_t bak = name.rfind(".bak.");
  if (bak != std::string::npos && bak + 5 < name.size()) {
    bool digits = true;
    for (std::size_t i = bak + 5; i < name.size(); ++i) {
      digits = digits && std::isdigit(static_cast<unsigned char>(name[i])) != 0;
    }
    if (digits) return "named as a backup (*.bak.N)";
  }
  return nullptr;
}

// What a regular file's first bytes say it is, when it holds a recording:
// a record file or companion (their header), or a card image a forced
// initialisation saved (the management block at its start).
const char* HoldsRecording(const std::string& path) {
  char head[8] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(head, sizeof head)) return nullptr;
  if (std::memcmp(head, kModelString, sizeof head) == 0) {
    return "a record file (its header says so)";
  }
  if (std::memcmp(head, kMgmtMagic, sizeof head) == 0) {
    return "a card image saved by a forced initialisation, perhaps the only copy of a recording";
  }
  return nullptr;
}

// The folder `path` lies in, as the OS resolves it; empty when it is not
// there.
std::filesystem::path ResolvedFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  std::filesystem::path resolved = std::filesystem::canonical(folder, ec);
  return ec ? std::filesystem::path() : resolved;
}

// Whether the folder `folder` (resolved) is `tree` or lies below it,
// compared by identity, so that no spelling (a link, a case, "..") hides
// it.
bool InsideTree(const std::filesystem::path& folder, const platform::FileIdentity& tree) {
  std::filesystem::path at = folder;
  for (int depth = 0; depth < 256; ++depth) {
    PathFacts facts;
    std::string ignored;
    if (platform::InspectPath(at.string(), &facts, &ignored) && facts.kind == PathKind::kFolder &&
        facts.identity == tree) {
      return true;
    }
    const std::filesystem::path up = at.parent_path();
    if (up.empty() || up == at) return false;
    at = up;
  }
  return false;
}

}  // namespace

std::string RefusalOf(const std::string& path, const OutputRules& rules) {
  if (path.empty()) return "no file was named to write";
  PathFacts target;
  std::string reason;
  if (!platform::InspectPath(path, &target, &reason)) {
    return "cannot look at " + path + ": " + reason;
  }
  if (target.link) {
    return path + " is a symbolic link, which is never written through; name a file that is "
                  "not a link";
  }
  if (target.kind == PathKind::kFolder) {
    return path + " is a folder; name a file to write (in it or elsewhere)";
  }
  if (target.kind == PathKind::kOther) {
    return path + " is not a regular file (a device, a FIFO or a socket); name a regular file";
  }
  if (const char* what = NamedAs(path)) {
    return path + " is " + what + ", which holds the recording's data; choose another name";
  }
  if (target.kind == PathKind::kRegular) {
    if (const char* what = HoldsRecording(path)) {
      return path + " is " + what + "; it is never written over; choose another name";
    }
    for (const std::string& input : rules.inputs) {
      PathFacts in;
      if (platform::InspectPath(input, &in, &reason) && in.kind != PathKind::kAbsent &&
          in.identity == target.identity) {
        return path + " is " + (input == path ? "" : "the same file as ") +
               (input == path ? "an input of this command" : input + ", an input of this command") +
               "; choose another name";
      }
    }
  }
  if (!rules.data_folder.empty()) {
    PathFacts tree;
    const std::filesystem::path folder = ResolvedFolder(path);
    if (!folder.empty() && platform::InspectPath(rules.data_folder, &tree, &reason) &&
        tree.kind == PathKind::kFolder && InsideTree(folder, tree.identity)) {
      return path + " lies inside the data folder " + rules.data_folder +
             ", which holds the record files; write it elsewhere";
    }
  }
  if (target.kind == PathKind::kRegular && !rules.force) {
    return path + " exists already; give --force to replace it";
  }
  return "";
}

OutputWriter::OutputWriter() = default;
OutputWriter::~OutputWriter() = default;

bool OutputWriter::Fail(const std::string& what) {
  error_ = what;
  file_.reset();  // removes the temporary file
  return false;
}

bool OutputWriter::Open(const std::string& path, const OutputRules& rules) {
  path_ = path;
  rules_ = rules;
  error_.clear();
  if (std::string why = RefusalOf(path, rules); !why.empty()) return Fail(why);
  std::string reason;
  file_ = platform::NewFile::CreateBeside(path, &reason);
  if (!file_) return Fail("cannot write " + path + ": " + reason);
  return true;
}

bool OutputWriter::Write(std::span<const std::uint8_t> bytes) {
  if (!file_) return false;
  std::string reason;
  if (!file_->Write(bytes, &reason)) return Fail("cannot write " + path_ + ": " + reason);
  return true;
}

bool OutputWriter::Write(std::string_view text) {
  return Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                             text.size()));
}

bool OutputWriter::Seek(std::uint64_t offset) {
  if (!file_) return false;
  std::string reason;
  if (!file_->Seek(offset, &reason)) return Fail("cannot write " + path_ + ": " + reason);
  return true;
}

bool OutputWriter::Commit() {
  if (!file_) return false;
  if (std::string why = RefusalOf(path_, rules_); !why.empty()) {
    return Fail(why + " (it changed while the output was made; nothing was written)");
  }
  std::string reason;
  if (!file_->Commit(path_, rules_.force, &reason)) {
    return Fail("cannot write " + path_ + ": " + reason);
  }
  file_.reset();
  return true;
}

bool WriteOutputFile(const std::string& path, const OutputRules& rules, std::string_view bytes,
                     std::string* why) {
  OutputWriter out;
  if (out.Open(path, rules) && out.Write(bytes) && out.Commit()) return true;
  *why = out.error();
  return false;
}

}  // namespace mvra::app
