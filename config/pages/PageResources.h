#pragma once
// Resource identifiers of the property pages. Plain definitions only: the
// resource compiler reads this file too.

#define IDD_ABOUT_DEMUXER 101
#define IDD_SETTINGS 107
#define IDD_ABOUT_PARSER 108
#define IDB_ABOUT 111

#define IDS_SETTINGS_TITLE 1
#define IDS_ABOUT_TITLE 2

#define IDC_ABOUT_PARSER_NAME 1004
#define IDC_ABOUT_NOTICE 1005
#define IDC_ABOUT_WEB 1006
#define IDC_ABOUT_DEMUXER_NAME 1007
#define IDC_ABOUT_VERSION 1032

// The Settings page's list and the in-place editors over it.
#define IDC_SETTINGS_LIST 2
#define IDC_SETTINGS_EDITOR 3
