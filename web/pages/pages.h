// The HTML pages of the browser application and their static files.
#ifndef MVRA_WEB_PAGES_PAGES_H_
#define MVRA_WEB_PAGES_PAGES_H_

#include "web/server/router.h"

namespace mvra::web {

// Adds the pages under "/" (GET, Access::kSession unless public), the
// login page "/login" and the files under "/static/" (Access::kPublic).
void AddPageRoutes(Router& router);

}  // namespace mvra::web

#endif  // MVRA_WEB_PAGES_PAGES_H_
