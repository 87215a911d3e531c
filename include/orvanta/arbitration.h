// Arbitration between the instrument configuration editor and the programs that use the
// instruments.
//
// The editor and the instrument users never run at the same time. Any number of user processes
// may be in at once, or one editor process, never both. A process is in from its successful call
// until it ends, however it ends; there is no function to leave.
//
//   state       EnterInstrumentUser       EnterInstrumentEditor
//   free        true, now users are in    true, now the editor is in
//   users in    true                      false
//   editor in   false                     false
//
// The same holds within one process: a user that asks to be the editor is refused, and so is an
// editor that asks to be a user or to be the editor again; asking to be a user again succeeds.
// Each successful call keeps one more descriptor open for the rest of the process's life, and the
// process keeps one of the folder below while it holds any.
//
// On Windows, processes agree through the named kernel objects themselves: a mutex and two
// manual-reset events, named f717abcb-efb5-4cb0-a50d-11ccebc44960 (the mutex),
// 689ed114-21cc-4c57-b37e-bf1d259370a8 (an editor is in) and 80d986c3-afdb-4b78-a4f7-a2443b5f9267
// (a user or an editor is in), without a namespace prefix, so local to the log-on session. A
// caller that finds the mutex abandoned (its owner ended without releasing it) owns it all the
// same and goes on.
//
// On Linux, processes agree through named objects shared by all processes of the same user: a lock
// and two markers, files in the folder /tmp/orvanta-<effective uid>-<token>, which must be the
// user's own, mode 0700. The token is a secret kept in the user's home as the password database
// gives it (~/.config/orvanta/arbitration-token, mode 0600), so the folder is the same for every
// process of that user whatever its environment (a desktop program and a cron job see each other)
// as long as they see the same home and the same /tmp, and no other user can know its name before
// it exists. A name that another user took after the folder went is left for a new token. A user
// whose home cannot keep the token uses /run/user/<uid>/orvanta when /run/user/<uid> is theirs,
// mode 0700. The folder is held under a shared flock while markers are held, so that cleaners of
// /tmp pass it over. Deleting it or the token by hand while instrument programs run breaks the
// arbitration, as deleting a session's named objects would on Windows. A marker counts only while
// a live process holds it, so the state is free again as soon as its holders have ended, even when
// they were killed. A program that a process starts with exec does not inherit its place; a child
// made by fork() without exec shares it until it ends or execs.
//
// Both calls wait, without time-out, while another caller is between its test and its mark,
// which takes a few system calls. They return false when refused and also when they cannot work
// (an unsafe or unusable runtime folder or token, no descriptors left): a caller is never let in without
// the marks that keep the other side out. They raise no exceptions.
//
// Both functions are exported under their plain names, with a one-byte bool result.
#ifndef ORVANTA_ARBITRATION_H_
#define ORVANTA_ARBITRATION_H_

#include "orvanta/export.h"

extern "C" {

// Enters the calling process as an instrument user. True when it is in (now or already); false
// when an editor is in or the call failed.
ORVANTA_API bool EnterInstrumentUser();

// Enters the calling process as the instrument configuration editor. True when it is in; false
// when a user or an editor is in (this process included) or the call failed.
ORVANTA_API bool EnterInstrumentEditor();

}  // extern "C"

#endif  // ORVANTA_ARBITRATION_H_
