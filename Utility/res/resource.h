// Resource identifiers of Halvik_Gsensor_Utility.
#ifndef HALVIK_UTILITY_RESOURCE_H
#define HALVIK_UTILITY_RESOURCE_H

#define IDR_MAINFRAME    128

#define IDD_ABOUTBOX     100
#define IDD_MAIN         102

#define IDS_ABOUTBOX     101
// The low four bits are 0 and the value is below 0xF000, as WM_SYSCOMMAND needs of an
// application's own system menu id.
#define IDM_ABOUTBOX     0x0010

#define IDC_REG_INDEX    1000
#define IDC_READ         1001
#define IDC_READ_VALUE   1002
#define IDC_WRITE        1003
#define IDC_WRITE_VALUE  1004
#define IDC_REG_LIST     1005
#define IDC_REFRESH      1006
#define IDC_AXIS_X       1007
#define IDC_AXIS_Y       1008
#define IDC_AXIS_Z       1009

#ifndef IDC_STATIC
// Conventional id for controls that need no lookup, so several may share it.
#define IDC_STATIC       (-1)
#endif

#endif // HALVIK_UTILITY_RESOURCE_H
