// Where the system's profile (INI) functions look for a file named without
// any folder. The C++ library cannot say, so this one call goes to the
// system; it lives with the platform layer, in the stateless base the
// application links.
#ifndef MVRA_PLATFORM_PROFILE_FOLDER_H_
#define MVRA_PLATFORM_PROFILE_FOLDER_H_

#include <string>

namespace mvra::platform {

// On Windows the Windows folder, where GetPrivateProfileString looks for a
// bare file name; elsewhere empty: the profile reader takes such a name
// from the current folder, as it takes every relative name.
std::string ProfileFolder();

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_PROFILE_FOLDER_H_
