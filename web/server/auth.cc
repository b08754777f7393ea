#include "web/server/auth.h"

#include <array>
#include <cstdio>

#include "base/cp932_unicode.h"
#include "base/text.h"
#include "platform/random_bytes.h"

namespace mvra::web {

std::vector<Admin> AdminsOf(const Settings& settings) {
  std::vector<Admin> admins;
  for (int i = 0; i < 12; ++i) {
    const std::string_view name = FieldText(settings.szAdminName[i]);
    if (name.empty()) continue;
    admins.push_back({Cp932ToUtf8(name), Cp932ToUtf8(FieldText(settings.szAdminPass[i]))});
  }
  return admins;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  // Every byte of the longer text is looked at; a length that differs
  // fails whatever the bytes.
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

bool CheckLogin(const std::vector<Admin>& admins, std::string_view user, std::string_view password) {
  bool ok = false;
  for (const Admin& a : admins) {
    const bool name = ConstantTimeEqual(a.name, user);
    const bool pass = ConstantTimeEqual(a.password, password);
    ok = ok | (name & pass);
  }
  return ok;
}

std::string NewToken() {
  std::array<std::uint8_t, 32> bytes{};
  if (!platform::RandomBytes(bytes)) return "";
  std::string token;
  for (const std::uint8_t b : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(b));
    token += hex;
  }
  return token;
}

std::optional<std::pair<std::string, AuthSession>> SessionStore::Create(const std::string& user,
                                                                        Clock::time_point now) {
  std::string token = NewToken();
  std::string csrf = NewToken();
  if (token.empty() || csrf.empty()) return std::nullopt;
  AuthSession session{user, std::move(csrf)};
  std::lock_guard lock(mu_);
  // Sessions that expired are dropped here, so the map holds live ones.
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    it = now - it->second.last > idle_ ? sessions_.erase(it) : std::next(it);
  }
  sessions_[token] = {session, now};
  return std::make_pair(std::move(token), std::move(session));
}

std::optional<AuthSession> SessionStore::Find(const std::string& token, Clock::time_point now) {
  if (token.empty()) return std::nullopt;
  std::lock_guard lock(mu_);
  const auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  if (now - it->second.last > idle_) {
    sessions_.erase(it);
    return std::nullopt;
  }
  it->second.last = now;
  return it->second.session;
}

void SessionStore::End(const std::string& token) {
  std::lock_guard lock(mu_);
  sessions_.erase(token);
}

namespace {

// Counts kept of at most this many names or addresses; past it, the
// counts whose wait has long ended are dropped.
constexpr std::size_t kMaxCounts = 4096;

template <class Map>
void Prune(Map& counts, Clock::time_point now, std::chrono::seconds longest) {
  if (counts.size() < kMaxCounts) return;
  for (auto it = counts.begin(); it != counts.end();) {
    it = now - it->second.not_before > 2 * longest ? counts.erase(it) : std::next(it);
  }
}

}  // namespace

std::chrono::seconds LoginThrottle::Wait(const std::string& user, const std::string& address,
                                         Clock::time_point now) {
  std::lock_guard lock(mu_);
  Clock::time_point until{};
  if (const auto it = users_.find(user); it != users_.end()) until = it->second.not_before;
  if (const auto it = addresses_.find(address); it != addresses_.end()) {
    if (it->second.not_before > until) until = it->second.not_before;
  }
  if (until <= now) return std::chrono::seconds(0);
  // Rounded up: a client that waits as told is let in.
  return std::chrono::ceil<std::chrono::seconds>(until - now);
}

void LoginThrottle::Note(Count& c, Clock::time_point now) {
  ++c.failures;
  if (c.failures <= free_tries_) return;
  const int doublings = c.failures - free_tries_ - 1;
  std::chrono::seconds wait = first_;
  for (int i = 0; i < doublings && wait < longest_; ++i) wait *= 2;
  if (wait > longest_) wait = longest_;
  c.not_before = now + wait;
}

void LoginThrottle::Failed(const std::string& user, const std::string& address,
                           Clock::time_point now) {
  std::lock_guard lock(mu_);
  Prune(users_, now, longest_);
  Prune(addresses_, now, longest_);
  Note(users_[user], now);
  Note(addresses_[address], now);
}

void LoginThrottle::Succeeded(const std::string& user, const std::string& address) {
  std::lock_guard lock(mu_);
  users_.erase(user);
  addresses_.erase(address);
}

}  // namespace mvra::web
