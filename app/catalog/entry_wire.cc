#include "app/catalog/entry_wire.h"

#include <cstring>
#include <type_traits>

#include "app/rules/rules.h"

namespace mvra::app {
namespace {

// The fixed-size record is handed over as its bytes: the worker is this
// same program, so the layout is the reader's own.
static_assert(std::is_trivially_copyable_v<OptData_BasicInfo>);

class Writer {
 public:
  explicit Writer(std::string* out) : out_(out) {}
  void U8(std::uint8_t v) { out_->push_back(static_cast<char>(v)); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void I64(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    U32(static_cast<std::uint32_t>(u));
    U32(static_cast<std::uint32_t>(u >> 32));
  }
  void Text(std::string_view t) {
    U32(static_cast<std::uint32_t>(t.size()));
    out_->append(t);
  }
  void Raw(const void* p, std::size_t n) { out_->append(static_cast<const char*>(p), n); }

 private:
  std::string* out_;
};

// Reads from a span of untrusted bytes; every read past its end fails,
// and a failed reader stays failed.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  bool done() const { return ok_ && in_.empty(); }
  std::uint8_t U8() {
    if (!Need(1)) return 0;
    const auto v = static_cast<std::uint8_t>(in_[0]);
    in_.remove_prefix(1);
    return v;
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<std::uint8_t>(in_[i])} << (8 * i);
    in_.remove_prefix(4);
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::int64_t I64() {
    const std::uint64_t low = U32();
    const std::uint64_t high = U32();
    return static_cast<std::int64_t>(low | (high << 32));
  }
  bool Bool() {
    const std::uint8_t v = U8();
    if (v > 1) ok_ = false;
    return v == 1;
  }
  std::string Text() {
    const std::uint32_t n = U32();
    if (!Need(n)) return {};
    std::string t(in_.substr(0, n));
    in_.remove_prefix(n);
    return t;
  }
  bool Raw(void* p, std::size_t n) {
    if (!Need(n)) return false;
    std::memcpy(p, in_.data(), n);
    in_.remove_prefix(n);
    return true;
  }
  // A count of items of at least `each` bytes that the rest can hold.
  std::uint32_t Count(std::size_t each) {
    const std::uint32_t n = U32();
    if (ok_ && n > in_.size() / each) ok_ = false;
    return ok_ ? n : 0;
  }
  std::string_view Take(std::size_t n) {
    if (!Need(n)) return {};
    const std::string_view v = in_.substr(0, n);
    in_.remove_prefix(n);
    return v;
  }

 private:
  bool Need(std::size_t n) {
    if (ok_ && in_.size() < n) ok_ = false;
    return ok_;
  }
  std::string_view in_;
  bool ok_ = true;
};

void WriteEntry(const CatalogEntry& e, Writer& w) {
  w.I32(e.status);
  w.Text(e.problem);
  const RecordFigures& f = e.figures;
  w.Raw(&f.info, sizeof f.info);
  w.U8(f.kind == RecordKind::kDay ? 1 : 0);
  w.U32(f.start);
  w.U32(f.end);
  w.I32(f.distance);
  w.I32(f.max_speed);
  w.U32(f.max_speed_at);
  w.I32(f.running_time);
  w.I32(f.longest_driving);
  w.U32(f.longest_driving_from);
  w.U8(e.has_rules ? 1 : 0);
  const RecordRuleData& r = e.rules;
  w.U8(r.day24 ? 1 : 0);
  w.U32(r.first_move);
  w.U32(static_cast<std::uint32_t>(r.stops.size()));
  for (const rules::Stop& s : r.stops) {
    w.U32(s.start);
    w.U32(s.end);
    w.U8(s.to_end ? 1 : 0);
  }
  w.U32(static_cast<std::uint32_t>(r.driving.size()));
  for (const std::uint32_t d : r.driving) w.U32(d);
  w.Text(r.limits);
  w.U32(static_cast<std::uint32_t>(r.findings.size()));
  for (const rules::Finding& x : r.findings) {
    w.Text(rules::RuleName(x.rule));
    w.U32(x.start);
    w.U32(x.end);
    w.I64(x.value);
    w.I32(x.decimals);
    w.Text(x.unit);
    w.Text(x.what);
  }
}

bool ReadEntry(Reader& r, CatalogEntry* out) {
  CatalogEntry e;
  e.status = r.I32();
  e.problem = r.Text();
  RecordFigures& f = e.figures;
  if (!r.Raw(&f.info, sizeof f.info)) return false;
  f.kind = r.Bool() ? RecordKind::kDay : RecordKind::kOperation;
  f.start = r.U32();
  f.end = r.U32();
  f.distance = r.I32();
  f.max_speed = r.I32();
  f.max_speed_at = r.U32();
  f.running_time = r.I32();
  f.longest_driving = r.I32();
  f.longest_driving_from = r.U32();
  e.has_rules = r.Bool();
  RecordRuleData& d = e.rules;
  d.day24 = r.Bool();
  d.first_move = r.U32();
  const std::uint32_t stops = r.Count(9);
  for (std::uint32_t i = 0; i < stops && r.ok(); ++i) {
    rules::Stop s;
    s.start = r.U32();
    s.end = r.U32();
    s.to_end = r.Bool();
    d.stops.push_back(s);
  }
  const std::uint32_t days = r.Count(4);
  for (std::uint32_t i = 0; i < days && r.ok(); ++i) d.driving.push_back(r.U32());
  d.limits = r.Text();
  const std::uint32_t findings = r.Count(32);
  for (std::uint32_t i = 0; i < findings && r.ok(); ++i) {
    rules::Finding x;
    if (!rules::RuleOfName(r.Text(), &x.rule)) return false;
    x.start = r.U32();
    x.end = r.U32();
    x.value = r.I64();
    x.decimals = r.I32();
    const std::string unit = r.Text();
    x.unit = rules::FindingUnit(unit);
    // A unit this program does not know is no frame of it.
    if (!unit.empty() && *x.unit == '\0') return false;
    x.what = r.Text();
    d.findings.push_back(std::move(x));
  }
  if (!r.ok()) return false;
  *out = std::move(e);
  return true;
}

}  // namespace

void AppendEntryFrame(std::uint32_t index, bool decoded, const CatalogEntry& entry,
                      std::string* out) {
  std::string body;
  Writer w(&body);
  w.U32(index);
  w.U8(decoded ? 1 : 0);
  if (decoded) WriteEntry(entry, w);
  Writer(out).U32(static_cast<std::uint32_t>(body.size()));
  out->append(body);
}

bool ParseEntryFrames(std::string_view bytes, std::size_t files, std::vector<WireEntry>* out) {
  out->clear();
  std::vector<bool> seen(files, false);
  Reader frames(bytes);
  while (!frames.done()) {
    const std::uint32_t length = frames.U32();
    const std::string_view body = frames.Take(length);
    if (!frames.ok()) return false;
    Reader r(body);
    WireEntry w;
    w.index = r.U32();
    w.decoded = r.Bool();
    if (!r.ok() || w.index >= files || seen[w.index]) return false;
    if (w.decoded && !ReadEntry(r, &w.entry)) return false;
    if (!r.done()) return false;
    seen[w.index] = true;
    out->push_back(std::move(w));
  }
  return true;
}

}  // namespace mvra::app
