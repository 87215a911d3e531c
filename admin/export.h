// ORVANTA_ADMIN_API marks what the library exports for orvreg alone: the administrative face
// (admin/admin.h) and the registry seam under it (platform/registry.h, registry_changes.h,
// key_reading.h). None of it is in include/orvanta/ or installed, and it carries no promise to
// other programs: it changes with the tool, which is packaged at the library's exact version.
//
// It is exported as ORVANTA_API is. On ELF the library's own definitions are also bound within it
// (protected), so that a program defining a function of the same name (a registry call of its
// own, say) cannot take the library's own calls over; its callers see plain default visibility,
// since a reference of any other visibility must be met inside the program itself.
#ifndef ORVANTA_ADMIN_EXPORT_H_
#define ORVANTA_ADMIN_EXPORT_H_

#if defined(_WIN32)
#if defined(ORVANTA_BUILDING_LIBRARY)
#define ORVANTA_ADMIN_API __declspec(dllexport)
#else
#define ORVANTA_ADMIN_API __declspec(dllimport)
#endif
#elif defined(ORVANTA_BUILDING_LIBRARY)
#define ORVANTA_ADMIN_API __attribute__((visibility("protected")))
#else
#define ORVANTA_ADMIN_API __attribute__((visibility("default")))
#endif

#endif  // ORVANTA_ADMIN_EXPORT_H_
