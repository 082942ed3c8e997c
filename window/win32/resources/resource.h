#pragma once
// Identifiers shared by tarnwick.rc and the window code.

#define IDS_APP_TITLE 103
#define IDM_EXIT 105
#define IDM_CHECK_AGAIN 106
#define IDI_TARNWICK 107
#define IDI_SMALL 108
#define IDC_TARNWICK 109
#define IDM_SAVE_REPORT 110
