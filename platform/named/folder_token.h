// The secret in the runtime folder's name, kept in the user's home.
//
// The token is 128 random bits in hex, in the file <home>/.config/orvanta/arbitration-token: a
// regular file of the user, mode 0600, in folders that are the user's own and writable by nobody
// else (made 0700 when missing). Other users cannot read it, so they cannot know the folder's name
// before the folder exists, and so cannot make it first.
#ifndef ORVANTA_PLATFORM_NAMED_FOLDER_TOKEN_H_
#define ORVANTA_PLATFORM_NAMED_FOLDER_TOKEN_H_

#include <string>

#include "platform/files/trusted.h"

namespace orvanta::named {

// Opens the token file in `home` for reading and writing, making it and the folders above it
// (up to the home itself, which must exist) when they are missing. Returns its descriptor, with
// its path in *path, or -1 with `problem` filled when anything on the way is missing or refused.
int OpenTokenFile(const std::string& home, std::string* path, files::Problem* problem);

// The token the open file holds, or an empty text when it holds none: a new file, or one whose
// writer ended half-way.
std::string ReadToken(int file);

// Replaces the file's token by a fresh random one and returns it; an empty text with `problem`
// filled when it cannot. The caller holds the file's lock, so that no one reads half of it.
std::string WriteNewToken(int file, const std::string& path, files::Problem* problem);

}  // namespace orvanta::named

#endif  // ORVANTA_PLATFORM_NAMED_FOLDER_TOKEN_H_
