// How to get write access to a root that this process was refused, for the message that says so.
#ifndef ORVANTA_TOOLS_ORVREG_WRITE_ACCESS_H_
#define ORVANTA_TOOLS_ORVREG_WRITE_ACCESS_H_

#include <string>

#include "orvanta/platform.h"

namespace orvreg {

// One sentence telling how to become one of the writers of `root`, when this process was refused
// for not being one; empty when the refusal has another cause (a hive that fails the store's
// checks says why itself) or no other account would fare better.
std::string WriteAccessHint(HKEY root);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_WRITE_ACCESS_H_
