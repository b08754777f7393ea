/*
 * Files opened through this Env are wrapped in a CountingFile, which passes reads, writes and
 * seeks to the base file and adds up the bytes its writes put. The sums live in the Env and are
 * shared by its files, so total runs on across files in the order of writing. The Env must outlive
 * the files, which keep a plain pointer to it.
 */
#include "support/write_counting_env.h"

#include <utility>

namespace mvra::test {

using platform::IoError;

class WriteCountingEnv::CountingFile final : public platform::File {
 public:
  CountingFile(WriteCountingEnv* env, std::unique_ptr<platform::File> base)
      : env_(env), base_(std::move(base)) {}
  IoError Read(std::span<std::uint8_t> out, std::size_t* got) override {
    return base_->Read(out, got);
  }
  IoError Write(std::span<const std::uint8_t> data, std::size_t* put) override {
    const IoError e = base_->Write(data, put);
    if (env_->counting) {
      env_->total += *put;
      // From a total of zero, writes of 10 and 5 bytes leave 10 and 15 here.
      env_->ends.push_back(env_->total);
    }
    return e;
  }
  IoError Seek(std::uint64_t offset) override { return base_->Seek(offset); }
  IoError SeekEnd() override { return base_->SeekEnd(); }
  IoError Size(std::uint64_t* size) override { return base_->Size(size); }
  IoError Sync() override { return IoError::kOk; }

 private:
  WriteCountingEnv* env_;
  std::unique_ptr<platform::File> base_;
};

IoError WriteCountingEnv::OpenFile(const std::string& path, platform::Access access,
                                   platform::Share share, platform::Disposition disposition,
                                   std::unique_ptr<platform::File>* file) {
  std::unique_ptr<platform::File> inner;
  const IoError e = base_->OpenFile(path, access, share, disposition, &inner);
  if (e == IoError::kOk) *file = std::make_unique<CountingFile>(this, std::move(inner));
  if (e == IoError::kOk && counting && access != platform::Access::kRead) opens.push_back(total);
  return e;
}

}  // namespace mvra::test
