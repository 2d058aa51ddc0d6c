/*
 * Names WebView2's event subscription token, a single 64-bit value.
 */
#pragma once
typedef struct EventRegistrationToken { __int64 value; } EventRegistrationToken;
