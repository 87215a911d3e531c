// Symbol visibility for the Orvanta settings library.
//
// The library is built with hidden visibility: only what ORVANTA_API marks is exported from
// liborvanta-settings.so. Callers see the same macro as a no-op attribute.
#ifndef ORVANTA_EXPORT_H_
#define ORVANTA_EXPORT_H_

#define ORVANTA_API __attribute__((visibility("default")))

#endif  // ORVANTA_EXPORT_H_
