// Who may use the server: the administrators of the settings file, their
// sessions after a login, and the slow-down of failed logins.
#ifndef MVRA_WEB_SERVER_AUTH_H_
#define MVRA_WEB_SERVER_AUTH_H_

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/settings_file.h"
#include "web/server/router.h"

namespace mvra::web {

// An administrator of the settings file (AdminNameN/AdminPassN), as
// typed: UTF-8, converted from the library's code page 932.
struct Admin {
  std::string name;
  std::string password;
};

// The administrators of `settings`: every slot with a name.
std::vector<Admin> AdminsOf(const Settings& settings);

// Compares in a time that depends on the lengths only, never on where the
// texts first differ.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

// Whether `user` and `password` name an administrator. Every
// administrator is compared, whichever matches, so the time taken does not
// tell a right name from a wrong one.
bool CheckLogin(const std::vector<Admin>& admins, std::string_view user, std::string_view password);

// A token of 32 random bytes from the OS's random source, in hex; empty
// when the source fails.
std::string NewToken();

using Clock = std::chrono::steady_clock;

// The sessions of logged-in administrators by cookie token, each ending
// after `idle` without a request. Safe to use from many threads.
class SessionStore {
 public:
  explicit SessionStore(std::chrono::seconds idle) : idle_(idle) {}

  // A new session of `user`; nullopt when no token can be made.
  std::optional<std::pair<std::string, AuthSession>> Create(const std::string& user, Clock::time_point now);
  // The session of `token` if it is valid at `now` (its idle time then
  // starts again); an expired one is removed.
  std::optional<AuthSession> Find(const std::string& token, Clock::time_point now);
  void End(const std::string& token);

 private:
  struct Entry {
    AuthSession session;
    Clock::time_point last;
  };
  std::chrono::seconds idle_;
  std::mutex mu_;
  std::map<std::string, Entry> sessions_;
};

// Failed logins slowed down per user name and per client address: after
// `free_tries` failures in a row, each further try must wait, `first` at
// first, doubling with every further failure up to `longest`. A success
// clears the name's and the address's count. Safe to use from many
// threads.
class LoginThrottle {
 public:
  LoginThrottle(int free_tries, std::chrono::seconds first, std::chrono::seconds longest)
      : free_tries_(free_tries), first_(first), longest_(longest) {}

  // Zero when a try of `user` from `address` may go ahead at `now`; else
  // how long the client is to wait (the answer is then 429 with
  // Retry-After, and the password is not even compared).
  std::chrono::seconds Wait(const std::string& user, const std::string& address,
                            Clock::time_point now);
  void Failed(const std::string& user, const std::string& address, Clock::time_point now);
  void Succeeded(const std::string& user, const std::string& address);

 private:
  struct Count {
    int failures = 0;
    Clock::time_point not_before{};
  };
  void Note(Count& c, Clock::time_point now);
  int free_tries_;
  std::chrono::seconds first_;
  std::chrono::seconds longest_;
  std::mutex mu_;
  std::map<std::string, Count> users_;
  std::map<std::string, Count> addresses_;
};

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_AUTH_H_
