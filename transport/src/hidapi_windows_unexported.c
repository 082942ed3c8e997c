/* hidapi's Windows backend, linked into our programs. Its header marks every
 * hid_ function dllexport under _WIN32, which would make each program export
 * them; read once without _WIN32 (its include guard keeps that reading), the
 * functions are the programs' own. */
#include <wchar.h>
#undef _WIN32
#include <hidapi.h>
#define _WIN32 1
#include <hid.c>
