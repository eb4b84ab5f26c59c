// Resource and control numbers, frozen: the dialogs, the art and the tests
// all refer to them by these names. Plain #defines, so that the resource
// compiler reads them too.
#pragma once

// Dialog templates
#define IDD_SETUP               102
#define IDD_LICENSE             129
#define IDD_CONFIRM             134
#define IDD_RESULT              159

// Main setup dialog (102)
#define IDC_SETUP_FRAME         1000
#define IDC_SETUP_CLOSE         1001
#define IDC_SETUP_INSTALL       1002
#define IDC_SETUP_REPAIR        1003
#define IDC_SETUP_UNINSTALL     1004

// License dialog (129)
#define IDC_LICENSE_AGREE       1002
#define IDC_LICENSE_CANCEL      1007
#define IDC_LICENSE_TEXT        1012

// Main dialog button faces: hot, rest
#define IDB_REPAIR_HOT          135
#define IDB_REPAIR_REST         136
#define IDB_UNINSTALL_HOT       137
#define IDB_UNINSTALL_REST      138
#define IDB_INSTALL_HOT         139
#define IDB_INSTALL_REST        140
#define IDB_CLOSE_REST          150
#define IDB_CLOSE_HOT           151

// Confirmation dialog faces
#define IDB_CONFIRM_NO_HOT      154
#define IDB_CONFIRM_NO_REST     155
#define IDB_CONFIRM_YES_HOT     156
#define IDB_CONFIRM_YES_REST    157

// License banner, result dialog background and faces
#define IDB_LICENSE_BANNER      158
#define IDB_RESULT_YES_HOT      160
#define IDB_RESULT_YES_REST     161
#define IDB_RESULT_NO_HOT       162
#define IDB_RESULT_NO_REST      163
#define IDB_RESULT_BACKGROUND   164

// Icons and cursor
#define IDI_SETUP               128
#define IDI_SETUP_SMALL256      152
#define IDC_HAND_POINTER        141

// Version block
#define VS_VERSION_BLOCK        1
