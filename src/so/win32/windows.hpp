#pragma once
// <windows.h> for the Win32 back end. The seam names some of Windows' own constants (value types,
// display flags, error codes) as typed constants in quelmo::so; Windows' macros of the same names
// would rewrite them, so they are dropped here. The values are the same.
#include <windows.h>
// Every other Windows header the back end uses comes in here too, before the names are dropped.
#include <bcrypt.h>
#include <dbghelp.h>
#include <dpapi.h>
#include <dxgi.h>
#include <pdh.h>
#include <powrprof.h>
#include <shellapi.h>
#include <shlobj.h>
#include <timeapi.h>
#include <tlhelp32.h>

#undef REG_NONE
#undef REG_SZ
#undef REG_EXPAND_SZ
#undef REG_BINARY
#undef REG_DWORD
#undef REG_DWORD_BIG_ENDIAN
#undef REG_LINK
#undef REG_MULTI_SZ
#undef REG_QWORD
#undef SPI_SETMOUSE
#undef SPI_SETDRAGFULLWINDOWS
#undef SPI_SETMENUSHOWDELAY
#undef SPI_SETUIEFFECTS
#undef SPIF_SENDCHANGE
#undef CDS_NORESET
#undef CDS_TEST
#undef CDS_UPDATEREGISTRY
#undef DISP_CHANGE_BADDUALVIEW
#undef DISP_CHANGE_BADFLAGS
#undef DISP_CHANGE_BADMODE
#undef DISP_CHANGE_BADPARAM
#undef DISP_CHANGE_FAILED
#undef DISP_CHANGE_NOTUPDATED
#undef DISP_CHANGE_RESTART
#undef DISP_CHANGE_SUCCESSFUL
#undef DM_BITSPERPEL
#undef DM_DISPLAYFLAGS
#undef DM_DISPLAYFREQUENCY
#undef DM_DISPLAYORIENTATION
#undef DM_INTERLACED
#undef DM_PELSHEIGHT
#undef DM_PELSWIDTH
#undef DM_POSITION
#undef PDH_FMT_DOUBLE
#undef PDH_FMT_NOCAP100
#undef DXGI_ERROR_NOT_FOUND
#undef DXGI_ERROR_UNSUPPORTED
#undef WSAECONNREFUSED
#undef WSAETIMEDOUT
#undef WSAHOST_NOT_FOUND
// objbase.h makes "interface" a keyword-like macro; the seam uses it as a name.
#undef interface
