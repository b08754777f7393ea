// A request target ("/path?query") taken apart: the path decoded segment
// by segment, the query into names and values. What could lead a handler
// astray is refused here: an encoded "/" or NUL, a backslash, "." and ".."
// segments, a bad escape, a target that is not an absolute path.
#ifndef MVRA_WEB_SERVER_TARGET_H_
#define MVRA_WEB_SERVER_TARGET_H_

#include <map>
#include <string>
#include <string_view>

namespace mvra::web {

struct Target {
  std::string path;                          // decoded, starting with "/"
  std::map<std::string, std::string> query;  // decoded ("+" is a space); a repeated name keeps the last
};

// False with the reason for a target refused.
bool ParseTarget(const std::string& target, Target* out, std::string* error);

// `text` with %XX escapes decoded ("+" as a space when `plus_is_space`);
// false for a bad escape.
bool PercentDecode(const std::string& text, bool plus_is_space, std::string* out);

// A path of this server to send a browser to after the login: it starts
// with one "/" (not "//", which a browser reads as another host), and holds
// no backslash (which a browser reads as "/"), no space or control
// character (which a browser drops, joining what is around it) and no
// fragment. Nothing else can name a scheme or another host.
bool IsLocalPath(std::string_view path);

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_TARGET_H_
