// Symbol visibility for the Orvanta settings library.
//
// ORVANTA_API marks what the library exports. On Linux the library is built with hidden
// visibility, so only what it marks is exported from liborvanta-settings.so, and callers see the
// same attribute. On Windows it is __declspec(dllexport) while the library itself is built and
// __declspec(dllimport) for its callers, which the exported data object (gCritSection) needs.
//
// ORVANTA_TEMPLATE_API marks the class templates, whose members are all defined in the headers:
// on Windows each module instantiates them for itself, so they are neither exported nor imported.
#ifndef ORVANTA_EXPORT_H_
#define ORVANTA_EXPORT_H_

#if defined(_WIN32)
#if defined(ORVANTA_BUILDING_LIBRARY)
#define ORVANTA_API __declspec(dllexport)
#else
#define ORVANTA_API __declspec(dllimport)
#endif
#define ORVANTA_TEMPLATE_API
#else
#define ORVANTA_API __attribute__((visibility("default")))
#define ORVANTA_TEMPLATE_API ORVANTA_API
#endif

#endif  // ORVANTA_EXPORT_H_
