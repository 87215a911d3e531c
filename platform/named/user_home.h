// The effective user's home as the password database records it.
//
// The environment ($HOME) is not asked: a service or a cron job may have another or none, and the
// home must be the same for every process of the user.
#ifndef ORVANTA_PLATFORM_NAMED_USER_HOME_H_
#define ORVANTA_PLATFORM_NAMED_USER_HOME_H_

#include <string>

namespace orvanta::named {

// The home of geteuid()'s entry; empty when the user has no entry or no absolute home there.
std::string UserHome();

}  // namespace orvanta::named

#endif  // ORVANTA_PLATFORM_NAMED_USER_HOME_H_
