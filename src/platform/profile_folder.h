// Where the system's profile (INI) functions look for a file not named by
// its full path: a relative name from the current folder, and on Windows a
// bare file name from the Windows folder. The C++ library cannot give
// these in the system's code page, so these calls go to the system; they
// live with the platform layer, in the stateless base the application
// links.
#ifndef MVRA_PLATFORM_PROFILE_FOLDER_H_
#define MVRA_PLATFORM_PROFILE_FOLDER_H_

#include <string>

namespace mvra::platform {

// On Windows the Windows folder, where GetPrivateProfileString looks for a
// bare file name; elsewhere empty: the profile reader takes such a name
// from the current folder, as it takes every relative name.
std::string ProfileFolder();

// The process's current folder, in the system's code page (as the library
// names paths); empty when it cannot be told.
std::string CurrentFolder();

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_PROFILE_FOLDER_H_
